// Moving the current workarea from record to record and asking where it
// stands. With an index open (through IndexHooks) the order is the index
// order; otherwise it is the record-number order of the file. GoTop,
// GoBottom and SKIP pass over hidden records: marked deleted while
// HideDeleted is on, or refused by the workarea's Filter. GO reaches every
// record.
//
// Positions: an empty file has RecNo 0 with Eof and Bof set; past the end
// is RecNo = RecCount + 1 with Eof set and the caller's buffer blanked.
#ifndef KORVELT_DB_NAVIGATE_H_
#define KORVELT_DB_NAVIGATE_H_

#include <cstdint>

namespace korvelt::db {

// Each of these fails with 215 "No database in use. (<name>)" when the
// current workarea is not in use.
void GoTop();
void GoBottom();  // ends past the end when no record is visible
void SKIP(int32_t count);
// Reads record n, visible or not: 0 reads record 1, n > RecCount the last;
// a negative n fails with 212. Clears ErrorCode first.
void GO(int32_t n);
int32_t RecCount();  // 0 when no database is in use
int32_t RecNo();     // clears ErrorCode first; 0 when no database is in use

// The stored flags (from the index when one is in use); not checked for a
// workarea in use.
bool Eof();
bool Bof();

// The current record passes the deleted test and the filter.
bool RecVisible();

}  // namespace korvelt::db

#endif  // KORVELT_DB_NAVIGATE_H_
