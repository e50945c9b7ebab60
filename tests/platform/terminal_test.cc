// The terminal back end against a real pseudo-terminal: escape sequences in,
// PC key codes out; video memory in, terminal output out.
#include "platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/exit.h"
#include "platform/headless.h"
#include "platform/keyboard.h"
#include "platform/video.h"

namespace korvelt::platform {
namespace {

class TerminalTest : public ::testing::Test {
 protected:
  void Open(int cols, int rows) {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &ws), 0);
    in_ = fdopen(dup(slave_), "r");
    out_ = fdopen(dup(slave_), "w");
    reader_ = std::thread([this] {
      char buf[4096];
      while (!stop_) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) continue;
        std::lock_guard<std::mutex> lock(mu_);
        output_.append(buf, static_cast<size_t>(n));
      }
    });
    std::string error;
    ASSERT_TRUE(StartTerminal(TerminalOptions{in_, out_, "xterm-256color"}, &error)) << error;
  }

  void TearDown() override {
    EndTerminal();
    ClearExitProcs();
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    if (in_) std::fclose(in_);
    if (out_) std::fclose(out_);
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
    StartHeadless();
  }

  void Type(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Terminal output so far, and a fresh start for the next look.
  std::string TakeOutput() {
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    std::lock_guard<std::mutex> lock(mu_);
    std::string out;
    out.swap(output_);
    return out;
  }

  int master_ = -1, slave_ = -1;
  FILE* in_ = nullptr;
  FILE* out_ = nullptr;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::string output_;
};

TEST_F(TerminalTest, EscapeSequencesBecomePcKeys) {
  Open(80, 25);
  struct Case {
    const char* typed;
    std::vector<int> keys;
  } cases[] = {
      {"a", {'a'}},
      {"\r", {13}},
      {"\x7f", {8}},
      {"\b", {8}},
      {"\t", {9}},
      {"\x03", {3}},   // Ctrl-C is a key, not a signal
      {"\x13", {19}},  // Ctrl-S
      {"\x11", {17}},  // Ctrl-Q
      {"\x1a", {26}},  // Ctrl-Z
      {"\xc3\xa9", {0x82}},  // é typed as UTF-8
      {"\xe2\x82\xac", {}},  // € has no code page 437 byte: no key
      {"\x1bOA", {0, 72}},
      {"\x1bOB", {0, 80}},
      {"\x1bOD", {0, 75}},
      {"\x1bOC", {0, 77}},
      {"\x1bOH", {0, 71}},
      {"\x1bOF", {0, 79}},
      {"\x1b[A", {0, 72}},  // cursor keys outside keypad mode
      {"\x1b[B", {0, 80}},
      {"\x1b[D", {0, 75}},
      {"\x1b[C", {0, 77}},
      {"\x1b[H", {0, 71}},
      {"\x1b[F", {0, 79}},
      {"\x1b[5~", {0, 73}},
      {"\x1b[6~", {0, 81}},
      {"\x1b[2~", {0, 82}},
      {"\x1b[3~", {0, 83}},
      {"\x1bOP", {0, 59}},
      {"\x1b[21~", {0, 68}},
      {"\x1b[1;2P", {0, 84}},
      {"\x1b[1;5P", {0, 94}},
      {"\x1b[1;3P", {0, 104}},
      {"\x1b[1;5D", {0, 115}},
      {"\x1b[1;5C", {0, 116}},
      {"\x1b[1;5F", {0, 117}},
      {"\x1b[Z", {0, 15}},
  };
  for (const Case& c : cases) {
    Type(std::string(c.typed) + "!");  // "!" marks the end of the key
    std::vector<int> got;
    for (int k = ReadKey(); k != '!'; k = ReadKey()) got.push_back(k);
    EXPECT_EQ(got, c.keys) << "typed " << testing::PrintToString(std::string(c.typed));
  }
}

TEST_F(TerminalTest, LoneEscapeArrivesWithoutWaitingForMore) {
  Open(80, 25);
  Type("\x1b");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ReadKey(), 27);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}

TEST_F(TerminalTest, ScreenIsDrawnAtTheKeyWaitAndThenOnlyWhatChanged) {
  Open(80, 25);
  VideoCell(0, 0) = Cell{0xC9, 0x1E};  // ╔, yellow on blue
  VideoCell(1, 0) = Cell{0xCD, 0x1E};  // ═
  for (int x = 0; x < 20; ++x) VideoCell(x, 10) = Cell{static_cast<uint8_t>('A' + x), 0x74};
  const std::string before = TakeOutput();
  EXPECT_EQ(before.find("╔"), std::string::npos) << "nothing is drawn before a key wait";
  Type("x");
  EXPECT_EQ(ReadKey(), 'x');
  const std::string first = before + TakeOutput();
  EXPECT_NE(first.find("╔═"), std::string::npos);
  EXPECT_NE(first.find("ABCDEFGHIJKLMNOPQRST"), std::string::npos);
  EXPECT_NE(first.find("\x1b[?1049h"), std::string::npos) << "alternate screen";

  VideoCell(5, 10) = Cell{'z', 0x74};  // one typed character's worth
  Type("y");
  EXPECT_EQ(ReadKey(), 'y');
  const std::string second = TakeOutput();
  EXPECT_NE(second.find('z'), std::string::npos);
  // Cursor moves and colour changes around the one cell; never a screen.
  EXPECT_LT(second.size(), 80u) << testing::PrintToString(second);
}

TEST_F(TerminalTest, CursorShapeFollowsInsertAndOverwrite) {
  Open(80, 25);
  SetCursorShape(0x0407);  // insert: block
  Type("a");
  ReadKey();
  EXPECT_NE(TakeOutput().find("\x1b[2 q"), std::string::npos);
  SetCursorShape(0x0607);  // overwrite: underline
  Type("a");
  ReadKey();
  EXPECT_NE(TakeOutput().find("\x1b[4 q"), std::string::npos);
  SetCursorShape(0x2020);  // hidden
  Type("a");
  ReadKey();
  EXPECT_NE(TakeOutput().find("\x1b[?25l"), std::string::npos);
}

TEST_F(TerminalTest, SmallTerminalShowsANoticeUntilItGrows) {
  Open(60, 20);
  VideoCell(0, 0) = Cell{'Q', 0x07};
  Type("a");
  ReadKey();
  const std::string small = TakeOutput();
  EXPECT_NE(small.find("KORVELT needs a terminal of at least 80 x 25 characters."),
            std::string::npos);
  EXPECT_NE(small.find("This one is 60 x 20."), std::string::npos);

  winsize ws{};
  ws.ws_col = 80;
  ws.ws_row = 25;
  ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &ws), 0);
  std::raise(SIGWINCH);
  Type("b");
  EXPECT_EQ(ReadKey(), 'b');
  Type("c");
  EXPECT_EQ(ReadKey(), 'c');  // the wait after the resize draws again
  const std::string grown = TakeOutput();
  EXPECT_NE(grown.find('Q'), std::string::npos) << "the screen is drawn again";
}

TEST_F(TerminalTest, EndGivesTheNormalScreenBack) {
  Open(80, 25);
  Type("a");
  ReadKey();
  TakeOutput();
  EndTerminal();
  const std::string out = TakeOutput();
  EXPECT_NE(out.find("\x1b[?1049l"), std::string::npos);
  EXPECT_FALSE(TerminalActive());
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

}  // namespace
}  // namespace korvelt::platform
