// The bytes of a dBASE data file, written down once.
//
// dBASE III header, 32 bytes:
//
//   off size  meaning
//    0   1    version: 0x03; 0x83 (dBASE III), 0x8B (dBASE IV) or 0xF5
//             (FoxPro 2) with memo fields; 0x02 selects the dBASE II
//             layout below. Other versions lay their fields out otherwise
//             (dBASE 7's 48-byte descriptors, Visual FoxPro's binary
//             fields) and are refused.
//    1   1    year of last update - 1900 (kept to 8 bits)
//    2   1    month of last update
//    3   1    day of last update
//    4   4    record count, little-endian, held as signed 32-bit
//    8   2    header length = offset of record 1
//   10   2    record length, deletion flag included
//   12  17    left as read; zeros when created
//   29   1    code page of the text (0 = not stated); 0x01, code page 437,
//             when created
//   30   2    left as read; zeros when created
//
// Field descriptors from offset 32, 32 bytes each:
//
//    0  11    name, upper-case ASCII, ended by the first 0x00
//   11   1    type letter C D L M N, or F (a number, read as N)
//   12   4    data address: ignored, written as zeros
//   16   1    length (width in the record)
//   17   1    decimals (N only; 0 for the other types)
//   18  14    zeros
//
// then 0x0D where the next descriptor would begin. A created header is
// 32 * (n + 1) + 1 bytes long, so the 0x0D is its last byte. Files are
// read with up to 255 descriptors (dBASE IV's limit; the field count is a
// byte); CREATEDBF makes at most 128.
//
// dBASE II header (version 0x02), read and updated, never created; the
// records start at offset 521 whatever the field count:
//
//    0   1    version 2
//    1   2    record count (16-bit, widened with sign)
//    3   1    month     4  1  day     5  1  year - 1900
//    6   2    record length, deletion flag included
//    8  16n   descriptors: name 0..10, type 11, length 12,
//             data address 13..14 (ignored), decimals 15
//  8+16n 1    0x0D
//
// Records: record n at header length + (n - 1) * record length; byte 0 is
// the deletion flag ('*' deleted, anything else present), the fields follow
// without gaps in descriptor order. After the last record: one byte 0x1A.
//
// The count in the header is not trusted: a file holds the records that lie
// wholly in it. A count past them is cut to them. Whole records past the
// count are records a writer appended without updating the header, and
// count too, unless the byte right after the counted records is the end
// byte 0x1A: then what follows is not data.
//
// Field text in the record:
//   C  characters, left-aligned, blank-padded
//   D  YYYYMMDD, eight blanks when empty
//   L  T t Y y are true; written as T or F
//   N  number right-aligned with the field's decimals (F the same)
//   M  memo block number, right-aligned (the memo file is never touched)
#ifndef KORVELT_DB_DBF_FORMAT_H_
#define KORVELT_DB_DBF_FORMAT_H_

#include <cstddef>
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/bytes.h"
#include "platform/clock.h"

