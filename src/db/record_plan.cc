#include "db/internal/record_plan.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#endif

#include "db/dbf_format.h"
#include "db/internal/record_convert.h"

namespace korvelt::db {

namespace {

constexpr size_t kBlock = 16;
constexpr size_t kPiece = 16;  // bytes of a ShuffleCopy
constexpr uint8_t kNoPick = 0x80;

// The ShuffleCopy pieces run on x86's SSSE3, compiled for it alone and
// planned only when CpuShuffles says the CPU has it. Elsewhere the plan has
// no pieces.
#if defined(__x86_64__) || defined(__i386__)
[[gnu::target("ssse3"), gnu::always_inline]] inline void RunPiece(uint8_t* u, const uint8_t* image,
                                                                  const ShuffleCopy& c) {
  const CopyEnds ends = c.ends;
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(image + ends.from()));
  const __m128i placed = _mm_shuffle_epi8(bytes, _mm_load_si128(reinterpret_cast<const __m128i*>(c.pick)));
  const __m128i piece = _mm_or_si128(placed, _mm_load_si128(reinterpret_cast<const __m128i*>(c.fixed)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(u + ends.to()), piece);
}

[[gnu::target("ssse3")]] void RunShuffles(uint8_t* u, const uint8_t* image, const ShuffleCopy* c,
                                          const ShuffleCopy* end) {
  // Two pieces a turn, for the same reason as the block copies below.
  for (; end - c >= 2; c += 2) {
    RunPiece(u, image, c[0]);
    RunPiece(u, image, c[1]);
  }
  if (c != end) RunPiece(u, image, *c);
}
#else
void RunShuffles(uint8_t*, const uint8_t*, const ShuffleCopy*, const ShuffleCopy*) {}
#endif

// The piece of the caller's buffer at `to` (kPiece bytes), inside the run
// of C slots of fields first..last. *plain: it is the 16 record bytes from
// `from` as they stand (no length byte in it), a block copy.
ShuffleCopy PieceAt(const WorkArea& a, int first, int last, size_t to, bool* plain) {
  ShuffleCopy c{};
  // Each byte of the piece: the record byte it shows, or -1 for a length
  // byte (its value in fixed). The record bytes of a run lie side by side,
  // so those of one piece span at most kPiece bytes.
  int source[kPiece];
  for (int& from : source) from = -1;
  int lowest = -1;
  for (int i = first; i <= last; ++i) {
    const FieldSlot& f = a.Slots[i];
    if (size_t{f.slot} + f.len < to) continue;  // before the piece
    if (f.slot >= to + kPiece) break;           // after it
    for (size_t j = 0; j < kPiece; ++j) {
      const size_t at = to + j;
      if (at == f.slot) {
        source[j] = -1;
        c.fixed[j] = f.len;
      } else if (at > f.slot && at <= size_t{f.slot} + f.len) {
        source[j] = f.offset + static_cast<int>(at - f.slot - 1);
        if (lowest < 0 || source[j] < lowest) lowest = source[j];
      }
    }
  }
  const size_t from = lowest < 0 ? a.Slots[first].offset : static_cast<size_t>(lowest);
  c.ends = CopyEnds(from, to);
  *plain = true;
  for (size_t j = 0; j < kPiece; ++j) {
    c.pick[j] = source[j] < 0 ? kNoPick : static_cast<uint8_t>(source[j] - static_cast<int>(from));
    if (c.pick[j] != j) *plain = false;
  }
  return c;
}

// The end (exclusive) of the run of C slots of fields first..last in the
// caller's buffer.
size_t RunEnd(const WorkArea& a, int last) { return size_t{a.Slots[last].slot} + a.Slots[last].len + 1; }

// Calls piece(to) for each piece of the run of C slots from begin to end:
// whole pieces from the start, the last one ending with the run.
template <typename Piece>
void ForEachPiece(size_t begin, size_t end, Piece piece) {
  for (size_t to = begin; to < end; to += kPiece) piece(to + kPiece <= end ? to : end - kPiece);
}

// The plan, with the shuffle for runs of C slots or without it.
bool Plan(WorkArea& a, bool shuffle) {
  // Which runs of adjacent C slots go to the shuffle: those of a piece or
  // more. Their pieces without a length byte are block copies.
  size_t pieces = 0, plain_pieces = 0;
  for (int first = 0; first < a.FieldCount;) {
    int last = first;
    if (a.Slots[first].type == 'C')
      while (last + 1 < a.FieldCount && a.Slots[last + 1].type == 'C') ++last;
    const size_t begin = a.Slots[first].slot;
    const bool shuffled = shuffle && a.Slots[first].type == 'C' && RunEnd(a, last) - begin >= kPiece;
    for (int i = first; i <= last; ++i) a.Slots[i].shuffled = shuffled;
    if (shuffled) {
      ForEachPiece(begin, RunEnd(a, last), [&](size_t to) {
        bool plain = false;
        PieceAt(a, first, last, to, &plain);
        ++(plain ? plain_pieces : pieces);
      });
    }
    first = last + 1;
  }
  // The other C fields: block copies where the run they are in takes the
  // overrun. limit: where the run of C slots that follows a field ends.
  size_t limit = a.UserBufSize;
  size_t copies = plain_pieces, planned = 0, shuffled = 0;
  for (int i = a.FieldCount - 1; i >= 0; --i) {
    FieldSlot& f = a.Slots[i];
    f.blocks = 0;
    if (f.shuffled) {
      ++shuffled;
      continue;
    }
    if (f.type != 'C') {
      limit = f.slot;
      continue;
    }
    const size_t blocks = (f.len + kBlock - 1) / kBlock;
    if (f.slot + 1 + blocks * kBlock <= limit) {
      f.blocks = static_cast<uint8_t>(blocks);
      copies += blocks;
      ++planned;
    }
  }
  if (!a.Copies.Allocate(copies) || !a.Lengths.Allocate(planned) ||
      !a.Others.Allocate(a.FieldCount - planned - shuffled) || !a.Shuffles.Allocate(pieces))
    return false;
  if (pieces > 0 && reinterpret_cast<uintptr_t>(a.Shuffles.get()) % alignof(ShuffleCopy) != 0)
    return Plan(a, false);  // the allocator gave less than the pieces' alignment
  size_t c = 0, l = 0, o = 0, p = 0;
  for (int first = 0; first < a.FieldCount;) {
    if (!a.Slots[first].shuffled) {
      ++first;
      continue;
    }
    int last = first;
    while (last + 1 < a.FieldCount && a.Slots[last + 1].shuffled) ++last;
    ForEachPiece(a.Slots[first].slot, RunEnd(a, last), [&](size_t to) {
      bool plain = false;
      const ShuffleCopy piece = PieceAt(a, first, last, to, &plain);
      if (plain)
        a.Copies[c++] = BlockCopy{piece.ends};
      else
        a.Shuffles[p++] = piece;
    });
    first = last + 1;
  }
  for (int i = 0; i < a.FieldCount; ++i) {
    const FieldSlot& f = a.Slots[i];
    if (f.shuffled) continue;
    if (f.blocks == 0) {
      a.Others[o++] = static_cast<uint16_t>(i);
      continue;
    }
    for (size_t k = 0; k < f.blocks; ++k)
      a.Copies[c++] = BlockCopy{CopyEnds(f.offset + k * kBlock, f.slot + 1 + k * kBlock)};
    a.Lengths[l++] = LengthByte{f.slot, f.len};
  }
  return true;
}

}  // namespace

bool CpuShuffles() {
#if defined(__x86_64__) || defined(__i386__)
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
#else
  return false;
#endif
}

bool PlanBlockCopies(WorkArea& a) {
  if (!a.Slots) return true;
  return Plan(a, Db().ShuffleCopies && CpuShuffles());
}

void RecordToBuffer(WorkArea& a) { RecordToBuffer(a, a.Image); }

void RecordToBuffer(WorkArea& a, const uint8_t* image) {
  if (!a.UserBuf || !image || !a.Slots) return;
  auto* u = static_cast<uint8_t*>(a.UserBuf);
  u[0] = image[0] == kDeletedFlag ? 1 : 0;
  // Pieces of a shuffled run, shuffled or copied, write only that run, and
  // nothing else writes it.
  if (a.Shuffles.size() != 0) RunShuffles(u, image, a.Shuffles.get(), a.Shuffles.get() + a.Shuffles.size());
  // The block copies before the length bytes and the fields converted by
  // the plain rules: their overrun lands on later slots' bytes and length bytes, which
  // the steps after them write. Both loops run four entries a turn: the
  // entries are a handful of instructions each, and a scan runs them for
  // every record.
  const BlockCopy* copy = a.Copies.get();
  const BlockCopy* const copies_end = copy + a.Copies.size();
  auto block = [u, image](const BlockCopy& b) {
    const CopyEnds ends = b.ends;
    std::memcpy(u + ends.to(), image + ends.from(), kBlock);
  };
  for (; copies_end - copy >= 4; copy += 4) {
    block(copy[0]);
    block(copy[1]);
    block(copy[2]);
    block(copy[3]);
  }
  for (; copy != copies_end; ++copy) block(*copy);
  const LengthByte* length = a.Lengths.get();
  const LengthByte* const lengths_end = length + a.Lengths.size();
  for (; lengths_end - length >= 4; length += 4) {
    u[length[0].at] = length[0].len;
    u[length[1].at] = length[1].len;
    u[length[2].at] = length[2].len;
    u[length[3].at] = length[3].len;
  }
  for (; length != lengths_end; ++length) u[length->at] = length->len;
  if (a.Others.size() != 0) FieldsToBuffer(a, image, u, a.Others.get(), a.Others.size());
}

}  // namespace korvelt::db
