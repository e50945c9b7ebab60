// The error state shared by the database engine, the index engine, form
// input and the table view, the table of error texts, and the halt.
//
// A failing operation records the number (and usually a text naming the
// operation) and then, while HaltOnError is on, ends the program through
// ErrorHalt; otherwise it returns with the state set. Numbers: DOS 1..17,
// run-time I/O 100..162, run-time 200..209, the toolkit's own 210..223, 254.
#ifndef KORVELT_BASE_ERROR_H_
#define KORVELT_BASE_ERROR_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error_numbers.h"

namespace korvelt::base {

// The toolkit's numbers, named where every number is (platform/
// error_numbers.h), for the units above the platform.
using platform::kErrDupHandle;
using platform::kErrFieldType;
using platform::kErrIndexCorrupt;
using platform::kErrIndexNotOpen;
using platform::kErrIndexVersion;
using platform::kErrInternal;
using platform::kErrInUse;
using platform::kErrInvalidSize;
using platform::kErrMemory;
using platform::kErrNoDatabase;
using platform::kErrNotDbase;
using platform::kErrParameter;
using platform::kErrPointer;
using platform::kErrRange;
using platform::kErrUnexpectedEof;

// The table text of an error number; "Undefined error" for any number not
// in the table.
const char* ErrorTableText(int number);

// Records number and text (cut to 255 characters), then the halt check.
void Fail(int16_t number, std::string_view text);
// Records only the number, then the halt check.
void FailCode(int16_t number);
// The halt check: ErrorHalt when HaltOnError is on and ErrorCode is not 0.
void HaltCheck();
// Records number and text and ends the program whatever HaltOnError says.
// Returns only while the program is ending already.
void FailAndHalt(int16_t number, std::string_view text);

// Sets ErrorText, cut to 255 characters.
void SetErrorText(std::string_view text);

// Does nothing when ErrorCode is 0, or while the program is already ending
// (a failure inside the exit chain of a halt: the first report stands).
// Otherwise ends the program through platform::Halt: the exit chain runs
// (the terminal is given back and every workarea is closed), then standard
// output gets the bell and a line end, "Program halted.", "Error # " + the
// number right-aligned in 3 + " (" + table text + ")", and ErrorText, each
// on its own line; the exit code is ErrorCode. ErrorText is emptied.
void ErrorHalt();

// The four report lines, without the line ends' output (for the halt and
// for tests): "\a\nProgram halted.\nError # 212 (Request beyond range)\n...\n"
std::string HaltReport(int16_t number, std::string_view text);

}  // namespace korvelt::base

#endif  // KORVELT_BASE_ERROR_H_
