// The output device, printer status and the printer wait.
#include <unistd.h>

#include "db_test_util.h"
#include "platform/console.h"
#include "platform/printer.h"

namespace korvelt::db::testing {
namespace {

// Fixture whose TearDown drops the status override (-1) and points the printer back at /dev/lp0,
// so a test that forces a status byte or writes the printer to a file leaves nothing behind for
// the next test.
class OutputTest : public DbTest {
 protected:
  void TearDown() override {
    platform::SetPrinterStatusOverride(-1);
    platform::SetPrinterDevice("/dev/lp0");
    DbTest::TearDown();
  }
};

// Each pair is a forced port status byte and the value PrinterStatus should reduce it to. 0x30
// shows the selected bit decides before paper out, and 0x90 shows that a higher bit changes
// nothing.
TEST_F(OutputTest, StatusByteMapsOntoFourValues) {
  const std::pair<int, uint8_t> cases[] = {
      {0x10, 16}, {0x90, 16},  // selected, no I/O error
      {0x08, 0},  {0x18, 0},   // I/O error, paper in
      {0x28, 32}, {0x38, 32},  // I/O error, paper out
      {0x00, 64}, {0x20, 64},  // no I/O error, not selected
      {0x30, 16},              // selected wins over paper out
  };
  for (const auto& [byte, status] : cases) {
    platform::SetPrinterStatusOverride(byte);
    EXPECT_EQ(PrinterStatus(), status) << byte;
  }
  // With the override cleared, the status is read from the device itself, and a name that opens
  // nothing gives 0.
  platform::SetPrinterStatusOverride(-1);
  platform::SetPrinterDevice("no-printer-here");
  EXPECT_EQ(PrinterStatus(), 0) << "no device: not selected";
}

// The fixture leaves console echo, printer and alternate output all off, so the write goes nowhere
// and all 25 screen rows stay empty.
TEST_F(OutputTest, AllSwitchesOffDiscards) {
  platform::GotoXY(1, 5);
  OutputWriteLn("nothing shows");
  EXPECT_EQ(platform::ScreenText(), std::string(25, '\n'));
}

TEST_F(OutputTest, CopiesToConsolePrinterAndAlternateFile) {
  OutputDeviceState& out = Db().Output;
  out.ConsoleEcho = true;
  out.PrinterOutput = true;
  out.AltOutput = true;
  platform::SetPrinterDevice("lp.out");  // a regular file reads as a ready printer
  // The printer file starts empty, so afterwards it holds exactly what was sent.
  WriteBytes("lp.out", {});
  // The test opens the alternate file itself and hands it over through the handle, the name and
  // the open flag.
  ASSERT_EQ(platform::OpenFile("alt.txt", platform::OpenMode::kCreate, &out.AltFile), 0);
  out.AltFileName = "alt.txt";
  out.AltFileOpen = true;
  const std::string longer(300, 'x');  // more than one 128-byte buffer
  OutputWrite("Hello");
  OutputWriteLn(" world");
  OutputWrite(longer);
  EXPECT_EQ(platform::ScreenRowText(0), "Hello world");
  // OutputWriteLn ends the line with CR LF in the file and on the printer, and both receive the
  // same bytes.
  const std::string all = "Hello world\r\n" + longer;
  Bytes alt = ReadBytes("alt.txt");
  EXPECT_EQ(std::string(alt.begin(), alt.end()), all);
  Bytes lp = ReadBytes("lp.out");
  EXPECT_EQ(std::string(lp.begin(), lp.end()), all);
  platform::RunExitProcs();  // the engine's exit closes the alternate file
  EXPECT_FALSE(out.AltFileOpen);
  EXPECT_EQ(out.AltFile, -1);
}

// Status 0x10 reads as ready, so PrinterWait returns at once: it draws no message on row 1 and the
// cursor stays at column 4, row 9.
TEST_F(OutputTest, ReadyPrinterIsNotWaitedFor) {
  platform::SetPrinterStatusOverride(0x10);
  platform::GotoXY(4, 9);
  PrinterWait();
  EXPECT_EQ(platform::ScreenRowText(0), "");
  EXPECT_EQ(platform::WhereX(), 4);
  EXPECT_EQ(platform::WhereY(), 9);
}

// Exit procedure for the ESC death test. It prints screen row 1 to stderr so the waiting message,
// drawn before ESC ended the program, appears in the captured output.
void ShowRowOne() { std::fprintf(stderr, "row1=[%s]\n", platform::ScreenRowText(0).c_str()); }

TEST_F(OutputTest, APrinterThatIsReadyButTakesNothingIsGivenUp) {
  platform::SetPrinterStatusOverride(0x10);      // ready, says the port
  platform::SetPrinterDevice("no-such-dir/lp");  // every write fails
  Db().Output.PrinterOutput = true;
  OutputWrite("ab");
  EXPECT_EQ(Code(), 160) << "reported, not tried for ever";
  EXPECT_EQ(Text(), "Output error, printer");
  EXPECT_TRUE(Db().Output.Buffer.empty());
  // In the child process HaltOnError is set, so the next failed printer write halts with code 160.
  // stdout is redirected to stderr so the report can be matched.
  EXPECT_EXIT(
      {
        base::Shared().HaltOnError = true;
        dup2(2, 1);
        OutputWrite("c");
      },
      ::testing::ExitedWithCode(160), "Error # 160 \\(Device write fault\\)\nOutput error, printer");
}

// Each status byte picks its own waiting message. The pushed 'a' is read and ignored, then ESC
// aborts. The program exits with 160 even though HaltOnError is false.
TEST_F(OutputTest, EscWhileWaitingEndsTheProgram) {
  const std::pair<int, const char*> cases[] = {
      {0x28, "Paper OUT. Waiting for printer, or press ESC to abort."},
      {0x08, "Printer NOT selected.  Waiting for printer, or press ESC to abort."},
      {0x00, "Not Selected or Paper Out. Waiting for printer, or press ESC to abort."},
  };
  for (const auto& [byte, text] : cases) {
    EXPECT_EXIT(
        {
          base::Shared().HaltOnError = false;  // ends the program all the same
          platform::SetPrinterStatusOverride(byte);
          platform::AddExitProc(ShowRowOne);
          dup2(2, 1);
          platform::PushKeys("a\x1b");
          PrinterWait();
        },
        ::testing::ExitedWithCode(160),
        std::string("row1=\\[") + text +
            "\\]\n\a\nProgram halted.\nError # 160 \\(Device write fault\\)\nProgram Aborted by User due to "
            "Printer Error.\n");
  }
}

}  // namespace
}  // namespace korvelt::db::testing
