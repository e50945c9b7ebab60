// The plain rules of the caller's buffer (db/record_buffer.h), field by
// field: the file's record into the buffer, the buffer into the record, a
// blank buffer.
//
// PlainRecordToBuffer is the reference for the record-to-buffer direction:
// the engine reads through RecordToBuffer (db/internal/record_plan.h), which
// must fill the buffer byte for byte as this does, however it copies.
#ifndef KORVELT_DB_INTERNAL_RECORD_CONVERT_H_
#define KORVELT_DB_INTERNAL_RECORD_CONVERT_H_

#include <cstddef>
#include <cstdint>

#include "db/workarea.h"

namespace korvelt::db {

// The record's bytes at image (RecLen of them, as in the file) into
// buffer, laid out for the workarea's fields as the caller's buffer is: the
// deletion flag, then every field by its type. C fields are copied
// unchanged with their length byte; D, L, N and M are converted. Writes
// only the bytes the slots' contents take (a D slot's bytes past its text
// stay).
void PlainRecordToBuffer(const WorkArea& area, const uint8_t* image, uint8_t* buffer);

// The same for the fields numbered (0-based) in fields[0 .. count - 1]
// alone, without the flag: the fields the plan leaves to the plain rules.
void FieldsToBuffer(const WorkArea& area, const uint8_t* image, uint8_t* buffer, const uint16_t* fields, size_t count);

// Caller's buffer -> RecBuf (before each write of a whole record). A length
// byte larger than its slot allows is taken as the slot's capacity. The
// record's bytes past its fields stay as read.
void BufferToRecord(WorkArea& area);

// Blanks the caller's buffer of a workarea (in use or not): not deleted, C
// slots full-width blanks, D slots the empty date of the layout, L false,
// numbers 0.
void ClearBuffer(WorkArea& area);

}  // namespace korvelt::db

#endif  // KORVELT_DB_INTERNAL_RECORD_CONVERT_H_
