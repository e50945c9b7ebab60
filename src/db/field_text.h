// One field of the current record as the file holds it, and a change of
// that field alone: a table of any file shows and edits its fields so, and
// no value passes through the caller's buffer (a 32-bit integer, a 6-byte
// real, a date layout) on its way. Every record as the file holds it, for
// a program that exports the stored text. And the code page the file's
// text is in.
//
// A field's text by type, as ReplaceField takes and stores it:
//   C  any bytes (in the file's code page), at most the width, padded with
//      blanks
//   N  blanks, or a number [-]digits[.digits] with at most the field's
//      decimals; stored as dBASE writes it: no leading zeros, exactly the
//      field's decimals (zeros added), right-aligned; refused when that is
//      wider than the field
//   D  blanks, or YYYYMMDD of a date of the calendar
//   L  one of T F Y N ? or a blank (a letter in either case), stored upper
//      case
//   M  not changed here (a block number of the memo file)
#ifndef KORVELT_DB_FIELD_TEXT_H_
#define KORVELT_DB_FIELD_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/code_page.h"

namespace korvelt::db {

// The bytes of field n of the current record exactly as in the file
// (FieldLen of them); blanks when there is no current record (an empty
// file, the position past the end). Errors as FieldLen's: 215, 220 with
// the tag " (FieldText)"; then "".
std::string FieldText(int field_num);
// The same bytes without a copy, valid until the workarea reads or writes
// a record again: what a table draws from. Errors tagged " (FieldBytes)".
std::string_view FieldBytes(int field_num);

// What ReplaceField made of a text.
enum class FieldFit : uint8_t {
  kStored,         // the field holds it now (nothing written when it did already)
  kTooLong,        // C: more bytes than the width
  kNotNumber,      // N
  kNumberTooWide,  // N: more decimals than the field's, or wider than the field
  kNotDate,        // D
  kNotLogical,     // L
  kMemo,           // M
  kFailed,         // an error of the engine, recorded (215, 220, 212, a write)
};
// A line that says why a text was refused ("" for kStored and kFailed).
std::string FieldFitText(FieldFit fit);

// Sets field n of the current record from text (the rules above) and
// writes the record: its other bytes exactly as read from the file, so that
// an edit changes only this field's bytes (and, on the commit, the
// header). The caller's buffer is then refreshed from the record, and an
// open index told as REPLACE tells it (ReplaceKeys, SaveKeys: the key
// makers read the caller's buffer). A refused text writes nothing, and so
// does one that gives the bytes the field holds. Not committed: CommitDbf
// follows, as after REPLACE. 212 on an empty file or past the end
// ("Database \"NAME\" is empty. (ReplaceField)" / "... is beyond EOF.
// (ReplaceField)"), 215, 220, 5 on a workarea opened read-only (Access,
// workarea.h); a failed write leaves the record as the file holds it.
FieldFit ReplaceField(int field_num, std::string_view text);

// Every record of the current workarea in file order, each exactly as the
// file holds it (RecLen bytes, the deletion flag first; DbfLayout places
// the fields), handed to each(n, bytes) until it returns false: no
// record passes through the caller's buffer, and no index or filter is
// asked. The bytes are valid during the call, which must not move or
// change the workarea. Afterwards the workarea stands as before (position,
// flags, the record read last, the caller's buffer untouched).
//
// Returns the number of the record whose read failed, its error recorded
// ("(" + Name + ")" with the read's number, 213 for a short read); 0 when
// none failed (ErrorCode 0). Not in use: 215 "No database in use.
// (ScanRecords)", and 0.
using RecordVisit = bool (*)(void* context, int32_t n, const uint8_t* record);
int32_t ScanRecords(RecordVisit visit, void* context);
template <typename Each>
int32_t ScanRecords(Each each) {
  return ScanRecords([](void* c, int32_t n, const uint8_t* r) -> bool { return (*static_cast<Each*>(c))(n, r); },
                     &each);
}

// Where FileCodePage found the code page: the NAME.cpg that named it, or
// the header's byte 29; neither when the file states none (or one this
// system does not know) and it is read as 437.
struct CodePageOrigin {
  std::string cpg;      // the .cpg file's path; "" when it did not name it
  bool header = false;  // byte 29 named it
  // A .cpg beside the file that names no code page known here: its path
  // (the page then comes from the header, or is 437).
  std::string unknown_cpg;
};

// The code page of the current workarea's text: the one NAME.cpg beside
// the data file names (found in any case of its letters), else the one the
// header's byte 29 names (dBASE III), else code page 437. 437 when no
// database is in use (no error). *origin, when given, says which it was.
platform::CodePage FileCodePage(CodePageOrigin* origin = nullptr);

}  // namespace korvelt::db

#endif  // KORVELT_DB_FIELD_TEXT_H_
