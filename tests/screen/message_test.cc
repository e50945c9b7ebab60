/*
 * Tests the message routines on the headless back end. ErrorMessage and WaitKey take their keys
 * from a pushed script, FatalError either does nothing or halts the process, and Beep sounds a set
 * number of tones. Halting cases run as gtest death tests, so the child's exit code and standard
 * error are what get checked.
 */
#include "screen/message.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/exit.h"
#include "platform/headless.h"
#include "platform/keyboard.h"
#include "screen/headless_fixture.h"

namespace korvelt::screen {
namespace {

using korvelt::testing::HeadlessTest;

class MessageTest : public HeadlessTest {};

TEST_F(MessageTest, ErrorMessagePadsTheNumberAndEndsTheLine) {
  platform::Window(1, 3, 80, 10);
  platform::GotoXY(5, 4);
  platform::PushScript("{Up}z");
  // The window starts at row 3, so its first row is screen row 2 counted from 0. The number is
  // right-aligned in four columns, and the cursor is expected at window column 1, row 2, with one
  // bell.
  ErrorMessage(7, "Something");
  EXPECT_EQ(platform::ScreenRowText(2), "Error #   7 Something Press any key...");
  EXPECT_EQ(platform::WhereX(), 1);
  EXPECT_EQ(platform::WhereY(), 2);
  EXPECT_EQ(platform::BellCount(), 1u);
  EXPECT_EQ(platform::ReadKey(), 'z');  // the arrow was taken whole
}

TEST_F(MessageTest, WaitKeyConsumesTheTypeAhead) {
  platform::PushKeys("abcde");
  // Empty text writes nothing, and all five waiting keys are drained.
  WaitKey("");
  EXPECT_FALSE(platform::KeyPressed());
  EXPECT_EQ(platform::ScreenRowText(0), "");  // nothing written
}

TEST_F(MessageTest, WaitKeyWritesItsTextAndTakesAnExtendedKeyWhole) {
  platform::GotoXY(3, 2);
  platform::PushScript("{F10}q");
  WaitKey("Press a key");
  EXPECT_EQ(platform::ScreenRowText(1), "  Press a key");
  EXPECT_EQ(platform::ReadKey(), 'q');
}

TEST_F(MessageTest, FatalErrorDoesNothingWhenHaltingIsOff) {
  // With halting off, no code is recorded and the screen keeps the pattern.
  base::Shared().HaltOnError = false;
  FillPattern();
  const platform::Cell first = CellAt(0, 0);
  FatalError(217, "Insufficient Memory for GET");
  EXPECT_EQ(base::Shared().ErrorCode, 0);
  EXPECT_EQ(CellAt(0, 0).ch, first.ch);
}

TEST_F(MessageTest, FatalErrorReportsAndHaltsWithTheNumberAsExitCode) {
  // In the child, standard output goes to standard error, where the death
  // test can read the report.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        FatalError(217, "Insufficient Memory for GET");
      },
      ::testing::ExitedWithCode(217), "^\aProgram halted.\nError # 217 Insufficient Memory for GET\n$");
}

TEST_F(MessageTest, FatalErrorWritesOnTheConsoleAndRecordsTheCode) {
  // Halt is the exit chain's last step: an exit procedure sees the console
  // and the error code as FatalError left them.
  static std::string console;
  // Static, so the capture-less lambda can reach it; the values live only in the child, which is
  // why they are printed.
  static int16_t code;
  // Clearing first leaves this procedure as the only one on the chain.
  platform::ClearExitProcs();
  platform::AddExitProc([] {
    console = platform::ScreenRowText(0) + "|" + platform::ScreenRowText(1);
    code = base::Shared().ErrorCode;
    std::fprintf(stderr, "[%s] %d", console.c_str(), code);
  });
  // The brackets and the pipe are escaped because the expected text is a regex.
  EXPECT_EXIT(FatalError(7, "Bad"), ::testing::ExitedWithCode(7), "\\[Program halted.\\|Error #   7 Bad\\] 7");
}

TEST_F(MessageTest, BeepIsSilentWithCountZeroAndCountsTones) {
  Beep();
  EXPECT_EQ(platform::ToneCount(), 0u);
  // The count is 0 after the restart, so the first Beep sounds nothing; 3 gives three tones.
  Beeping().count = 3;
  Beep();
  EXPECT_EQ(platform::ToneCount(), 3u);
}

}  // namespace
}  // namespace korvelt::screen
