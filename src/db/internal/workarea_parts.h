// The engine's own parts of a workarea: where each field lies in the file
// record and in the caller's buffer, the plan by which the record is copied
// into that buffer, and the records read ahead. A workarea holds them by
// value (db/workarea.h); nothing outside the engine reads or sets them.
#ifndef KORVELT_DB_INTERNAL_WORKAREA_PARTS_H_
#define KORVELT_DB_INTERNAL_WORKAREA_PARTS_H_

#include <cstddef>
#include <cstdint>

#include "platform/owned.h"

namespace korvelt::db {

// Where one field lies in the file record and in the caller's buffer: the
// conversions walk these, built once with the field list.
struct FieldSlot {
  uint16_t offset;  // in the record (the flag is 0)
  uint16_t slot;    // in the caller's buffer (the flag is 0)
  uint8_t len;
  uint8_t dec;
  char type;
  // C fields: the number of whole 16-byte blocks RecordToBuffer may copy
  // (what lands past the slot is overwritten by the C slots after it);
  // 0 = copy exactly. Set by USE.
  uint8_t blocks;
  bool shuffled;  // C fields filled by ShuffleCopy pieces instead
};

// RecBuf is this much longer than RecLen, so a field can be read in whole
// blocks.
inline constexpr size_t kRecordSlack = 32;

// How RecordToBuffer fills the caller's buffer, worked out once by USE
// (PlanBlockCopies, db/internal/record_plan.h): the C fields that may be
// copied in whole 16-byte blocks (what lands past a slot is overwritten by
// the slots after it) become one flat list of block copies and one of
// length bytes, run without a branch per field; every other field is
// converted by its type.

// From where in the record to where in the caller's buffer, in one word:
// one load for both.
struct CopyEnds {
  uint32_t word = 0;
  CopyEnds() = default;
  CopyEnds(size_t from, size_t to) : word(static_cast<uint32_t>(from) | static_cast<uint32_t>(to) << 16) {}
  size_t from() const { return word & 0xFFFF; }
  size_t to() const { return word >> 16; }
};
struct BlockCopy {
  CopyEnds ends;
};
struct LengthByte {
  uint16_t at;  // the C slot's length byte in the caller's buffer
  uint8_t len;
};
// Where the CPU has a byte shuffle (asked at run time), a run of adjacent
// C slots of 16 bytes or more is instead filled in 16-byte pieces, laid
// end to end from its start and the last one ending with the run: piece
// byte j is record byte from + pick[j], or fixed[j] (a length byte) where
// pick[j] is 0x80. A piece without a length byte is a BlockCopy. Aligned,
// so that the shuffle takes pick and fixed straight from memory.
struct alignas(16) ShuffleCopy {
  uint8_t pick[16];
  uint8_t fixed[16];
  CopyEnds ends;
};

// What one block of the out-of-sequence cache holds: records first ..
// first + count - 1; first 0 = nothing.
struct CachedBlock {
  int32_t first = 0;
  int32_t count = 0;
};

// Records read out of sequence (in an index's key order, by GO), kept in
// blocks direct-mapped by block number, so that a walk coming back to a
// block finds it in memory. Set up at the first such read.
struct OutOfSequence {
  platform::OwnedArray<uint8_t> data;       // slots x per_block records, then slack
  platform::OwnedArray<CachedBlock> slots;  // a power of two of them
  int32_t per_block = 0;                    // records per block (a power of two); 0 = not set up
  int shift = 0;                            // per_block = 1 << shift
  bool off = false;                         // no memory for it: every read goes to the file

  // The slot of the block that holds record n (from 1).
  size_t SlotOf(int32_t n) const { return (static_cast<uint32_t>(n - 1) >> shift) & (slots.size() - 1); }
};

// Consecutive records read ahead for sequential navigation, and the cache
// of records read out of sequence. Kept in step with every write that goes
// through the file layer.
struct ReadAhead {
  platform::OwnedArray<uint8_t> data;
  int32_t capacity = 0;  // records
  int32_t first = 0;     // number of the first record held; 0 = empty
  int32_t count = 0;
  int32_t last = 0;  // record read last; 0 = none
  OutOfSequence cache;
};

}  // namespace korvelt::db

#endif  // KORVELT_DB_INTERNAL_WORKAREA_PARTS_H_
