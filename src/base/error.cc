/*
 * Maps error numbers to their texts and carries the path from recording an error to halting. Fail,
 * FailCode and FailAndHalt set ErrorCode in the shared state, and the first and last also set
 * ErrorText, cut to 255 characters. HaltCheck goes on to ErrorHalt only while HaltOnError is on
 * and a code is set. ErrorHalt builds the report with HaltReport, empties ErrorText and hands the
 * number and the report to platform::Halt, which ends the run.
 */
#include "base/error.h"

#include <cstdio>

#include "base/base.h"
#include "platform/exit.h"

namespace korvelt::base {

namespace {

// Pairs a number with its text; ErrorTableText finds an entry by a linear scan.
struct TableEntry {
  int number;
  const char* text;
};

// ErrorTableText searches this table front to back, so if a number appeared twice, the first
// entry's text would be the one shown.
constexpr TableEntry kTable[] = {
    {platform::kErrInvalidFunction, "Invalid DOS function code"},
    {platform::kErrFileNotFound, "File not found"},
    {platform::kErrPathNotFound, "Path not found"},
    {platform::kErrTooManyOpenFiles, "Too many open files"},
    {platform::kErrAccessDenied, "File access denied"},
    {platform::kErrInvalidHandle, "Invalid file handle"},
    {platform::kErrNotEnoughMemory, "Not enough memory"},
    {platform::kErrInvalidAccessCode, "Invalid file access code"},
    {platform::kErrInvalidDrive, "Invalid drive number"},
    {platform::kErrRemoveCurrentDir, "Cannot remove current directory"},
    {platform::kErrRenameAcrossDrives, "Cannot rename across drives"},
    {platform::kErrDiskRead, "Disk read error"},
    {platform::kErrDiskWrite, "Disk write error"},
    {platform::kErrFileNotAssigned, "File not assigned"},
    {platform::kErrFileNotOpen, "File not open"},
    {platform::kErrNotOpenForInput, "File not open for input"},
    {platform::kErrNotOpenForOutput, "File not open for output"},
    {platform::kErrInvalidNumber, "Invalid numeric format"},
    {platform::kErrWriteProtected, "Disk write-protected"},
    {platform::kErrUnknownUnit, "Unknown unit"},
    {platform::kErrDriveNotReady, "Drive not ready"},
    {platform::kErrUnknownCommand, "Unknown command"},
    {platform::kErrCrc, "CRC error in data"},
    {platform::kErrBadRequestLength, "Bad drive request structure length"},
    {platform::kErrSeek, "Disk seek error"},
    {platform::kErrUnknownMedia, "Unknown media type"},
    {platform::kErrSectorNotFound, "Sector not found"},
    {platform::kErrPaperOut, "Printer out of paper"},
    {platform::kErrDeviceWrite, "Device write fault"},
    {platform::kErrDeviceRead, "Device read fault"},
    {platform::kErrHardware, "Hardware failure"},
    {platform::kErrDivisionByZero, "Division by zero error"},
    {platform::kErrRangeCheck, "Range check error"},
    {platform::kErrStackOverflow, "Stack overflow error"},
    {platform::kErrHeapOverflow, "Heap overflow error"},
    {platform::kErrInvalidPointerOp, "Invalid pointer operation"},
    {platform::kErrFloatOverflow, "Floating point overflow"},
    {platform::kErrFloatUnderflow, "Floating point underflow"},
    {platform::kErrFloatInvalid, "Invalid floating point operation"},
    {platform::kErrOverlayManager, "Overlay-manager not installed"},
    {platform::kErrOverlayRead, "Overlay file read error"},
    {platform::kErrNotDbase, "Not a dBASE data file"},
    {platform::kErrFieldType, "Invalid field type encountered"},
    {platform::kErrRange, "Request beyond range"},
    {platform::kErrUnexpectedEof, "End of file found unexpectedly"},
    {platform::kErrInUse, "Database already in use"},
    {platform::kErrNoDatabase, "No database in use"},
    {platform::kErrInvalidSize, "Invalid size"},
    {platform::kErrMemory, "Insufficient memory"},
    {platform::kErrPointer, "Invalid pointer specified"},
    {platform::kErrDupHandle, "Cannot duplicate file handle"},
    {platform::kErrParameter, "Invalid parameter"},
    {platform::kErrIndexNotOpen, "Index file not open"},
    {platform::kErrIndexCorrupt, "Corrupted index file"},
    {platform::kErrIndexVersion, "Index version mismatch"},
    {platform::kErrInternal, "Varnok internal error"},
};

}  // namespace

// Any number that has no entry, including one that falls in a gap of a range, gets the default
// text.
const char* ErrorTableText(int number) {
  for (const TableEntry& e : kTable)
    if (e.number == number) return e.text;
  return "Undefined error";
}

// substr(0, 255) keeps a shorter text whole: a text of 10 characters is stored as it is, and one
// of 300 loses its last 45.
void SetErrorText(std::string_view text) { Shared().ErrorText.assign(text.substr(0, 255)); }

void HaltCheck() {
  // Both conditions must hold; with HaltOnError off, the recorded code simply stays for the caller
  // to read.
  if (Shared().HaltOnError && Shared().ErrorCode != 0) ErrorHalt();
}

void Fail(int16_t number, std::string_view text) {
  Shared().ErrorCode = number;
  SetErrorText(text);
  HaltCheck();
}

// Unlike Fail, this skips HaltCheck, so HaltOnError is ignored; ErrorHalt still returns early
// while a halt is already under way.
void FailAndHalt(int16_t number, std::string_view text) {
  Shared().ErrorCode = number;
  SetErrorText(text);
  ErrorHalt();
}

// ErrorText is left as the previous operation set it, so the report of a halt that follows carries
// that older text.
void FailCode(int16_t number) {
  Shared().ErrorCode = number;
  HaltCheck();
}

std::string HaltReport(int16_t number, std::string_view text) {
  // 64 bytes leave room to spare: "Error # " is 8 characters, a 16-bit number at most 6 and " ("
  // 2. %3d pads 5 to "  5" and leaves 212 as "212".
  char line[64];
  std::snprintf(line, sizeof line, "Error # %3d (", number);
  // The bell and a line end come first, then the fixed heading.
  std::string report = "\a\nProgram halted.\n";
  report += line;
  report += ErrorTableText(number);
  report += ")\n";
  report += text;
  report += "\n";
  return report;
}

void ErrorHalt() {
  // A failure while the exit chain of a halt runs (say, a close that cannot
  // write its header) must not replace the report of the first failure:
  // the chain goes on and the first halt ends the program.
  if (platform::Halting() || Shared().ErrorCode == 0) return;
  // The number and the text are taken before ErrorText is emptied, because the report needs the
  // text.
  const int16_t number = Shared().ErrorCode;
  const std::string report = HaltReport(number, Shared().ErrorText);
  // Emptied before platform::Halt runs the exit chain, so a code-only failure inside that chain
  // starts from an empty text.
  Shared().ErrorText.clear();
  platform::Halt(number, report);
}

}  // namespace korvelt::base