namespace korvelt::db {

inline constexpr uint8_t kVersionDbase2 = 0x02;
inline constexpr uint8_t kVersionDbase3 = 0x03;
inline constexpr uint8_t kVersionDbase3Memo = 0x83;
inline constexpr uint8_t kVersionDbase4Memo = 0x8B;
inline constexpr uint8_t kVersionFoxProMemo = 0xF5;

inline constexpr size_t kHeaderPrefix = 32;  // bytes kept and rewritten
inline constexpr size_t kMaxFields = 128;    // CREATEDBF
// USE: as many as a 16-bit header length can describe, 32 * (n + 1) + 1.
inline constexpr size_t kMaxFieldsRead = 2046;
inline constexpr size_t kMaxHeaderCreated = 32 + kMaxFields * 32 + 1;   // 4,129
inline constexpr size_t kMaxHeaderRead = 32 + kMaxFieldsRead * 32 + 1;  // 65,505
inline constexpr size_t kDescriptorSize = 32;
inline constexpr size_t kDbase2HeaderLen = 521;
inline constexpr size_t kDbase2DescriptorSize = 16;
inline constexpr size_t kDbase2FirstDescriptor = 8;

inline constexpr size_t kCodePageAt = 29;
inline constexpr uint8_t kCodePage437Mark = 0x01;

inline constexpr uint8_t kTerminator = 0x0D;
inline constexpr uint8_t kEndOfFile = 0x1A;
inline constexpr uint8_t kDeletedFlag = '*';
inline constexpr uint8_t kPresentFlag = ' ';

inline constexpr size_t kFieldNameMax = 10;

// The most records a file can hold here: RecCount + 1 (the position past
// the end) must fit the signed 32-bit record number, and dBASE II widens
// its 16-bit count with sign.
inline constexpr int32_t kMaxRecordsDbase3 = INT32_MAX - 1;
inline constexpr int32_t kMaxRecordsDbase2 = 32767;

// What the fixed part of a header says, before the descriptors are walked.
struct HeaderSummary {
  bool dbase2 = false;
  bool has_memo = false;
  uint32_t claimed_count = 0;  // the record count the header gives
  uint16_t header_len = 0;
  uint16_t rec_len = 0;
  size_t first_descriptor = 0;
  size_t descriptor_size = 0;
  size_t name_at = 0, type_at = 0, len_at = 0, dec_at = 0;  // in a descriptor
  std::string last_update;                                  // "MM/DD/YY"
};

// One descriptor as found in the file (name cut to 10 characters).
struct RawField {
  std::string name;
  char type = 0;
  uint8_t len = 0;
  uint8_t dec = 0;
};

enum class HeaderCheck {
  kOk,
  kNotDbase,   // 210, " is not a dBASE file" (dBASE III branch)
  kNotDbase2,  // 210, " is not a dBASE database." (dBASE II branch)
};

// Reads the fixed part of a header from the first `got` bytes of a file of
// file_size bytes (got is at most kMaxHeaderRead: a longer header is not
// read whole). Refuses (kNotDbase / kNotDbase2) a version other than 2,
// 3, 0x83, 0x8B and 0xF5, and a file shorter than its header length. The
// count is taken as it stands (unsigned); CountRecords says what it is
// worth.
HeaderCheck SummarizeHeader(const uint8_t* bytes, size_t got, uint64_t file_size, HeaderSummary* out);

// Walks the descriptors. REQUIRES: SummarizeHeader returned kOk for the same
// bytes. Counts the descriptors before the 0x0D and returns "" when they fit
// the file; otherwise why they do not, for the 210 report: no 0x0D among
// the first min(got, header room) bytes, more than kMaxFieldsRead
// descriptors, a descriptor of length 0 or a D field shorter than 8, a
// header length that ends before the 0x0D, or a
// record length other than 1 + the sum of the field lengths. A record
// length that does not fit its fields is never trusted: it would place
// every write of the file at the wrong offset. On a type letter outside
// C D L M N F: *bad_type gets the field's index and the function returns
// "" with *count the fields before it (the caller reports 211).
std::string CheckFields(const uint8_t* bytes, size_t got, const HeaderSummary& h, size_t* count, long* bad_type);

// The i-th descriptor (0-based). REQUIRES: i < the count from CheckFields.
RawField DescriptorAt(const uint8_t* bytes, const HeaderSummary& h, size_t i);

// The types a file is created with.
inline bool ValidFieldType(char t) { return t == 'C' || t == 'D' || t == 'L' || t == 'M' || t == 'N'; }
// The types a file is read with: those, and F, a number written as N is
// (dBASE IV, FoxPro and GIS programs write it), which the engine takes for N.
inline bool ReadableFieldType(char t) { return ValidFieldType(t) || t == 'F'; }

// Records lying wholly in a file of file_size bytes.
inline uint64_t WholeRecords(uint64_t file_size, uint16_t header_len, uint16_t rec_len) {
  return file_size > header_len && rec_len > 0 ? (file_size - header_len) / rec_len : 0;
}

// The record count of a file (the rule above). end_mark_after_claimed: the
// byte right after the claimed records is 0x1A (only asked for when the
// file holds more whole records than claimed).
inline uint64_t CountRecords(uint32_t claimed, uint64_t whole, bool end_mark_after_claimed) {
  if (claimed >= whole) return whole;
  return end_mark_after_claimed ? claimed : whole;
}

// Writes the fixed part of a new dBASE III header into a zeroed image:
// version (0x83 with a memo field, else 0x03), header length 32 * (n + 1)
// + 1, record length, the code page mark of code page 437 (the text this
// system writes), and the terminator 0x0D after the n descriptors.
// Date and count stay zero (StampHeader fills them).
void PutNewHeader(uint8_t* image, bool has_memo, size_t field_count, uint16_t rec_len);
// Writes descriptor i (0-based) of a dBASE III header: name (at most 10
// characters, the rest 0x00), type, length, decimals; the rest zeros.
void PutDescriptor(uint8_t* image, size_t i, const RawField& field);

// "MM/DD/YY" from month, day and a year byte (years since 1900, taken
// modulo 100).
std::string LastUpdateText(uint8_t month, uint8_t day, uint8_t year_byte);

// Writes date and record count into a kept 32-byte header prefix, in the
// layout of its version (dBASE II: the low 16 bits of the count).
void StampHeader(uint8_t* header32, bool dbase2, platform::Date today, int32_t rec_count);

}  // namespace korvelt::db

#endif  // KORVELT_DB_DBF_FORMAT_H_
