#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/headless.h"
#include "platform/video.h"

namespace korvelt::platform {
namespace {

class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override { StartHeadless(); }
};

std::vector<int> ReadAll(size_t n) {
  std::vector<int> got;
  for (size_t i = 0; i < n; ++i) got.push_back(ReadKey());
  return got;
}

TEST_F(KeyboardTest, ScriptNamesGiveThePcCodes) {
  struct Case {
    const char* script;
    std::vector<int> bytes;
  } cases[] = {
      {"a", {'a'}},
      {"{Enter}", {13}},
      {"{Esc}", {27}},
      {"{BS}", {8}},
      {"{Tab}", {9}},
      {"{Ctrl-A}", {1}},
      {"{Ctrl-Z}", {26}},
      {"{F1}", {0, 59}},
      {"{F10}", {0, 68}},
      {"{Shift-F1}", {0, 84}},
      {"{Ctrl-F10}", {0, 103}},
      {"{Alt-F1}", {0, 104}},
      {"{Home}", {0, 71}},
      {"{Up}", {0, 72}},
      {"{PgUp}", {0, 73}},
      {"{Left}", {0, 75}},
      {"{Right}", {0, 77}},
      {"{End}", {0, 79}},
      {"{Down}", {0, 80}},
      {"{PgDn}", {0, 81}},
      {"{Ins}", {0, 82}},
      {"{Del}", {0, 83}},
      {"{Ctrl-Left}", {0, 115}},
      {"{Ctrl-Right}", {0, 116}},
      {"{Ctrl-End}", {0, 117}},
      {"{Shift-Tab}", {0, 15}},
      {"{{}", {'{'}},
      // Characters beyond ASCII, as a terminal's UTF-8 comes through the
      // key decoder: a code page 437 byte, or the character key with the
      // character behind it (taken by ReadKey with its scan code).
      {"{ü}", {0x81}},
      {"{ã}", {0, scan::kCharacter}},
      {"{Ж}", {0, scan::kCharacter}},
  };
  for (const Case& c : cases) {
    StartHeadless();
    PushScript(c.script);
    EXPECT_EQ(ReadAll(c.bytes.size()), c.bytes) << c.script;
    EXPECT_EQ(PendingKeyCount(), 0u) << c.script;
  }
}

TEST_F(KeyboardTest, ScriptKeysArriveOneWholeKeyPerWait) {
  PushScript("x{F1}y");
  EXPECT_FALSE(KeyPressed()) << "a script key is typed only when the program waits";
  EXPECT_EQ(PeekKey(), -1);
  const unsigned long waits = KeyWaitCount();
  EXPECT_EQ(ReadKey(), 'x');
  EXPECT_FALSE(KeyPressed());
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_TRUE(KeyPressed()) << "the scan code follows the 0 at once";
  EXPECT_EQ(PeekKey(), 59);
  EXPECT_EQ(ReadKey(), 59);
  EXPECT_EQ(ReadKey(), 'y');
  EXPECT_EQ(KeyWaitCount(), waits + 3);
}

TEST_F(KeyboardTest, TypeAheadIsSeenAtOnceAndFlushed) {
  PushKeys("ab");
  PushExtended(80);
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(PeekKey(), 'a');
  EXPECT_EQ(PeekKey(), 'a') << "peeking does not take the key";
  EXPECT_EQ(ReadKey(), 'a');
  FlushKeys();
  EXPECT_FALSE(KeyPressed());
  PushKey(200);
  EXPECT_EQ(ReadKey(), 200);
}

TEST_F(KeyboardTest, WaitForKeyWaitsButLeavesTheKey) {
  PushScript("x{Up}");
  const unsigned long waits = KeyWaitCount();
  EXPECT_EQ(WaitForKey(), 'x');
  EXPECT_EQ(KeyWaitCount(), waits + 1) << "it waited as ReadKey waits";
  EXPECT_EQ(WaitForKey(), 'x') << "a key already waiting is given at once";
  EXPECT_EQ(KeyWaitCount(), waits + 1);
  EXPECT_EQ(ReadKey(), 'x');
  EXPECT_EQ(WaitForKey(), 0);
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_EQ(ReadKey(), scan::kUp);
}

// Only the reader that lays the screen out again hears of a size asked
// for; it hears of it before any key, and until the size is taken.
TEST_F(KeyboardTest, WaitForKeyOrResizeEndsForASizeAskedFor) {
  PushScript("{Size 132x43}x");
  EXPECT_EQ(WaitForKeyOrResize(), kResizeWaiting);
  EXPECT_EQ(ScreenCols(), 80);
  EXPECT_FALSE(KeyPressed()) << "the key after the size is still to come";
  EXPECT_EQ(WaitForKeyOrResize(), kResizeWaiting) << "asked for until taken";
  EXPECT_TRUE(AdoptScreenSize());
  EXPECT_EQ(WaitForKeyOrResize(), 'x');
  EXPECT_EQ(ReadKey(), 'x') << "the key was left waiting";

  PushKeys("y");  // typed ahead of a size asked for later
  PushScript("{Size 100x30}");
  EXPECT_EQ(WaitForKeyOrResize(), 'y');
  EXPECT_EQ(ReadKey(), 'y');
  PushScript("z");
  EXPECT_EQ(WaitForKeyOrResize(), kResizeWaiting);
  EXPECT_TRUE(AdoptScreenSize());
  EXPECT_EQ(ScreenCols(), 100);
  EXPECT_EQ(WaitForKeyOrResize(), 'z');
  EXPECT_EQ(ReadKey(), 'z');

  // Every other reader waits on through sizes for its key.
  PushScript("{Size 90x40}{Size 120x50}{F2}");
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_EQ(ReadKey(), 60);
  EXPECT_EQ(ScreenCols(), 100);
  PushScript("{Size 200x60}q");
  const FieldKey k = ReadFieldKey();
  EXPECT_EQ(k.byte, 'q');
  EXPECT_TRUE(AdoptScreenSize());
  EXPECT_EQ(ScreenCols(), 200) << "the last size asked for";
  EXPECT_EQ(ScreenRows(), 60);
}

// A paste is text for a field editor: every other reader of keys drops it
// whole, and the typed keys around it keep their order.
TEST_F(KeyboardTest, PastesReachOnlyAFieldEditor) {
  PushPaste("q\rx");
  PushKeys("a");
  PushPaste("e\r");
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(PeekKey(), 'a');
  EXPECT_EQ(WaitForKey(), 'a');
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_FALSE(KeyPressed()) << "a paste alone is no key waiting";
  EXPECT_EQ(PeekKey(), -1);
  PushPaste("n");
  PushScript("y");
  EXPECT_EQ(ReadKey(), 'y');
  EXPECT_EQ(PendingKeyCount(), 0u);

  PushKeys("a");
  PushPaste("b\rc");
  PushExtended(scan::kUp);
  // (byte, scan code, pasted): an extended key comes whole.
  const std::vector<std::tuple<int, int, bool>> want = {
      {'a', 0, false}, {'b', 0, true}, {13, 0, true}, {'c', 0, true}, {0, scan::kUp, false}};
  std::vector<std::tuple<int, int, bool>> got;
  for (size_t i = 0; i < want.size(); ++i) {
    const FieldKey k = ReadFieldKey();
    got.emplace_back(k.byte, k.scan, k.pasted);
  }
  EXPECT_EQ(got, want);
}

// A pasted character code page 437 lacks reaches a field editor whole, its
// character with it; any other reader drops it with the paste.
TEST_F(KeyboardTest, APastedCharacterBeyondCodePage437IsOneFieldKey) {
  const std::string a_tilde("\0\xFD\x00\x00\xE3", 5);  // as the key decoder gives it
  PushPaste("x" + a_tilde);
  EXPECT_EQ(ReadFieldKey().byte, 'x');
  const FieldKey k = ReadFieldKey();
  EXPECT_EQ(k.byte, 0);
  EXPECT_EQ(k.scan, scan::kCharacter);
  EXPECT_EQ(k.ch, U'ã');
  EXPECT_TRUE(k.pasted);
  EXPECT_EQ(TypedCharacter(), U'ã');
  PushPaste(a_tilde);
  PushKeys("q");
  EXPECT_EQ(ReadKey(), 'q') << "dropped whole by a key reader";
  EXPECT_EQ(PendingKeyCount(), 0u);
}

// A pasted control character is never a key, not even for a field editor.
TEST_F(KeyboardTest, PastesHoldTextOnly) {
  PushPaste(std::string("a\x11\x1b\x03\x17\rb\0c", 10));
  std::string got;
  while (PendingKeyCount() > 0) {
    const FieldKey k = ReadFieldKey();
    EXPECT_TRUE(k.pasted);
    got += static_cast<char>(k.byte);
  }
  EXPECT_EQ(got, "a\rbc");
}

// DropPaste and FlushKeys drop the pastes so far, never typed keys.
TEST_F(KeyboardTest, DroppingAPasteKeepsTypedKeys) {
  PushPaste("abc");
  PushKeys("x");
  PushPaste("def");
  EXPECT_EQ(ReadFieldKey().byte, 'a');
  DropPaste();
  PushPaste("g");  // a paste after the drop is a new one
  EXPECT_EQ(ReadFieldKey().byte, 'x');
  const FieldKey g = ReadFieldKey();
  EXPECT_EQ(g.byte, 'g');
  EXPECT_TRUE(g.pasted);
  PushPaste("h");
  FlushKeys();
  EXPECT_EQ(PendingKeyCount(), 0u);
}

TEST_F(KeyboardTest, TypedCharactersAreNamedWhetherCodePage437HasThemOrNot) {
  PushScript("{ã}{ü}a{Up}{€}");
  struct Step {
    int key;
    char32_t typed;
  } steps[] = {{0, 0}, {scan::kCharacter, U'ã'}, {0x81, U'ü'}, {'a', 0},
               {0, 0}, {scan::kUp, 0},           {0, 0},       {scan::kCharacter, U'€'}};
  for (const Step& s : steps) {
    EXPECT_EQ(ReadKey(), s.key);
    EXPECT_EQ(TypedCharacter(), s.typed) << s.key;
  }
  EXPECT_EQ(PendingKeyCount(), 0u) << "the character went with its key";

  // Looked at while it waits, before it is taken; FlushKeys drops it whole.
  PushScript("{Ж}");
  EXPECT_EQ(WaitForKey(), 0);
  EXPECT_EQ(WaitingCharacter(), U'Ж');
  FlushKeys();
  EXPECT_FALSE(KeyPressed());
  PushKeys("\x82");
  EXPECT_EQ(WaitingCharacter(), U'é');
  PushKeys("q");
  EXPECT_EQ(ReadKey(), 0x82);
  EXPECT_EQ(WaitingCharacter(), 0u);
  EXPECT_EQ(ReadKey(), 'q');
  EXPECT_EQ(TypedCharacter(), 0u);
}

TEST_F(KeyboardTest, UnknownScriptNameAborts) {
  EXPECT_DEATH(PushScript("{Bogus}"), "unknown key \\{Bogus\\}");
  EXPECT_DEATH(PushScript("{F11}"), "unknown key");
  EXPECT_DEATH(PushScript("{Enter"), "unknown key");
  EXPECT_DEATH(PushScript("{ãã}"), "unknown key");  // one character a name
}

TEST_F(KeyboardTest, ExhaustedScriptEndsTheProcessInsteadOfHanging) {
  EXPECT_EXIT(ReadKey(), ::testing::ExitedWithCode(125), "key script exhausted");
}

TEST_F(KeyboardTest, ExhaustedHandlerMayTypeMoreKeys) {
  SetScriptExhaustedHandler([] { PushScript("q"); });
  EXPECT_EQ(ReadKey(), 'q');
}

TEST_F(KeyboardTest, ExhaustedHandlerMayQueueTypeAheadInstead) {
  // The contract is a key queued, by script or by type-ahead.
  SetScriptExhaustedHandler([] { PushExtended(scan::kF10); });
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_EQ(ReadKey(), scan::kF10);
}

}  // namespace
}  // namespace korvelt::platform
