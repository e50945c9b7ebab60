// The procedures the engine offers the index engine through DbfHooks.
#ifndef KORVELT_DB_INTERNAL_DB_HOOKS_H_
#define KORVELT_DB_INTERNAL_DB_HOOKS_H_

#include <cstdint>

#include "base/base.h"

namespace korvelt::db {

// Record-number order, never asking the index: clears both flags; reads
// RecNo + 1 when there is one, else sets Eof and leaves the position alone.
// Not in use: ErrorCode 215 (no text, no halt check).
void NextPhysical();
// Eof flag of the current workarea, never asking the index.
bool RawEof();
// Reads record 1 (no visibility test). Not in use: 215 (no text, no halt
// check).
void TopPhysical();
// Clears ErrorCode. n > RecCount: past the end; 1..RecCount: reads it;
// n < 1: 212. Not in use: 215. No texts; halt check after an error.
void GoPhysical(int32_t& n);

// Fills the ten slots.
void FillDbfHooks(base::DbfHookTable& table);

}  // namespace korvelt::db

#endif  // KORVELT_DB_INTERNAL_DB_HOOKS_H_
