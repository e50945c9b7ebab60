#include "base/error.h"

#include <cstdio>

#include "base/base.h"
#include "platform/exit.h"

namespace korvelt::base {

namespace {

struct TableEntry {
  int number;
  const char* text;
};

constexpr TableEntry kTable[] = {
    {1, "Invalid DOS function code"},
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "File access denied"},
    {6, "Invalid file handle"},
    {8, "Not enough memory"},
    {12, "Invalid file access code"},
    {15, "Invalid drive number"},
    {16, "Cannot remove current directory"},
    {17, "Cannot rename across drives"},
    {100, "Disk read error"},
    {101, "Disk write error"},
    {102, "File not assigned"},
    {103, "File not open"},
    {104, "File not open for input"},
    {105, "File not open for output"},
    {106, "Invalid numeric format"},
    {150, "Disk write-protected"},
    {151, "Unknown unit"},
    {152, "Drive not ready"},
    {153, "Unknown command"},
    {154, "CRC error in data"},
    {155, "Bad drive request structure length"},
    {156, "Disk seek error"},
    {157, "Unknown media type"},
    {158, "Sector not found"},
    {159, "Printer out of paper"},
    {160, "Device write fault"},
    {161, "Device read fault"},
    {162, "Hardware failure"},
    {200, "Division by zero error"},
    {201, "Range check error"},
    {202, "Stack overflow error"},
    {203, "Heap overflow error"},
    {204, "Invalid pointer operation"},
    {205, "Floating point overflow"},
    {206, "Floating point underflow"},
    {207, "Invalid floating point operation"},
    {208, "Overlay-manager not installed"},
    {209, "Overlay file read error"},
    {210, "Not a dBASE data file"},
    {211, "Invalid field type encountered"},
    {212, "Request beyond range"},
    {213, "End of file found unexpectedly"},
    {214, "Database already in use"},
    {215, "No database in use"},
    {216, "Invalid size"},
    {217, "Insufficient memory"},
    {218, "Invalid pointer specified"},
    {219, "Cannot duplicate file handle"},
    {220, "Invalid parameter"},
    {221, "Index file not open"},
    {222, "Corrupted index file"},
    {223, "Index version mismatch"},
    {254, "Varnok internal error"},
};

bool halting = false;

}  // namespace

const char* ErrorTableText(int number) {
  for (const TableEntry& e : kTable)
    if (e.number == number) return e.text;
  return "Undefined error";
}

void SetErrorText(std::string_view text) {
  Shared().ErrorText.assign(text.substr(0, 255));
}

void HaltCheck() {
  if (Shared().HaltOnError && Shared().ErrorCode != 0) ErrorHalt();
}

void Fail(int16_t number, std::string_view text) {
  Shared().ErrorCode = number;
  SetErrorText(text);
  HaltCheck();
}

void FailCode(int16_t number) {
  Shared().ErrorCode = number;
  HaltCheck();
}

std::string HaltReport(int16_t number, std::string_view text) {
  char line[64];
  std::snprintf(line, sizeof line, "Error # %3d (", number);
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
  // write its header) must not replace the report of the first failure.
  if (halting || Shared().ErrorCode == 0) return;
  halting = true;
  const int16_t number = Shared().ErrorCode;
  const std::string report = HaltReport(number, Shared().ErrorText);
  Shared().ErrorText.clear();
  platform::RunExitProcs();  // terminal back before the report is printed
  std::fwrite(report.data(), 1, report.size(), stdout);
  std::fflush(stdout);
  platform::Halt(number);
}

}  // namespace korvelt::base
