// The terminal back end against a real pseudo-terminal: escape sequences in,
// PC key codes out; video memory in, terminal output out.
#include "platform/terminal.h"

#include <pty.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/console.h"
#include "platform/headless.h"
#include "platform/keyboard.h"
#include "platform/pty_fixture.h"
#include "platform/video.h"

namespace korvelt::platform {
namespace {

using korvelt::testing::PtyTerminal;
using korvelt::testing::ScopedLocale;
using korvelt::testing::TerminalModel;

std::vector<int> X(int scan_code) { return {0, scan_code}; }

class TerminalTest : public ::testing::Test {
 protected:
  void Open(int cols, int rows, const char* term = "xterm-256color", TerminalOptions options = {}) {
    options.term = term;
    std::string error;
    ASSERT_TRUE(pty_.Open(cols, rows, options, &error)) << error;
  }
  void TearDown() override { pty_.Close(); }

  // The terminal's window takes another size, as when the operator drags it.
  void ResizeTerminal(int cols, int rows) {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    ioctl(pty_.master(), TIOCSWINSZ, &ws);
    std::raise(SIGWINCH);
  }

  // The keys ReadKey gives for bytes typed, up to the "!" typed after them.
  std::vector<int> KeysFor(const std::string& typed) {
    pty_.Type(typed + "!");
    std::vector<int> got;
    for (int k = ReadKey(); k != '!'; k = ReadKey()) got.push_back(k);
    return got;
  }

