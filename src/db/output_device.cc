#include "db/output_device.h"

#include "base/base.h"
#include "base/error.h"
#include "db/workarea.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/exit.h"
#include "platform/file.h"
#include "platform/keyboard.h"
#include "platform/printer.h"

namespace korvelt::db {

namespace {

using base::Shared;

OutputDeviceState& Out() { return Db().Output; }

[[noreturn]] void EndWith(int16_t code, std::string_view text) {
  Shared().ErrorCode = code;
  base::SetErrorText(text);
  base::ErrorHalt();
  platform::Halt(code);  // not reached: ErrorHalt ends the program
}

// Copies the buffered characters to every destination switched on.
void CopyOut() {
  OutputDeviceState& out = Out();
  if (out.ConsoleEcho) platform::Write(out.Buffer);
  if (out.PrinterOutput) {
    for (char ch : out.Buffer) {
      PrinterWait();
      if (Shared().ErrorCode != 0) return;  // the buffer stays
      while (platform::PrinterWrite(static_cast<uint8_t>(ch)) == 160) PrinterWait();
    }
  }
  if (out.AltOutput) {
    uint64_t end = 0;
    int err = out.AltFile >= 0 ? platform::FileSize(out.AltFile, &end) : 103;  // 103: file not open
    if (err == 0) err = platform::WriteAt(out.AltFile, end, out.Buffer.data(), out.Buffer.size());
    if (err != 0) EndWith(static_cast<int16_t>(err), "Output error, alternate file: " + out.AltFileName);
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

void PrinterWait() {
  const uint8_t status = PrinterStatus();
  if (status == kPrinterReady) return;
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
  if (key == platform::kKeyEsc) EndWith(160, "Program Aborted by User due to Printer Error.");
  Shared().ErrorCode = 0;
  platform::GotoXY(x, y);
}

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
