// The record file layer shared by every operation of the engine: opening a
// data file into a workarea, reading one record, writing one record or its
// deletion flag, committing and closing.
//
// These are steps, not operations: each returns its Fault and records
// nothing; the public operation that called it records the outcome once
// (base/fault.h). Faults of this layer carry the text "(" + Name + ")" unless
// said otherwise.
#ifndef KORVELT_DB_INTERNAL_RECORD_FILE_H_
#define KORVELT_DB_INTERNAL_RECORD_FILE_H_

#include <cstdint>
#include <string>

#include "base/fault.h"
#include "db/workarea.h"

namespace korvelt::db {

// Opens area.Path for reading and writing, or for reading only when
// area.ReadOnly is set (Name is the name for the texts), and reads its
// header (dBASE III or II) and field list.
//
// Refusals, each before anything is written: the open error ("Failure to
// open " + Name); not a regular file (210, Name + " is not a regular file.
// (USE)"); the same file open in another workarea under any name (214,
// "File: " + Name + " is already in use. (USE)"); the file locked by
// another program (214, "File: " + Name + " is in use by another program.
// (USE)"); 210/211/217 for the header; more records than a record number
// can reach (212). On a refusal the workarea is reset and the file closed.
//
// RecCount is the number of records the file holds (dbf_format.h). An F
// field is read as N (FieldDef::StoredType keeps its letter). Nothing
// is written: when RecCount differs from the header's count, the commit of
// the first real change writes the true one. RecNo is 1 (0 and both flags
// set for an empty file); the record buffer is not filled. Leftovers of a
// killed PACK of the file are removed (platform/new_file.h), unless it is
// opened read-only.
base::Fault OpenDbf(WorkArea& area);

// Nothing when the workarea may be written; for one opened read-only the
// refusal of operation: 5, Name + " is open read-only. (" + operation +
// ")". Every operation that writes asks it before it changes anything.
base::Fault RefuseWrite(const WorkArea& area, const char* operation);

// Reads record n into RecBuf: 212 ("Invalid record number = n (Name)")
// when n is outside 1..RecCount; 213 on a short read. Clears both flags
// first; RecNo := n once the read was tried.
base::Fault ReadRecord(WorkArea& area, int32_t n);

// Where the bytes of the record ReadRecord read last are: its place in the
// read-ahead block when it came from there, else RecBuf. Valid until the
// next read or write.
inline const uint8_t* RecordImage(const WorkArea& area) { return area.Image; }

// Record n's bytes in the read-ahead block, or nullptr when the block does
// not hold it.
inline const uint8_t* AheadImage(const WorkArea& area, int32_t n) {
  const ReadAhead& ra = area.Ahead;
  if (ra.first <= 0 || n < ra.first || n - ra.first >= ra.count) return nullptr;
  return ra.data.get() + static_cast<size_t>(n - ra.first) * area.RecLen;
}

// What ReadRecord(area, n) does when the block holds record n, for a step
// that has looked at it already (image = AheadImage(area, n)): both flags
// cleared, record n the one read last. The disk spinner is the caller's.
inline void TakeFromAhead(WorkArea& area, int32_t n, const uint8_t* image) {
  area.EofFlag = false;
  area.BofFlag = false;
  area.Ahead.last = n;
  area.Image = image;
  area.RecNo = n;
}

// RecBuf, made to hold the record read last (copied from the read-ahead
// block when it is there), for a step that changes it.
uint8_t* CurrentRecord(WorkArea& area);

// Writes RecBuf as record n. n > RecCount appends: the record becomes
// number RecCount + 1, RecCount and RecNo follow and State becomes 3
// (CommitDbf follows when CommitWrites is on). A failed append leaves
// RecCount and RecNo as they were (State 3 stays, so the end byte is
// written again after the last good record). Otherwise State becomes 2
// unless it is 3, and a successful write is flushed when CommitWrites is on.
base::Fault WriteRecord(WorkArea& area, int64_t n);

// As WriteRecord, but writes only the deletion flag (RecBuf[0]).
base::Fault WriteDeleteFlag(WorkArea& area, int64_t n);

// Brings the file up to date: when anything was written since the last
// commit, today's date and the record count go into the header, the end
// byte 0x1A after the last record (when records were appended), and the
// file is forced to disk (fsync) whatever CommitWrites says, so a record
// committed survives a killed program and a power cut. State becomes 1.
// A workarea without an open file is left alone. (The operation CommitDbf()
// is this step on the current workarea, db/workarea.h.)
base::Fault CommitDbf(WorkArea& area);

// As CommitDbf for the header and end byte (without forcing to disk), then
// closes the file (its lock goes with it) and frees RecBuf, the field list
// and the read-ahead. The handle and the memory are given up even when a
// write failed. Does not touch InUse.
base::Fault CloseDbf(WorkArea& area);

// The per-write flush: only when CommitWrites is on, forces the file to
// disk. Failure: 219, "Unable to close duplicate file handle for buffer
// flushing".
base::Fault FlushHandle(int file);

// Advances the disk spinner and shows its character at its screen place
// (the cursor does not move).
void DiskActivityTick();

// Drops the read-ahead (after the file was changed behind the file layer).
void ForgetReadAhead(WorkArea& area);

// The read-ahead block holds as many whole records as fit in this many
// bytes: a block that stays in the second-level cache while its records
// are converted.
inline constexpr size_t kReadAheadBytes = 128 * 1024;

// Records read out of sequence are kept in up to this many bytes per
// workarea: a file that fits is read once in blocks of about
// kOutOfSequenceBlock bytes; a larger one keeps single records, so a miss
// costs what a read of the one record costs. Only while the read-ahead is
// set up.
inline constexpr size_t kOutOfSequenceBytes = 4 * 1024 * 1024;
inline constexpr size_t kOutOfSequenceBlock = 4096;

}  // namespace korvelt::db

#endif  // KORVELT_DB_INTERNAL_RECORD_FILE_H_