  ScopedLocale utf8_{"C.UTF-8"};
  PtyTerminal pty_;
};

// A capability of a terminfo entry as the system's own tput reads it.
std::string Tput(const std::string& term, const std::string& cap) {
  const std::string command = "tput -T " + term + " " + cap + " 2>/dev/null";
  FILE* p = popen(command.c_str(), "r");
  if (!p) return {};
  std::string out;
  char buf[256];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// Every key its terminfo entry names, and the sequences terminals send
// whatever their entry says, on each of the terminals operators use.
TEST_F(TerminalTest, KeysOfEveryTerminalsEntryAndTheCommonSequences) {
  const struct {
    const char* cap;
    std::vector<int> key;
  } caps[] = {
      {"kcuu1", X(72)}, {"kcud1", X(80)}, {"kcub1", X(75)}, {"kcuf1", X(77)}, {"khome", X(71)}, {"kend", X(79)},
      {"kich1", X(82)}, {"kdch1", X(83)}, {"kpp", X(73)},   {"knp", X(81)},   {"kcbt", X(15)},  {"kent", {13}},
      {"kfnd", X(71)},  {"kslt", X(79)},  {"kf1", X(59)},   {"kf2", X(60)},   {"kf3", X(61)},   {"kf4", X(62)},
      {"kf5", X(63)},   {"kf6", X(64)},   {"kf7", X(65)},   {"kf8", X(66)},   {"kf9", X(67)},   {"kf10", X(68)},
      {"kf11", X(133)}, {"kf12", X(134)},
  };
  const struct {
    const char* typed;
    std::vector<int> key;
  } common[] = {
      {"\x1b[1~", X(71)},
      {"\x1b[4~", X(79)},
      {"\x1b[7~", X(71)},
      {"\x1b[8~", X(79)},
      {"\x1b[2~", X(82)},
      {"\x1b[3~", X(83)},
      {"\x1b[5~", X(73)},
      {"\x1b[6~", X(81)},
      {"\x1b[11~", X(59)},
      {"\x1b[15~", X(63)},
      {"\x1b[24~", X(134)},
      {"\x1b[[A", X(59)},
      {"\x1bOP", X(59)},
      {"\x1b[A", X(72)},
      {"\x1bOD", X(75)},
      {"\x1b[H", X(71)},
      {"\x1b[F", X(79)},
      {"\x1b[1;5C", X(116)},
      {"\x1b[1;5D", X(115)},
      {"\x1b[1;5F", X(117)},
      {"\x1b[1;2P", X(84)},
      {"\x1b[1;5P", X(94)},
      {"\x1b[1;3P", X(104)},
      {"\x1b[5;5~", X(132)},
      {"\x1bx", X(45)},
      {"\x1bq", X(16)},
      {"\x1b"
       "d",
       X(32)},
      {"\x1b\r", X(28)},
      {"\x1b[?64;1c", {}},
      {"\x1b]11;rgb:0/0/0\x07", {}},
      {"\x1b[Z", X(15)},
      {"a\x1b[1~b", {'a', 0, 71, 'b'}},
  };
  for (const char* term : {"xterm-256color", "tmux-256color", "screen", "linux", "rxvt-unicode", "vt100"}) {
    SCOPED_TRACE(term);
    Open(80, 25, term);
    int listed = 0;
    for (const auto& c : caps) {
      const std::string seq = Tput(term, c.cap);
      if (seq.empty()) continue;
      ++listed;
      EXPECT_EQ(KeysFor(seq), c.key) << c.cap << " = " << ::testing::PrintToString(seq);
    }
    EXPECT_GE(listed, 10) << "tput found the entry";
    for (const auto& c : common) EXPECT_EQ(KeysFor(c.typed), c.key) << ::testing::PrintToString(std::string(c.typed));
    pty_.Close();
  }
}

TEST_F(TerminalTest, PlainKeysAndTypedText) {
  Open(80, 25);
  EXPECT_EQ(KeysFor("a\r\x7f\b\t"), (std::vector<int>{'a', 13, 8, 8, 9}));
  EXPECT_EQ(KeysFor("\x03\x13\x11\x1a"), (std::vector<int>{3, 19, 17, 26}));  // keys, not signals
  EXPECT_EQ(KeysFor("\xc3\xa9"), (std::vector<int>{0x82}));                   // é
  // € has no code page 437 byte: a key that names the character.
  EXPECT_EQ(KeysFor("\xe2\x82\xac"), (std::vector<int>{0, scan::kCharacter}));
  pty_.Type("\xe2\x82\xac\xc3\xa9");
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_EQ(TypedCharacter(), 0u);
  EXPECT_EQ(ReadKey(), scan::kCharacter);
  EXPECT_EQ(TypedCharacter(), U'\u20AC');
  EXPECT_EQ(ReadKey(), 0x82);
  EXPECT_EQ(TypedCharacter(), U'\u00E9');
}

TEST_F(TerminalTest, LoneEscapeAnswersAtOnceAndIsNoAltKeyWhenTheNextKeyComesLater) {
  Open(80, 25);
  pty_.Type("\x1b");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ReadKey(), 27);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  std::thread typist([this] {  // while the program waits, as an operator types
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pty_.Type("\x1b");
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    pty_.Type("q");
  });
  EXPECT_EQ(ReadKey(), 27);
  EXPECT_EQ(ReadKey(), 'q');
  typist.join();
}

TEST_F(TerminalTest, SequenceArrivingInTwoPiecesIsStillOneKey) {
  Open(80, 25);
  pty_.Type("\x1b[1");
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
  pty_.Type("~!");
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_EQ(ReadKey(), 71);
  EXPECT_EQ(ReadKey(), '!');
}

TEST_F(TerminalTest, BracketedPasteIsOnWhileTheProgramRunsAndOffAfter) {
  Open(80, 25);
  EXPECT_NE(pty_.TakeOutput().find("\x1b[?2004h"), std::string::npos);
  EndTerminal();
  EXPECT_NE(pty_.TakeOutput().find("\x1b[?2004l"), std::string::npos);
}

// What arrives between the paste markers reaches only a field editor, as
// text; a reader of keys drops it whole, also what of it comes later; a
// paste whose end never comes ends once the terminal has been quiet.
TEST_F(TerminalTest, PastesAreTextForAFieldEditorOnly) {
  using Keys = std::vector<std::pair<int, bool>>;
  auto field_keys = [](size_t n) {
    Keys got;
    for (size_t i = 0; i < n; ++i) {
      const FieldKey k = ReadFieldKey();
      got.emplace_back(k.byte, k.pasted);
    }
    return got;
  };
  Open(80, 25);
  pty_.Type("\x1b[200~q\r\x1b[A\x03x\x1b[201~!");
  EXPECT_EQ(ReadKey(), '!');

  // An end marker cut in two on its way.
  pty_.Type("\x1b[200~a\xc3\xa9\r\nb\x1b[20");
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
  pty_.Type("1~!");
  EXPECT_EQ(field_keys(5), (Keys{{'a', true}, {0x82, true}, {13, true}, {'b', true}, {'!', false}}));

  // The key reader looked while the paste came in: the rest of it is
  // dropped too.
  pty_.Type("\x1b[200~ab");
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(150)) EXPECT_FALSE(KeyPressed());
  pty_.Type("cd\x1b[201~!");
  EXPECT_EQ(field_keys(1), (Keys{{'!', false}}));

