// The caller's record buffer and field access.
//
// The caller hands USE a buffer of typed slots; the engine converts between
// it and the file's record on every read and write of a record.
//
//   slot                      size    content
//   deletion flag             1       boolean: 1 marked deleted, 0 present
//   C field of length L       L + 1   length byte, then up to L characters
//   D field                   L + 3   length byte, then the date text in the
//                                     current layout (up to 10 characters)
//   L field                   1       boolean
//   N field with decimals     6       6-byte real (db/field_codec.h)
//   N field without, M field  4       32-bit signed integer, native order
//
// Slots follow one another without gaps. Example: 26 C fields of 480
// characters in all make a 1 + 480 + 26 = 507-byte buffer.
#ifndef KORVELT_DB_RECORD_BUFFER_H_
#define KORVELT_DB_RECORD_BUFFER_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "db/workarea.h"

namespace korvelt::db {

// Blanks the caller's buffer of the current workarea: not deleted, C slots
// full-width blanks, D slots the empty date of the layout, L false, numbers
// 0. The record buffer and the file are not touched.
void ClearRecord();

// Writes the caller's buffer as the current record and reads it back, so
// the buffer shows the stored values. 212 when the file is empty or the
// position is past the end ("Database \"NAME\" is empty. (REPLACE)" /
// "... is beyond EOF. (REPLACE)"); 5 on a workarea opened read-only
// (Access, workarea.h).
void REPLACE();

// Field descriptions of the current workarea; field numbers are 1-based.
// Not in use: 215 "No database in use. (<name>)"; a number outside
// 1..FieldCount: 220 "Invalid field number. (<name>)". On an error they
// return "", ' ', 0 or nullptr.
uint16_t FieldCount();
std::string Field(int field_num);
// First 10 characters, trailing blanks cut, compared with the field names
// ignoring case; 0 when no field has that name (no error).
uint16_t FieldNo(std::string_view name);
char FieldType(int field_num);
uint8_t FieldLen(int field_num);
uint8_t FieldDec(int field_num);
// The field's slot in the caller's buffer.
void* FieldAddress(int field_num);

// Whether the caller's buffer shows the current record marked deleted (its
// first byte); false when the workarea is not in use (no error). Inline:
// BROWSE asks for every row and cell it draws.
inline bool Deleted() {
  const auto* u = static_cast<const uint8_t*>(Db().WorkAreas[base::Shared().CurrentArea - 1].UserBuf);
  return u != nullptr && u[0] != 0;
}

}  // namespace korvelt::db

#endif  // KORVELT_DB_RECORD_BUFFER_H_
