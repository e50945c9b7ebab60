// korvelt_table without the full screen, for scripts: the records of the
// current workarea as CSV (--csv), and what its header says (--info).
//
// The CSV (RFC 4180): a header row of the field names, then one row per
// record in file order, each line ended by CR LF; a value is quoted when it
// holds a comma, a double quote, CR or LF (its quotes doubled), and so is
// the empty value of a row of one column, which would read back as no row.
// Values, by the field's type:
//   C  the text without its trailing blanks (and NULs), in UTF-8 from the
//      file's code page; a byte that stands for no character, and bytes of
//      a UTF-8 file that are no UTF-8 (a character cut at the field's end),
//      become U+FFFD, one for each longest start of a character
//   N  the number as stored, without its blanks (F fields alike)
//   D  the date as stored (YYYYMMDD), without its blanks
//   L  T for T t Y y, F for F f N n, empty for anything else ("?", blank)
//   M  the memo block number as stored, without its blanks (the memo file
//      is never read)
// Records marked deleted are left out, or (deleted) kept with a first
// column _DELETED holding T for them and F for the others (a dBASE field
// name begins with a letter, so no field has that name).
#ifndef KORVELT_DEMO_TABLE_EXPORT_H_
#define KORVELT_DEMO_TABLE_EXPORT_H_

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/code_page.h"

namespace korvelt::table {

// Text of a file's code page as UTF-8.
class TextDecoder {
 public:
  explicit TextDecoder(platform::CodePage page);
  // Appends bytes as UTF-8 to *out (rules above).
  void Append(std::string_view bytes, std::string* out) const;

 private:
  platform::CodePage page_;
  // One-byte code pages: each byte's UTF-8, and its length.
  char utf8_[256][3] = {};
  uint8_t len_[256] = {};
};

// Appends value (UTF-8) to *out as one CSV field; alone: it is the only
// field of its row.
void AppendCsvField(std::string_view value, bool alone, std::string* out);

// Appends the CSV field of a field of type `type` (as the engine reads it:
// F is N) that holds `stored` (rules above).
void AppendCsvValue(char type, std::string_view stored, const TextDecoder& text, bool alone, std::string* out);

// Writes the current workarea (REQUIRES: in use, HaltOnError off) as CSV
// to out, its text read in `page`. "" when every record was written, else
// the line that says why not (an engine error reading a record, a failed
// write).
std::string WriteCsv(std::FILE* out, platform::CodePage page, bool deleted);

// What the header of the current workarea's file says, one item a line:
// the file (as shown), the version byte, the code page in use and where it
// came from (given: the one -e named), the last update, the records present
// and the header's count (saying when they differ), the header and record
// lengths, and a line per field: number, name, type letter as the file
// holds it, width, decimals. REQUIRES: in use.
std::string InfoText(std::string_view shown_name, std::optional<platform::CodePage> given);

}  // namespace korvelt::table

#endif  // KORVELT_DEMO_TABLE_EXPORT_H_
