// Creating a new, empty dBASE III data file.
#ifndef KORVELT_DB_CREATE_H_
#define KORVELT_DB_CREATE_H_

#include <cstdint>
#include <string_view>

#include "db/workarea.h"

namespace korvelt::db {

// Writes file_name (used as given, first 64 characters; an existing file is
// replaced) as a dBASE III file with `count` fields and no records: the
// header followed by the end byte 0x1A, 32 * (count + 1) + 2 bytes, dated
// today, marked code page 437 (byte 29 = 0x01). Version 0x83 when a field
// is of type M, else 0x03.
//
// The caller's definitions are changed in place: names (cut to 10) and type
// letters upper-cased, Len forced to 1 for L, 8 for D and 10 for M, Dec
// forced to 0 for every type but N. scratch is work space (its contents on
// entry do not matter; it is not opened as a workarea). The file is not
// opened: USE it afterwards.
//
// The file is written whole where nobody sees it (platform/new_file.h),
// locked, forced to disk and only then given the name (at the end of any
// symbolic links): the name holds the old file or the whole new one, never
// a part (a full disk leaves what was there). A file that has the name is
// replaced only when no other program holds it: one that does gives 214
// "File: " + name + " is in use by another program. (CREATEDBF)" and stays.
//
// Errors, each but the last two before anything is written: a type letter
// outside C D L M N: 211 (empty text); a C or N field of length 0: 211
// "Field: NAME (C) has length 0. (CREATEDBF)"; more than 128 fields: 220
// "Too many fields. (CREATEDBF)"; no memory for the record buffer or the
// field list: 217 "Not enough memory for record buffer. (CREATEDBF)" /
// "... field list. (CREATEDBF)"; the file cannot be created, written,
// forced to disk or renamed into place: the error number and "Unable to
// write to " + name + ". (CREATEDBF)"; its close fails: the error number
// and "(" + name + ")". Halt check at the end.
void CREATEDBF(WorkArea& scratch, std::string_view file_name, uint8_t count, FieldDef* fields);

// CREATEDBF for a caller that creates the file because it found none: the
// new file takes the name only while nothing has it. A file another
// program made meanwhile is never replaced: it stays, nothing is written
// and no error is recorded; the caller goes on to USE it (which refuses it
// with 214 while that program holds it).
void CreateDbfIfMissing(WorkArea& scratch, std::string_view file_name, uint8_t count, FieldDef* fields);

}  // namespace korvelt::db

#endif  // KORVELT_DB_CREATE_H_
