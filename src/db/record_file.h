// The record file layer shared by every operation of the engine: opening a
// data file into a workarea, reading one record, writing one record or its
// deletion flag, committing and closing.
//
// Errors of this layer carry the text "(" + Name + ")" unless said
// otherwise. Each records the error and then applies the halt check.
#ifndef KORVELT_DB_RECORD_FILE_H_
#define KORVELT_DB_RECORD_FILE_H_

#include <cstdint>

#include "db/workarea.h"

namespace korvelt::db {

// Opens area.Path for reading and writing and reads its header (dBASE III
// or II) and field list. Failures: the open error ("Failure to open " +
// Name), 210/211/217 for the header (the file is closed again). On success
// RecNo is 1 (0 and both flags set for an empty file); the record buffer is
// not filled. Returns true on success.
bool OpenDbf(WorkArea& area);

// Reads record n into RecBuf: 212 ("Invalid record number = n (Name)") when
// n is outside 1..RecCount; 213 on a short read. Clears the error state and
// both flags first; RecNo := n once the read was tried.
void ReadRecord(WorkArea& area, int32_t n);

// Where the bytes of the record ReadRecord read last can be read without a
// copy: its place in the read-ahead block when it came from there, else
// RecBuf. Valid until the next read or write. The bytes equal RecBuf's.
const uint8_t* RecordImage(WorkArea& area);

// Writes RecBuf as record n. n > RecCount appends: the record becomes
// number RecCount + 1, RecCount and RecNo follow and State becomes 3
// (CommitDbf follows when CommitWrites is on). Otherwise State becomes 2
// unless it is 3, and a successful write is flushed when CommitWrites is on.
void WriteRecord(WorkArea& area, int64_t n);

// As WriteRecord, but writes only the deletion flag (RecBuf[0]).
void WriteDeleteFlag(WorkArea& area, int64_t n);

// Brings the file up to date: when anything was written since the last
// commit, today's date and the record count go into the header, the end
// byte 0x1A after the last record (when records were appended), and the
// file is forced to disk (fsync) whatever CommitWrites says, so a record
// committed survives a killed program and a power cut. State becomes 1.
// A workarea without an open file is left alone.
void CommitDbf(WorkArea& area);
// CommitDbf on the current workarea.
void CommitDbf();

// As CommitDbf for the header and end byte (without forcing to disk), then
// closes the file and frees RecBuf, the field list and the read-ahead. The
// handle and the memory are given up even when a write failed (the error
// stays recorded). Does not touch InUse.
void CloseDbf(WorkArea& area);

// The per-write flush: only when CommitWrites is on, forces the file to
// disk. Failure: 219, "Unable to close duplicate file handle for buffer
// flushing".
void FlushHandle(int file);

// Advances the disk spinner and shows its character at its screen place
// (the cursor does not move).
void DiskActivityTick();

// Frees what a workarea owns and closes its handle without writing; the
// workarea is then as at start-up. For start-up and failed opens.
void ReleaseWorkArea(WorkArea& area);

// Drops the read-ahead (after the file was changed behind the file layer).
void ForgetReadAhead(WorkArea& area);

}  // namespace korvelt::db

#endif  // KORVELT_DB_RECORD_FILE_H_