  pty_.Type("\x1b[200~ab");
  EXPECT_EQ(field_keys(2), (Keys{{'a', true}, {'b', true}}));
  std::thread typist([this] {  // while the program waits, the operator types
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    pty_.Type("x");
  });
  EXPECT_EQ(field_keys(1), (Keys{{'x', false}})) << "the paste ended without its end marker";
  typist.join();
}

// A paste that begins while the size notice shows is dropped to its end,
// even when the terminal grows in the middle of it.
TEST_F(TerminalTest, PasteBegunWhileTheNoticeShowsIsDropped) {
  Open(60, 20);
  std::thread operator_side([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pty_.Type("\x1b[200~ab");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    ioctl(pty_.master(), TIOCSWINSZ, &ws);
    std::raise(SIGWINCH);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pty_.Type("cd\x1b[201~e");
  });
  const FieldKey k = ReadFieldKey();
  operator_side.join();
  EXPECT_EQ(k.byte, 'e');
  EXPECT_FALSE(k.pasted);
}

TEST_F(TerminalTest, ScreenIsDrawnAtTheKeyWaitAndThenOnlyWhatChanged) {
  Open(80, 25);
  VideoCell(0, 0) = Cell{0xC9, 0x1E};  // ╔, yellow on blue
  VideoCell(1, 0) = Cell{0xCD, 0x1E};  // ═
  for (int x = 0; x < 20; ++x) VideoCell(x, 10) = Cell{static_cast<uint8_t>('A' + x), 0x74};
  const std::string before = pty_.TakeOutput();
  EXPECT_EQ(before.find("╔"), std::string::npos) << "nothing is drawn before a key wait";
  pty_.Type("x");
  EXPECT_EQ(ReadKey(), 'x');
  const std::string first = before + pty_.TakeOutput();
  EXPECT_NE(first.find("╔═"), std::string::npos);
  EXPECT_NE(first.find("ABCDEFGHIJKLMNOPQRST"), std::string::npos);
  EXPECT_NE(first.find("\x1b[?1049h"), std::string::npos) << "alternate screen";

  VideoCell(5, 10) = Cell{'z', 0x74};  // one typed character's worth
  pty_.Type("y");
  EXPECT_EQ(ReadKey(), 'y');
  const std::string second = pty_.TakeOutput();
  EXPECT_NE(second.find('z'), std::string::npos);
  // Cursor moves and colour changes around the one cell; never a screen.
  EXPECT_LT(second.size(), 80u) << ::testing::PrintToString(second);
}

// The terminal's picture (followed through a model of the terminal) is
// video memory, after a full paint and after the updates that follow
// scrolling, inserted lines and scattered changes.
TEST_F(TerminalTest, WhatTheOperatorSeesIsVideoMemory) {
  Open(80, 25);
  TerminalModel model;
  auto same = [&](const char* after) {
    pty_.Type("k");
    ReadKey();
    model.Feed(pty_.TakeOutput());
    for (int r = 0; r < kScreenRows; ++r) ASSERT_EQ(model.Row(r), ScreenRowText(r)) << after << ", row " << r;
  };
  for (int i = 0; i < kScreenCells; ++i)
    VideoMemory()[i] = Cell{static_cast<uint8_t>(i % 7 == 0 ? 0xC4 : 'a' + i % 26), static_cast<uint8_t>(1 + i % 15)};
  same("the first paint");
  ScrollRect(1, 3, 80, 20, 2, 0x1E);
  same("a scroll up");
  ScrollRect(1, 5, 80, 24, -3, 0x07);
  same("a scroll down");
  Window(1, 10, 80, 25);
  GotoXY(1, 4);
  InsLine();
  DelLine();
  InsLine();
  Window(1, 1, 80, 25);
  same("lines inserted and deleted");
  for (int i = 0; i < kScreenCells; i += 37) VideoMemory()[i] = Cell{'#', 0x4F};
  same("scattered cells");
  const char32_t beyond[] = {U'\u00E3', U'\u0416', U'\u20AC', U'\u0141'};
  for (int i = 5; i < kScreenCells; i += 53) VideoMemory()[i] = CellOf(beyond[i % 4], 0x1E);
  same("characters beyond code page 437");
  for (int i = 5; i < kScreenCells; i += 53) VideoMemory()[i] = CellOf(beyond[(i + 1) % 4], 0x1E);
  same("other such characters in the same cells (the same byte)");
  for (int i = 5; i < kScreenCells; i += 53) VideoMemory()[i] = Cell{'b', 0x1E};
  same("the same cells as bytes again");
}

// A character that would take two cells or none is a stand-in, so that
// the columns after it stay where they are.
TEST_F(TerminalTest, ACharacterOfOtherThanOneCellIsAStandIn) {
  Open(80, 25);
  const char32_t wide[] = {U'\u4E2D', U'\u0301', U'\u200B'};  // CJK, a combining accent, zero width
  for (int x = 0; x < 3; ++x) VideoCell(x, 4) = CellOf(wide[x], 0x07);
  VideoCell(3, 4) = Cell{'z', 0x07};
  pty_.Type("k");
  ReadKey();
  const std::string out = pty_.TakeOutput();
  EXPECT_NE(out.find("???z"), std::string::npos) << ::testing::PrintToString(out);
}

// In a locale that is not UTF-8 the terminal must get no byte above 127:
// UTF-8 there would be C1 controls to it.
TEST_F(TerminalTest, OtherLocalesGetTheLineDrawingSetAndAsciiNeverUtf8) {
  ScopedLocale c_locale("C");
  Open(80, 25);
  const uint8_t row[] = {0xC9, 0xCD, 0xBB, 0xC4, 0xB3, 0x82, 0x18, 0x19, 0xDB, 0xE1, 0xFE};
  for (int x = 0; x < static_cast<int>(sizeof row); ++x) VideoCell(x, 3) = Cell{row[x], 0x1E};
  pty_.Type("k");
  EXPECT_EQ(ReadKey(), 'k');
  const std::string out = pty_.TakeOutput();
  for (unsigned char c : out) ASSERT_LT(c, 0x80) << ::testing::PrintToString(out);
  const size_t frame = out.find("lqkqx");
  ASSERT_NE(frame, std::string::npos) << ::testing::PrintToString(out);
  EXPECT_NE(out.rfind("\x1b(0", frame), std::string::npos) << "frames in the alternate set";
  EXPECT_NE(out.find("e^v#s#", frame), std::string::npos)
      << "é as e, arrows, block and square as ASCII (xterm's set has none)";

  // Characters beyond code page 437: a Latin letter's base letter, else '?'.
  const char32_t beyond[] = {U'S', U'\u00E3', U'o', U'\u0141', U'\u0416', U'\u20AC', U'!'};
  for (int x = 0; x < 7; ++x) VideoCell(x, 6) = CellOf(beyond[x], 0x07);
  pty_.Type("k");
  EXPECT_EQ(ReadKey(), 'k');
  const std::string more = pty_.TakeOutput();
  for (unsigned char c : more) ASSERT_LT(c, 0x80) << ::testing::PrintToString(more);
  EXPECT_NE(more.find("SaoL?\?!"), std::string::npos) << ::testing::PrintToString(more);
}

TEST_F(TerminalTest, LightBackgroundsAreReverseVideoOnAMonochromeTerminal) {
  Open(80, 25, "xterm-mono");
  EXPECT_EQ(VideoMode(), 7);
  for (int x = 0; x < 10; ++x) VideoCell(x, 5) = Cell{' ', 0x74};  // an empty input field
  VideoCell(20, 5) = Cell{'Y', 0x1E};                              // text on blue
  pty_.Type("k");
  ReadKey();
  const std::string out = pty_.TakeOutput();
  EXPECT_NE(out.find("\x1b[7m          "), std::string::npos) << ::testing::PrintToString(out);
  EXPECT_NE(out.find("\x1b[1mY"), std::string::npos) << ::testing::PrintToString(out);
}

TEST_F(TerminalTest, CursorShapeFollowsInsertAndOverwriteAndTheTerminalsOwnComesBack) {
  Open(80, 25);
  SetCursorShape(0x0407);  // insert: block
  pty_.Type("a");
  ReadKey();
  EXPECT_NE(pty_.TakeOutput().find("\x1b[2 q"), std::string::npos);
  SetCursorShape(0x0607);  // overwrite: underline
  pty_.Type("a");
  ReadKey();
  EXPECT_NE(pty_.TakeOutput().find("\x1b[4 q"), std::string::npos);
  SetCursorShape(0x2020);  // hidden
  pty_.Type("a");
  ReadKey();
  EXPECT_NE(pty_.TakeOutput().find("\x1b[?25l"), std::string::npos);
  EndTerminal();
  const std::string end = pty_.TakeOutput();
  EXPECT_NE(end.find("\x1b[0 q"), std::string::npos) << "the terminal's default style";
  EXPECT_EQ(end.find("\x1b[2 q"), std::string::npos) << "not a steady block";
  EXPECT_NE(end.find("\x1b[?25h"), std::string::npos) << "cursor visible";
}

TEST_F(TerminalTest, CursorStyleIsLeftAloneWhenTheProgramNeverChangedIt) {
  Open(80, 25);
  SetCursorShape(0x2020);
  pty_.Type("a");
  ReadKey();
  pty_.TakeOutput();
  EndTerminal();
  EXPECT_EQ(pty_.TakeOutput().find(" q"), std::string::npos);
}

TEST_F(TerminalTest, SmallTerminalShowsANoticeAndHoldsKeysBackUntilItGrows) {
  Open(60, 20);
  VideoCell(0, 0) = Cell{'Q', 0x07};
  std::thread operator_side([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pty_.Type("a");  // typed while the notice shows: nothing happens
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    ioctl(pty_.master(), TIOCSWINSZ, &ws);
    std::raise(SIGWINCH);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pty_.Type("b");
  });
  EXPECT_EQ(ReadKey(), 'b');
  operator_side.join();
  const std::string out = pty_.TakeOutput();
  const size_t notice = out.find("KORVELT needs a terminal of at least 80 x 25 characters.");
  ASSERT_NE(notice, std::string::npos);
  EXPECT_NE(out.find("This one is 60 x 20."), std::string::npos);
  EXPECT_NE(out.find('Q', notice), std::string::npos) << "the screen is drawn again";
}

// The message program's screen: 80 x 25 in the top left corner of a larger
// terminal, whatever the terminal's size does.
TEST_F(TerminalTest, WithoutFollowingTheScreenStaysEightyByTwentyFiveTopLeft) {
  Open(120, 40);
  EXPECT_EQ(ScreenCols(), 80);
  EXPECT_EQ(ScreenRows(), 25);
  VideoCell(79, 24) = Cell{'Z', 0x07};
  VideoCell(0, 0) = Cell{'A', 0x07};
  pty_.Type("k");
  ReadKey();
  TerminalModel model(120, 40);
  model.Feed(pty_.TakeOutput());
  EXPECT_EQ(model.Row(0), "A");
  EXPECT_EQ(model.Row(24), std::string(79, ' ') + "Z");
  for (int r = 25; r < 40; ++r) EXPECT_EQ(model.Row(r), "") << "row " << r;
  std::thread operator_side([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ResizeTerminal(150, 50);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pty_.Type("q");
  });
  EXPECT_EQ(WaitForKeyOrResize(), 'q');
  operator_side.join();
  EXPECT_FALSE(ScreenResizePending());
  EXPECT_EQ(ScreenCols(), 80);
  EXPECT_EQ(ScreenRows(), 25);
}

// The viewer's screen: the terminal's size at the start; a new one is asked
// for at a resize and taken when the program says so, a reader of keys
// waiting on meanwhile; then drawn whole at its new size.
TEST_F(TerminalTest, AFollowingScreenTakesTheTerminalsSizeWhenTheProgramSaysSo) {
  Open(132, 43, "xterm-256color", TerminalOptions{.follow_size = true});
  EXPECT_EQ(ScreenCols(), 132);
  EXPECT_EQ(ScreenRows(), 43);
  EXPECT_EQ(CurrentWindow().x2, 132);
  VideoCell(131, 42) = Cell{'Z', 0x07};
  pty_.Type("k");
  ReadKey();
  TerminalModel wide(132, 43);
  wide.Feed(pty_.TakeOutput());
  EXPECT_EQ(wide.Row(42), std::string(131, ' ') + "Z");

  // A reader of keys (a dialog) waits on through a resize.
  std::thread operator_side([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ResizeTerminal(100, 30);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    pty_.Type("q");
  });
  EXPECT_EQ(ReadKey(), 'q');
  operator_side.join();
  EXPECT_EQ(ScreenCols(), 132) << "the dialog finished at its size";
  EXPECT_TRUE(ScreenResizePending());
  EXPECT_EQ(WaitForKeyOrResize(), kResizeWaiting);
  EXPECT_TRUE(AdoptScreenSize());
  EXPECT_EQ(ScreenCols(), 100);
  EXPECT_EQ(ScreenRows(), 30);
  VideoCell(99, 29) = Cell{'Y', 0x07};
  pty_.TakeOutput(0);
  pty_.Type("k");
  EXPECT_EQ(WaitForKeyOrResize(), 'k');
  ReadKey();
  TerminalModel narrow(100, 30);
  narrow.Feed(pty_.TakeOutput());
  EXPECT_EQ(narrow.Row(29), std::string(99, ' ') + "Y");
  EXPECT_EQ(narrow.Row(0), "") << "drawn whole from a cleared terminal";

  // The table's key wait ends as soon as the terminal changes.
  std::thread dragged([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ResizeTerminal(200, 60);
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitForKeyOrResize(), kResizeWaiting);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  dragged.join();
  EXPECT_TRUE(AdoptScreenSize());
  EXPECT_EQ(ScreenCols(), 200);
  EXPECT_EQ(ScreenRows(), 60);

  // Smaller than 80 x 25: the notice, and the screen no smaller than that.
  std::thread shrunk([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ResizeTerminal(60, 20);
  });
  EXPECT_EQ(WaitForKeyOrResize(), kResizeWaiting);
  shrunk.join();
  EXPECT_TRUE(AdoptScreenSize());
  EXPECT_EQ(ScreenCols(), 80);
  EXPECT_EQ(ScreenRows(), 25);
  std::thread grown([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ResizeTerminal(90, 26);
  });
  EXPECT_EQ(WaitForKeyOrResize(), kResizeWaiting);
  grown.join();
  const std::string out = pty_.TakeOutput();
  EXPECT_NE(out.find("This one is 60 x 20."), std::string::npos) << ::testing::PrintToString(out);
  EXPECT_TRUE(AdoptScreenSize());
  EXPECT_EQ(ScreenCols(), 90);
}

TEST_F(TerminalTest, EndGivesTheNormalScreenBack) {
  Open(80, 25, "xterm-256color", TerminalOptions{.banner = "KORVELT version  1.02"});
  pty_.Type("a");
  ReadKey();
  pty_.TakeOutput();
  EndTerminal();
  const std::string out = pty_.TakeOutput();
  EXPECT_NE(out.find("\x1b[?1049l"), std::string::npos);
  EXPECT_EQ(out.find("KORVELT"), std::string::npos) << "the banner is still on the normal screen";
  EXPECT_FALSE(TerminalActive());
}

// Job control from outside (kill -TSTP, the shell's bg/fg): the terminal is
// given back as on leaving, the program stops, and once continued it takes
// the terminal again and draws the screen as it was. The program is a child
// with a terminal of its own, made before any thread runs (a fork beside a
// running thread may leave the child's allocator locked).
TEST(TerminalJobControl, AStopGivesTheTerminalBackAndAContinueDrawsTheScreenAgain) {
  ScopedLocale utf8("C.UTF-8");
  int master = -1, slave = -1;
  winsize ws{};
  ws.ws_col = 80;
  ws.ws_row = 25;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
  const pid_t child = fork();
  if (child == 0) {
    // A process group of its own beside the test's: a group whose parents
    // are all outside the session (as the test's may be, under a runner)
    // is orphaned, and the system discards a stop sent to it.
    setpgid(0, 0);
    close(master);
    TerminalOptions options;
    options.term = "xterm-256color";
    options.in = fdopen(dup(slave), "r");
    options.out = fdopen(dup(slave), "w");
    std::string error;
    if (!StartTerminal(options, &error)) _exit(1);
    VideoCell(0, 0) = Cell{'Z', 0x07};
    VideoCell(1, 0) = Cell{'q', 0x07};
    for (;;) ReadKey();  // the key waits look at the stop
  }
  setpgid(child, child);
  close(slave);
  // Everything the child wrote within ms milliseconds of quiet.
  auto output = [&](int ms) {
    std::string out;
    char buf[4096];
    for (;;) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, ms) <= 0) return out;
      const ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) return out;
      out.append(buf, static_cast<size_t>(n));
    }
  };
  const std::string first = output(500);
  ASSERT_NE(first.find('Z'), std::string::npos) << "the first paint";
  kill(child, SIGTSTP);
  int status = 0;
  pid_t seen = 0;
  for (int tick = 0; tick < 500 && seen == 0; ++tick) {  // 10 s at most
    seen = waitpid(child, &status, WUNTRACED | WNOHANG);
    if (seen == 0) usleep(20000);
  }
  if (seen != child) kill(child, SIGKILL);
  ASSERT_EQ(seen, child) << "the program never stopped";
  ASSERT_TRUE(WIFSTOPPED(status)) << "stopped";
  const std::string stopped = output(100);
  EXPECT_NE(stopped.find("\x1b[?1049l"), std::string::npos) << "the normal screen back";
  EXPECT_NE(stopped.find("\x1b[?2004l"), std::string::npos) << "bracketed paste off";
  kill(child, SIGCONT);
  const std::string again = output(300);
  EXPECT_NE(again.find("\x1b[?1049h"), std::string::npos) << "the full screen taken again";
  EXPECT_NE(again.find("\x1b[?2004h"), std::string::npos);
  TerminalModel model;
  model.Feed(again);
  EXPECT_EQ(model.Row(0).substr(0, 2), "Zq") << "drawn as it was";
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  close(master);
}

