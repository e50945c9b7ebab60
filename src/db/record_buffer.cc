#include "db/record_buffer.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#endif

#include "base/base.h"
#include "base/error.h"
#include "db/dbf_format.h"
#include "base/fault.h"
#include "db/field_codec.h"
#include "db/index_link.h"
#include "db/record_file.h"
#include "platform/bytes.h"
#include "platform/error_numbers.h"

namespace korvelt::db {

const FieldDef* FieldAt(int n, const char* tag) {
  WorkArea* a = InUse(tag);
  if (!a) return nullptr;
  if (n < 1 || n > a->FieldCount) {
    base::Report(base::Failed(platform::kErrParameter, std::string("Invalid field number. (") + tag + ")"));
    return nullptr;
  }
  return &a->Fields[n - 1];
}

namespace {

using base::Shared;

// A number field's text without the blanks on either side: numbers are
// right-aligned here, but other programs write them left-aligned too.
std::string_view NumberText(const uint8_t* p, size_t len) {
  std::string_view s(reinterpret_cast<const char*>(p), len);
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

void PutLong(uint8_t* slot, int32_t v) { std::memcpy(slot, &v, sizeof v); }
int32_t GetLong(const uint8_t* slot) {
  int32_t v;
  std::memcpy(&v, slot, sizeof v);
  return v;
}

// Stores text in a length-prefixed slot that holds at most capacity
// characters.
void PutString(uint8_t* slot, std::string_view text, size_t capacity) {
  const size_t n = text.size() < capacity ? text.size() : capacity;
  slot[0] = static_cast<uint8_t>(n);
  std::memcpy(slot + 1, text.data(), n);
}

// Copies the first `width` characters of text into the field, blank-padded.
void PutField(uint8_t* field, size_t width, std::string_view text) {
  const size_t n = text.size() < width ? text.size() : width;
  std::memcpy(field, text.data(), n);
  std::memset(field + n, ' ', width - n);
}

}  // namespace

constexpr size_t kBlock = 16;
constexpr size_t kPiece = 16;  // bytes of a ShuffleCopy
constexpr uint8_t kNoPick = 0x80;

namespace {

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
      a.Others[o++] = static_cast<uint8_t>(i);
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

namespace {

// The fields RecordToBuffer converts by type (the plan's Others), and C
// fields copied exactly. Out of line, so that the copies run without its
// set-up.
[[gnu::noinline]] void ConvertByType(const WorkArea& a, uint8_t* u, const uint8_t* image) {
  const base::SharedState& s = Shared();
  for (size_t i = 0; i < a.Others.size(); ++i) {
    const FieldSlot* f = &a.Slots[a.Others[i]];
    const uint8_t* field = image + f->offset;
    uint8_t* slot = u + f->slot;
    switch (f->type) {
      case 'C':
        slot[0] = f->len;
        platform::CopyBytes(slot + 1, field, f->len);
        break;
      case 'D':
        PutString(slot, DateToText(reinterpret_cast<const char*>(field), s.DateLayout, s.Century),
                  f->len + 2u);
        break;
      case 'L': {
        const uint8_t c = field[0];
        slot[0] = (c == 'T' || c == 't' || c == 'Y' || c == 'y') ? 1 : 0;
        break;
      }
      case 'N':
        if (f->dec > 0) {
          double v = 0;
          if (!ParseReal(NumberText(field, f->len), &v) || !DoubleToReal(v, slot))
            std::memset(slot, 0, kRealSize);
          break;
        }
        [[fallthrough]];
      default: {  // N without decimals, M
        int32_t v = 0;
        if (!ParseLong(NumberText(field, f->len), &v)) v = 0;
        PutLong(slot, v);
        break;
      }
    }
  }
}

}  // namespace

void RecordToBuffer(WorkArea& a, const uint8_t* image) {
  if (!a.UserBuf || !image || !a.Slots) return;
  auto* u = static_cast<uint8_t*>(a.UserBuf);
  u[0] = image[0] == kDeletedFlag ? 1 : 0;
  // Pieces of a shuffled run, shuffled or copied, write only that run, and
  // nothing else writes it.
  if (a.Shuffles.size() != 0) RunShuffles(u, image, a.Shuffles.get(), a.Shuffles.get() + a.Shuffles.size());
  // The block copies before the length bytes and the fields converted by
  // type: their overrun lands on later slots' bytes and length bytes, which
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
  if (a.Others.size() != 0) ConvertByType(a, u, image);
}

void BufferToRecord(WorkArea& a) {
  if (!a.UserBuf || !a.RecBuf || !a.Slots) return;
  const base::SharedState& s = Shared();
  const auto* u = static_cast<const uint8_t*>(a.UserBuf);
  CurrentRecord(a);  // bytes past the fields stay as read
  a.RecBuf[0] = u[0] ? kDeletedFlag : kPresentFlag;
  for (const FieldSlot* f = a.Slots.get(); f != a.Slots.get() + a.FieldCount; ++f) {
    uint8_t* field = a.RecBuf.get() + f->offset;
    const uint8_t* slot = u + f->slot;
    switch (f->type) {
      case 'C': {
        const size_t n = slot[0] < f->len ? slot[0] : f->len;
        platform::CopyBytes(field, slot + 1, n);
        std::memset(field + n, ' ', f->len - n);
        break;
      }
      case 'D': {
        const size_t capacity = f->len + 2u;
        const size_t n = slot[0] < capacity ? slot[0] : capacity;
        TextToDate(std::string_view(reinterpret_cast<const char*>(slot + 1), n), s.DateLayout, s.Century,
                   base::CenturyStr(), reinterpret_cast<char*>(field));
        break;
      }
      case 'L':
        field[0] = slot[0] ? 'T' : 'F';
        break;
      case 'N':
        if (f->dec > 0) {
          PutField(field, f->len, FormatReal(RealToDouble(slot), f->len, f->dec));
          break;
        }
        [[fallthrough]];
      default:  // N without decimals, M
        PutField(field, f->len, FormatLong(GetLong(slot), f->len));
        break;
    }
  }
}

void ClearRecord() {
  WorkArea* a = InUse("ClearRecord");
  if (a) ClearBuffer(*a);
}

void ClearBuffer(WorkArea& a) {
  if (!a.UserBuf || !a.Slots) return;
  const base::SharedState& s = Shared();
  auto* u = static_cast<uint8_t*>(a.UserBuf);
  u[0] = 0;
  for (const FieldSlot* f = a.Slots.get(); f != a.Slots.get() + a.FieldCount; ++f) {
    uint8_t* slot = u + f->slot;
    switch (f->type) {
      case 'C':
        slot[0] = f->len;
        std::memset(slot + 1, ' ', f->len);
        break;
      case 'D':
        PutString(slot, BlankDate(s.DateLayout, s.Century), f->len + 2u);
        break;
      case 'L':
        slot[0] = 0;
        break;
      case 'N':
        if (f->dec > 0) {
          std::memset(slot, 0, kRealSize);
          break;
        }
        [[fallthrough]];
      default:
        PutLong(slot, 0);
        break;
    }
  }
}

void REPLACE() {
  WorkArea* a = InUse("REPLACE");
  if (!a) return;
  if (a->RecNo < 1) return base::Report(base::Failed(platform::kErrRange, "Database \"" + a->Name + "\" is empty. (REPLACE)"));
  if (a->RecNo > a->RecCount)
    return base::Report(base::Failed(platform::kErrRange, "Database \"" + a->Name + "\" is beyond EOF. (REPLACE)"));
  if (base::Fault refused = RefuseWrite(*a, "REPLACE")) return base::Report(refused);
  Shared().ErrorCode = 0;
  // As APPEND: an index that cannot take the moved key refuses first.
  if (IndexInUse() && !IndexCanChangeKeys(false)) return;
  BufferToRecord(*a);
  const base::Fault fault = WriteRecord(*a, a->RecNo);
  RecordToBuffer(*a);
  // The index learns of a change only when the record was written.
  if (!fault && IndexInUse()) {
    Index().ReplaceKeys();
    Index().SaveKeys();
  }
  base::ConcludeWithHooks(fault);
}

uint16_t FieldCount() {
  WorkArea* a = InUse("FieldCount");
  return a ? a->FieldCount : 0;
}

std::string Field(int n) {
  const FieldDef* f = FieldAt(n, "Field");
  return f ? f->Name : std::string();
}

uint16_t FieldNo(std::string_view name) {
  WorkArea* a = InUse("FieldNo");
  if (!a) return 0;
  // Names are compared ignoring case: other programs write them in lower
  // case too.
  const std::string key = base::UpperAscii(base::TrimRight(name.substr(0, kFieldNameMax)));
  for (int i = 0; i < a->FieldCount; ++i)
    if (base::UpperAscii(a->Fields[i].Name) == key) return static_cast<uint16_t>(i + 1);
  return 0;
}

char FieldType(int n) {
  const FieldDef* f = FieldAt(n, "FieldType");
  return f ? f->Type : ' ';
}

uint8_t FieldLen(int n) {
  const FieldDef* f = FieldAt(n, "FieldLen");
  return f ? f->Len : 0;
}

uint8_t FieldDec(int n) {
  const FieldDef* f = FieldAt(n, "FieldDec");
  return f ? f->Dec : 0;
}

void* FieldAddress(int n) {
  const FieldDef* f = FieldAt(n, "FieldAddress");
  if (!f) return nullptr;
  const WorkArea& a = CurrentWorkArea();
  return static_cast<uint8_t*>(a.UserBuf) + a.Slots[n - 1].slot;
}

}  // namespace korvelt::db
