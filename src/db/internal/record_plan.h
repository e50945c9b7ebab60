// The speed machinery of the record-to-buffer conversion: a plan worked
// out once per USE (which C fields are copied in whole 16-byte blocks, or
// in byte-shuffled pieces where the CPU has SSSE3), run for every record
// read. What it leaves is converted by the plain rules
// (db/internal/record_convert.h), and the result is theirs byte for byte:
// a test converts the same records both ways and compares.
//
// DbState::ShuffleCopies switches the shuffled pieces off (the portable
// block copies alone).
#ifndef KORVELT_DB_INTERNAL_RECORD_PLAN_H_
#define KORVELT_DB_INTERNAL_RECORD_PLAN_H_

#include <cstdint>

#include "db/workarea.h"

namespace korvelt::db {

// Works out the plan for a caller's buffer of UserBufSize bytes (in the
// workarea: Shuffles, Copies, Lengths, Others). USE calls it. False when
// there is no memory for the plan.
[[nodiscard]] bool PlanBlockCopies(WorkArea& area);

// Whether this CPU has the byte shuffle that ShuffleCopy pieces need (x86
// SSSE3, asked once at run time).
bool CpuShuffles();

// The record read last (RecordImage) into the caller's buffer, after each
// successful read and each write. A workarea without a caller's buffer is
// left alone.
void RecordToBuffer(WorkArea& area);
// The same from a copy of the record's bytes held elsewhere: the sequential
// reads convert straight from the read-ahead block. REQUIRES: kRecordSlack
// readable bytes after the record (the block copies read whole blocks).
void RecordToBuffer(WorkArea& area, const uint8_t* image);

}  // namespace korvelt::db

#endif  // KORVELT_DB_INTERNAL_RECORD_PLAN_H_
