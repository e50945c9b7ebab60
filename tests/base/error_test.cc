/*
 * Checks the error unit: the table text for each error number, the report a halt prints, and what
 * Fail, FailCode and ErrorHalt do with the shared error state. Each test first starts the headless
 * platform, then empties the exit-procedure chain, then restarts the base state, so no chain entry
 * or error code from an earlier test carries over. The halting cases run as death tests. In each
 * one the child copies standard error onto standard output, so the printed report can be matched
 * against the expected pattern.
 */
#include "base/error.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "base/base.h"
#include "platform/exit.h"
#include "platform/headless.h"

namespace korvelt::base {
namespace {

class ErrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::StartHeadless();
    platform::ClearExitProcs();
    StartBase();
  }
};

// Numbers with no entry fall back to "Undefined error". The cases include 0, the gaps 7, 107 and
// 224, and a negative number.
TEST_F(ErrorTest, TableTextsByNumber) {
  struct Case {
    int number;
    const char* text;
  } cases[] = {
      {1, "Invalid DOS function code"}, {2, "File not found"},           {17, "Cannot rename across drives"},
      {100, "Disk read error"},         {106, "Invalid numeric format"}, {150, "Disk write-protected"},
      {162, "Hardware failure"},        {200, "Division by zero error"}, {209, "Overlay file read error"},
      {210, "Not a dBASE data file"},   {212, "Request beyond range"},   {216, "Invalid size"},
      {223, "Index version mismatch"},  {254, "Varnok internal error"},  {0, "Undefined error"},
      {7, "Undefined error"},           {107, "Undefined error"},        {224, "Undefined error"},
      {-1, "Undefined error"},
  };
  for (const Case& c : cases) EXPECT_STREQ(ErrorTableText(c.number), c.text) << c.number;
}

// The report rings the bell, then prints the number right-aligned in three places ("#   7"), the
// table text in brackets and the caller's text on its own line. An empty text still gives the
// final newline.
TEST_F(ErrorTest, ReportLines) {
  EXPECT_EQ(HaltReport(212, "Invalid record number = 9 (MSGS.DBF)"),
            "\a\nProgram halted.\nError # 212 (Request beyond range)\n"
            "Invalid record number = 9 (MSGS.DBF)\n");
  EXPECT_EQ(HaltReport(7, ""), "\a\nProgram halted.\nError #   7 (Undefined error)\n\n");
}

// ErrorCode is 0 after StartBase, so ErrorHalt prints nothing and runs no exit procedure. The
// lambda captures nothing, so it reaches the local flag through a static pointer.
TEST_F(ErrorTest, ErrorHaltWithNoErrorDoesNothing) {
  bool ran = false;
  static bool* flag = &ran;
  platform::AddExitProc([] { *flag = true; });
  testing::internal::CaptureStdout();
  ErrorHalt();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(ran);
  platform::ClearExitProcs();
}

// "<chain>" is expected before the bell, so Fail runs the exit procedures first and only then
// prints the report and exits with the error number as the process status.
TEST_F(ErrorTest, ReportGoesToStandardOutputAfterTheChain) {
  // Death-test output checks read stderr, so send stdout there in the child.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        platform::AddExitProc([] { std::fputs("<chain>", stdout); });
        Fail(212, "Invalid record number = -1 (MSGS.DBF)");
      },
      ::testing::ExitedWithCode(212),
      "^<chain>\a\nProgram halted\\.\nError # 212 \\(Request beyond range\\)\n"
      "Invalid record number = -1 \\(MSGS\\.DBF\\)\n$");
}

// A Fail raised by an exit procedure during the halt returns to that procedure, which goes on. The
// exit status and report keep the first error, 213.
TEST_F(ErrorTest, FailureInsideTheChainDoesNotReplaceTheReport) {
  EXPECT_EXIT(
      {
        dup2(2, 1);
        platform::AddExitProc([] {
          // A close that fails while the halt runs the chain.
          Fail(101, "(MSGS.DBF)");
          std::fputs("<close went on>", stdout);
        });
        Fail(213, "(MSGS.DBF)");
      },
      ::testing::ExitedWithCode(213), "<close went on>\a\nProgram halted\\.\nError # 213");
}

// With halting off, Fail records the code and text and returns to the caller.
TEST_F(ErrorTest, WithHaltOffTheStateIsKeptAndTheCallerGoesOn) {
  Shared().HaltOnError = false;
  Fail(216, std::string(300, 'x'));
  EXPECT_EQ(Shared().ErrorCode, 216);
  EXPECT_EQ(Shared().ErrorText.size(), 255u) << "texts are cut to 255 characters";
  // FailCode changes only the number, so the 255-character text left by the call above is still
  // there afterwards.
  FailCode(215);
  EXPECT_EQ(Shared().ErrorCode, 215);
  EXPECT_EQ(Shared().ErrorText.size(), 255u) << "a number alone leaves the text";
}

}  // namespace
}  // namespace korvelt::base
