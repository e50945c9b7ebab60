#include "db/output_device.h"

#include "base/base.h"
#include "base/error.h"
#include "base/fault.h"
#include "db/workarea.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/error_numbers.h"
#include "platform/exit.h"
#include "platform/file.h"
#include "platform/keyboard.h"
#include "platform/printer.h"

namespace korvelt::db {

namespace {

using base::Shared;

OutputDeviceState& Out() { return Db().Output; }

// A write of one character that the printer refuses is tried this often
// (a person's pace apart) before it is given up.
constexpr int kPrinterTries = 10;

bool WaitForPrinter();

// One character to the printer. False after an error (recorded).
bool Print(char ch) {
  for (int tries = 1;; ++tries) {
    if (!WaitForPrinter()) return false;
    if (platform::PrinterWrite(static_cast<uint8_t>(ch)) != platform::kErrDeviceWrite) return true;
    if (tries == kPrinterTries) {
      // Ready, yet every write fails: reported instead of trying for ever.
      base::Report(base::Failed(platform::kErrDeviceWrite, "Output error, printer"));
      return false;
    }
    platform::Delay(20);
  }
}

// Copies the buffered characters to every destination switched on.
void CopyOut() {
  OutputDeviceState& out = Out();
  if (out.ConsoleEcho) platform::Write(out.Buffer);
  if (out.PrinterOutput) {
    for (char ch : out.Buffer) {
      if (!Print(ch)) {
        out.Buffer.clear();  // it cannot be printed
        return;
      }
    }
  }
  if (out.AltOutput) {
    uint64_t end = 0;
    int err = out.AltFile >= 0 ? platform::FileSize(out.AltFile, &end) : platform::kErrFileNotOpen;
    if (err == 0) err = platform::WriteAt(out.AltFile, end, out.Buffer.data(), out.Buffer.size());
    if (err != 0) base::FailAndHalt(static_cast<int16_t>(err), "Output error, alternate file: " + out.AltFileName);
  }
  out.Buffer.clear();
}

}  // namespace

uint8_t PrinterStatus() {
  const uint8_t b = platform::PrinterStatusByte();
  const bool io_error = b & platform::kPrinterIoError;
  const bool selected = b & platform::kPrinterSelected;
  const bool paper_out = b & platform::kPrinterPaperOut;
  if (selected && !io_error) return kPrinterReady;
  if (io_error && !paper_out) return kPrinterNotSelected;
  if (io_error && paper_out) return kPrinterPaperOut;
  return kPrinterNotSelectedOrPaperOut;
}

void PrinterWait() { [[maybe_unused]] const bool ready = WaitForPrinter(); }

namespace {

// PrinterWait, saying whether the printer is ready (false: Esc was pressed
// while the program is ending already).
bool WaitForPrinter() {
  const uint8_t status = PrinterStatus();
  if (status == kPrinterReady) return true;
  const int x = platform::WhereX();
  const int y = platform::WhereY();
  platform::GotoXY(1, 1);
  platform::ClrEol();
  if (status == kPrinterNotSelected) {
    platform::Write("Printer NOT selected. ");
  } else if (status == kPrinterPaperOut) {
    platform::Write("Paper OUT.");
  } else {
    platform::Write("Not Selected or Paper Out.");
  }
  platform::Write(" Waiting for printer, or press ESC to abort.");
  uint8_t key = 0;
  for (;;) {
    key = platform::KeyPressed() ? platform::ReadKey() : 0;
    if (key == platform::kKeyEsc || PrinterStatus() == kPrinterReady) break;
    platform::Delay(20);  // a person's pace; no need to spin the processor
  }
  platform::ClrEol();
  if (key == platform::kKeyEsc) {
    base::FailAndHalt(platform::kErrDeviceWrite, "Program Aborted by User due to Printer Error.");
    return false;
  }
  base::NoteCode(0);  // the printer came ready: no error stands
  platform::GotoXY(x, y);
  return true;
}

}  // namespace

void OutputWrite(std::string_view text) {
  OutputDeviceState& out = Out();
  if (!out.Open) return;
  for (char ch : text) {
    out.Buffer += ch;
    if (out.Buffer.size() >= kOutputBufferSize) CopyOut();
  }
  CopyOut();
}

void OutputWriteLn(std::string_view text) {
  std::string line(text);
  line += "\r\n";
  OutputWrite(line);
}

void OpenOutputDevice() {
  OutputDeviceState& out = Out();
  out.Open = true;
  out.Buffer.clear();
}

void CloseOutputDevice() {
  OutputDeviceState& out = Out();
  if (out.Open && !out.Buffer.empty()) CopyOut();
  out.Open = false;
  if (out.AltFileOpen && out.AltFile >= 0) platform::CloseFile(out.AltFile);
  out.AltFile = -1;
  out.AltFileOpen = false;
}

}  // namespace korvelt::db