// Without an alternate screen the program's screen would stay: it is
// cleared and the banner put back, as the shell showed it before.
TEST_F(TerminalTest, WithoutAnAlternateScreenTheBannerComesBack) {
  for (const char* term : {"linux", "vt100"}) {
    SCOPED_TRACE(term);
    Open(80, 25, term, TerminalOptions{.banner = "KORVELT version  1.02"});
    VideoCell(0, 0) = Cell{'M', 0x07};
    pty_.Type("a");
    ReadKey();
    const std::string during = pty_.TakeOutput();
    EXPECT_EQ(during.find("\x1b[?1049h"), std::string::npos);
    EndTerminal();
    const std::string out = pty_.TakeOutput();
    const size_t clear = out.find("\x1b[H\x1b[J");
    ASSERT_NE(clear, std::string::npos) << ::testing::PrintToString(out);
    EXPECT_NE(out.find("KORVELT version  1.02\r\n", clear), std::string::npos) << ::testing::PrintToString(out);
    pty_.Close();
  }
}

TEST_F(TerminalTest, BusyProgramIsSeenAFewTimesASecondWithoutAKeyWait) {
  Open(80, 25, "xterm-256color", TerminalOptions{.busy_update_ms = 40});
  pty_.Type("a");
  ReadKey();  // the first full paint
  pty_.TakeOutput(0);
  const auto start = std::chrono::steady_clock::now();
  // The work writes one of two texts, changing every 50 ms; each update of
  // the terminal rewrites the whole text.
  const std::string texts[2] = {"ABCDEFGHIJ", "klmnopqrst"};
  long polls = 0;
  int phase = 0;
  bool key = false;
  for (;;) {
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    if (elapsed.count() >= 500) break;
    phase = static_cast<int>(elapsed.count() / 50 % 2);
    for (int i = 0; i < 10; ++i) VideoCell(i, 2) = Cell{static_cast<uint8_t>(texts[phase][i]), 0x07};
    for (int i = 0; i < 100; ++i, ++polls) key = key || KeyPressed();
  }
  EXPECT_FALSE(key);
  // Polls without work: the last change is still shown when due.
  for (int i = 0; i < 100; ++i) {
    for (int j = 0; j < 1000; ++j) KeyPressed();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const std::string out = pty_.TakeOutput();
  int updates = 0;
  for (const std::string& t : texts)
    for (size_t at = out.find(t); at != std::string::npos; at = out.find(t, at + 1)) ++updates;
  EXPECT_NE(out.rfind(texts[phase]), std::string::npos);
  EXPECT_GE(updates, 3) << "the terminal follows the work";
  EXPECT_LE(updates, 500 / 40 + 2) << "but no more often than due";
  EXPECT_GT(polls, 1000);

  // Nothing changed: nothing is written, however often the program polls.
  for (int i = 0; i < 200; ++i) {
    for (int j = 0; j < 1000; ++j) KeyPressed();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(pty_.TakeOutput(), "");

  // A key typed meanwhile is seen.
  pty_.Type("z");
  bool seen = false;
  const auto typed = std::chrono::steady_clock::now();
  while (!seen && std::chrono::steady_clock::now() - typed < std::chrono::seconds(2)) seen = KeyPressed();
  EXPECT_TRUE(seen);
  EXPECT_EQ(ReadKey(), 'z');
}

TEST(TerminalRefusal, NeedsATerminal) {
  // Under ctest standard input is not a terminal; make sure of it.
  FILE* null_in = std::fopen("/dev/null", "r");
  ASSERT_NE(null_in, nullptr);
  const int saved = dup(0);
  dup2(fileno(null_in), 0);
  std::string error;
  const bool started = StartTerminal(TerminalOptions{}, &error);
  dup2(saved, 0);
  close(saved);
  std::fclose(null_in);
  EXPECT_FALSE(started);
  EXPECT_EQ(error, "KORVELT needs a terminal: standard input and output must be a terminal.");
}

TEST(TerminalRefusal, TerminalsThatCannotPlaceTheCursorOrAreUnknown) {
  for (const char* term : {"dumb", "no-such-terminal"}) {
    PtyTerminal pty;
    std::string error;
    EXPECT_FALSE(pty.Open(80, 25, TerminalOptions{.term = term}, &error)) << term;
    EXPECT_EQ(error, std::string("KORVELT cannot use the terminal type \"") + term + "\".");
    EXPECT_FALSE(TerminalActive());
  }
}

}  // namespace
}  // namespace korvelt::platform
