/*
 * Collects fixed-size sort records in a few memory pages and sorts them in place with a
 * non-recursive quicksort, then hands them back by sorted place. SetUp sizes the pages and slots
 * from a memory budget. Add and AddKey each take a record position from NextSlot, which starts
 * streaming pages through the last slot into a scratch file once the other slots are full. Sort
 * reaches records through Load and At, which bring a page into a slot while keeping two other
 * pages resident and write a dirty page back before reusing its slot. The calls go in order:
 * SetUp, then Add or AddKey, then Sort, then Sorted or GetSorted, then Release.
 */
#include "index/key_sort.h"

#include <cstring>

#include "base/base.h"
#include "base/error.h"
#include "base/fault.h"
#include "index/ind.h"
#include "platform/bytes.h"
#include "platform/file.h"
#include "platform/new_file.h"

namespace korvelt::index {

namespace {

// Page sizes are whole multiples of this many bytes.
constexpr int32_t kBlock = 128;
constexpr int32_t kPageMax = 65520;
// The larger side of each partition is pushed and the smaller one is worked on, so the stack grows
// by about log2 of the record count; at most 32,767 records need about 15 levels.
constexpr int kStackDepth = 20;
// A range this short that lies in one page is sorted by insertion: fewer
// steps than partitioning it down to single records.
constexpr int32_t kShortRange = 12;
// Partition steps per tick: a few thousand ticks for the largest sort.
constexpr int32_t kStepsPerTick = 128;

// Exchanges two records of n bytes.
void SwapRecords(uint8_t* a, uint8_t* b, size_t n) {
  // Moves eight bytes at a time through memcpy, so no alignment is needed, then the leftover bytes
  // one by one: n = 21 takes two 8-byte rounds and five single bytes.
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    std::memcpy(a + i, &y, 8);
    std::memcpy(b + i, &x, 8);
  }
  for (; i < n; ++i) {
    const uint8_t t = a[i];
    a[i] = b[i];
    b[i] = t;
  }
}

// The pivot's key and its first eight bytes as a number: most comparisons
// with it are decided by those.
class PivotKey {
 public:
  // The key starts after the 4-byte record number and the length byte. Keys shorter than eight
  // bytes get no head and always go through CompareFixed.
  PivotKey(const uint8_t* pivot, size_t size)
      : key_(pivot + 5), size_(size - 5), head_(size_ >= 8 ? BigEndian(key_, 8) : 0) {}
  // record < pivot
  bool Above(const uint8_t* rec) const {
    if (size_ >= 8) {
      const uint64_t h = BigEndian(rec + 5, 8);
      if (h != head_) return h < head_;
    }
    // Equal heads, or no head, fall back to comparing the whole key.
    return CompareFixed(rec + 5, key_, size_) < 0;
  }
  // pivot < record
  bool Below(const uint8_t* rec) const {
    if (size_ >= 8) {
      const uint64_t h = BigEndian(rec + 5, 8);
      if (h != head_) return head_ < h;
    }
    return CompareFixed(key_, rec + 5, size_) < 0;
  }

 private:
  const uint8_t* key_;
  size_t size_;
  uint64_t head_;
};

}  // namespace

base::Fault KeySort::SetUp(int rec_size, int64_t memory, const std::string& index_name) {
  rec_size_ = rec_size;
  // Keeps room for the pivot and swap buffers plus 2000 bytes. Example: memory 300000 and rec_size
  // 20 give avail 297960, 5 slots, 465 blocks rounded to 464, pages of 59392 bytes, 2969 records a
  // page.
  const int64_t avail = memory - 2 * int64_t{rec_size} - 2000;
  // One slot per 64 KiB available plus one, clamped to 3..kMaxSortSlots. Load needs at least three
  // slots.
  int64_t slots = (avail >> 16) + 1;
  if (slots < 3) slots = 3;
  if (slots > kMaxSortSlots) slots = kMaxSortSlots;
  int64_t blocks = (avail / kBlock) / slots;
  if (blocks > 20) blocks &= ~int64_t{3};
  int64_t bytes = blocks * kBlock;
  // Takes off four blocks at a time until a page fits under kPageMax.
  while (bytes > kPageMax) {
    blocks -= 4;
    bytes = blocks * kBlock;
  }
  const int64_t per_page = bytes > 0 ? bytes / rec_size : 0;
  // A budget below the reserve gives a negative avail, so blocks and bytes are not positive and
  // this fault is returned.
  if (per_page <= 0) return base::Failed(base::kErrMemory, "Insufficient memory available for sorting keys (Index_On)");
  slots_ = static_cast<int>(slots);
  page_blocks_ = static_cast<int32_t>(blocks);
  page_bytes_ = static_cast<int32_t>(bytes);
  per_page_ = static_cast<int32_t>(per_page);
  bool ok = pivot_.Allocate(static_cast<size_t>(rec_size)) && swap_.Allocate(static_cast<size_t>(rec_size));
  for (int i = 0; ok && i < slots_; ++i) {
    ok = slot_[i].page.Allocate(static_cast<size_t>(page_bytes_));
    // Slot i starts out standing for page i, matching the order in which NextSlot fills the pages.
    slot_[i].holds = i;
    slot_[i].dirty = false;
  }
  if (!ok) {
    // Frees whatever was allocated before the failure.
    Release();
    return base::Failed(base::kErrMemory, "Insufficient memory to sort: " + index_name);
  }
  count_ = fill_pos_ = fill_page_ = 0;
  directory_ = DirectoryOf(index_name);
  return {};
}

base::Fault KeySort::WritePage(Slot& slot) {
  // Page p lies at p × page_bytes_ in the file. The whole page is written even when it is only
  // partly filled.
  const uint64_t at = static_cast<uint64_t>(slot.holds) * static_cast<uint64_t>(page_bytes_);
  if (int err = platform::WriteAt(file_.fd(), at, slot.page.get(), static_cast<size_t>(page_bytes_)))
    return base::Failed(err, "Write error - disk full. (Index_On)");
  ++pages_written_;
  slot.dirty = false;
  return {};
}

base::Fault KeySort::ReadPage(Slot& slot, int32_t page) {
  const uint64_t at = static_cast<uint64_t>(page) * static_cast<uint64_t>(page_bytes_);
  size_t got = 0;
  const int err = platform::ReadAt(file_.fd(), at, slot.page.get(), static_cast<size_t>(page_bytes_), &got);
  // A short read is reported as an unexpected end of file.
  if (err || got < static_cast<size_t>(page_bytes_))
    return base::Failed(err ? err : base::kErrUnexpectedEof, "Read error reading sort page. (Index_On)");
  ++pages_read_;
  slot.holds = page;
  slot.dirty = false;
  return {};
}

base::Fault KeySort::NextSlot(uint8_t** rec) {
  // Checked before anything changes, so a refused record leaves the sort as it was.
  if (count_ >= kMaxSortRecords) return base::Failed(base::kErrRange, "Too many records to sort. (Index_On)");
  // Only at the start of a page beyond those that stay in memory.
  if (fill_pos_ == 0 && fill_page_ >= slots_) {
    // The first page that does not fit opens the scratch file.
    if (fill_page_ == slots_) {
      int fd = -1;
      if (int err = platform::OpenScratchFile(directory_, &fd))
        return base::Failed(err, "Failure sorting keys (Index_On)");
      file_ = platform::FileHandle(fd);
      temp_used_ = true;
    }
    // The last slot works as the streaming buffer: its full page is written, then the slot is
    // relabelled. With 3 slots, page 2 is written when page 3 begins, and slot 2 then holds page
    // 3.
    Slot& last = slot_[slots_ - 1];
    if (base::Fault f = WritePage(last)) return f;
    last.holds = fill_page_;
  }
  Slot& slot = slot_[fill_page_ < slots_ ? fill_page_ : slots_ - 1];
  *rec = slot.page.get() + fill_pos_ * rec_size_;
  ++count_;
  if (++fill_pos_ == per_page_) {
    fill_pos_ = 0;
    ++fill_page_;
  }
  return {};
}

base::Fault KeySort::Add(int32_t recno, std::string_view key) {
  uint8_t* r;
  if (base::Fault f = NextSlot(&r)) return f;
  platform::PutI32(r, recno);
  // The length byte is rec_size_ − 5 (L + 2). The key is cut short or zero-padded to that many
  // bytes.
  r[4] = static_cast<uint8_t>(rec_size_ - 5);
  const size_t n = key.size() < static_cast<size_t>(rec_size_ - 5) ? key.size() : static_cast<size_t>(rec_size_ - 5);
  std::memcpy(r + 5, key.data(), n);
  std::memset(r + 5 + n, 0, static_cast<size_t>(rec_size_ - 5) - n);
  return {};
}

base::Fault KeySort::AddKey(int32_t recno, std::string_view key) {
  uint8_t* r;
  if (base::Fault f = NextSlot(&r)) return f;
  // len is L, two bytes short of the key area, which leaves room for the recno suffix.
  const auto len = static_cast<size_t>(rec_size_ - 7);
  platform::PutI32(r, recno);
  r[4] = static_cast<uint8_t>(len + 2);
  const size_t n = key.size() < len ? key.size() : len;
  std::memcpy(r + 5, key.data(), n);
  std::memset(r + 5 + n, 0, len - n);
  // Example: recno 1000 (0x03E8) gives suffix bytes 3 and 232.
  r[5 + len] = static_cast<uint8_t>((recno >> 8) & 255);
  r[6 + len] = static_cast<uint8_t>(recno & 255);
  return {};
}

base::Fault KeySort::Load(int32_t i, int32_t j, int32_t k, int* slot) {
  const int32_t page = PageOf(i);
  for (int s = 0; s < slots_; ++s) {
    // A hit needs no I/O.
    if (slot_[s].holds == page) {
      *slot = s;
      return {};
    }
  }
  const int32_t keep1 = PageOf(j);
  const int32_t keep2 = PageOf(k);
  // Pages held by slots are distinct, so at most two slots are passed over here. With three or
  // more slots, one is always found.
  int free = 0;
  while (slot_[free].holds == keep1 || slot_[free].holds == keep2) ++free;  // 3 slots at least
  Slot& s = slot_[free];
  if (s.dirty)
    if (base::Fault f = WritePage(s)) return f;
  if (base::Fault f = ReadPage(s, page)) return f;
  *slot = free;
  return {};
}

base::Fault KeySort::At(int32_t i, int32_t j, int32_t k, Cursor& c, uint8_t** rec) {
  // One unsigned comparison tests 0 ≤ i − first < per_page_. The default cursor's first of −2^30
  // makes the first use miss.
  if (static_cast<uint32_t>(i - c.first) >= static_cast<uint32_t>(per_page_)) {
    int s;
    if (base::Fault f = Load(i, j, k, &s)) return f;
    c.first = slot_[s].holds * per_page_;
    c.base = slot_[s].page.get();
    c.slot = s;
  }
  *rec = c.base + static_cast<size_t>(i - c.first) * static_cast<size_t>(rec_size_);
  return {};
}

void KeySort::InsertionSort(int32_t l, int32_t r, int s) {
  // Members copied: a store through a record's bytes may alias them.
  const auto size = static_cast<size_t>(rec_size_);
  const size_t key = size - 5;
  uint8_t* const hold = swap_.get();
  // The range's first record is l minus the first record number of the slot's page.
  uint8_t* const first = slot_[s].page.get() + static_cast<size_t>(l - slot_[s].holds * per_page_) * size;
  uint8_t* const end = first + static_cast<size_t>(r - l + 1) * size;
  bool moved = false;
  for (uint8_t* at = first + size; at < end; at += size) {
    // A record already in order with its predecessor is skipped.
    if (CompareFixed(at + 5, at - size + 5, key) >= 0) continue;
    platform::CopyBytes(hold, at, size);
    uint8_t* hole = at;
    // Shifts at least once, because the record is already known to be smaller than its
    // predecessor.
    do {
      platform::CopyBytes(hole, hole - size, size);
      hole -= size;
    } while (hole > first && CompareFixed(hold + 5, hole - size + 5, key) < 0);
    platform::CopyBytes(hole, hold, size);
    moved = true;
  }
  // Pages held only in memory are never written back, so they need no mark.
  if (moved && file_.IsOpen()) slot_[s].dirty = true;
}

base::Fault KeySort::Sort() {
  const bool spilled = file_.IsOpen();
  // After a spill, the in-memory pages and the page being filled have never been written, so each
  // slot must be written back before its page is evicted.
  for (int s = 0; s < slots_; ++s) slot_[s].dirty = spilled;  // memory alone needs no write-back
  // Drops any page pointer Sorted held from before the sort.
  get_ = Cursor{};
  Ticker tick(kStepsPerTick);
  struct Range {
    int32_t l, r;
  } stack[kStackDepth];
  int top = 0;
  if (count_ > 0) stack[top++] = {0, count_ - 1};
  // Members copied: a store through a record's bytes may alias them.
  const auto size = static_cast<size_t>(rec_size_);
  const int32_t per_page = per_page_;
  uint8_t* const pivot = pivot_.get();
  base::Fault fault;
  // Record i through cursor c, its page loaded (keeping those of j and k)
  // when the cursor does not hold it; nullptr, with the fault, when the page
  // cannot be loaded.
  auto at = [&](int32_t i, int32_t j, int32_t k, Cursor& c) -> uint8_t* {
    if (static_cast<uint32_t>(i - c.first) < static_cast<uint32_t>(per_page))
      return c.base + static_cast<size_t>(i - c.first) * size;
    uint8_t* rec = nullptr;
    // The fault is kept for the caller of partition, which returns it when it gets false.
    fault = At(i, j, k, c, &rec);
    return rec;
  };
  // One partition pass of i..j around record m: afterwards the records
  // before i sort no later than it and those after j no earlier. Records
  // are reached through get(n, keep1, keep2, cursor) (nullptr: a page could
  // not be loaded; the pass ends with false); moved(ci, cj) is told of
  // each exchange.
  auto partition = [&](int32_t& i, int32_t& j, int32_t m, auto&& get, auto&& moved) -> bool {
    Cursor ci, cj, cm;
    const uint8_t* mp = get(m, i, j, cm);
    if (!mp) return false;
    // The pivot is copied out because swaps can move the record at m.
    platform::CopyBytes(pivot, mp, size);
    const PivotKey p(pivot, size);
    do {
      tick.Step();
      uint8_t* ip;
      uint8_t* jp;
      for (;;) {
        // Loading i's page keeps j's and m's pages.
        if (!(ip = get(i, j, m, ci))) return false;
        if (!p.Above(ip)) break;
        ++i;
      }
      for (;;) {
        // Loading j's page keeps i's page, so ip stays good for the swap below.
        if (!(jp = get(j, i, m, cj))) return false;
        if (!p.Below(jp)) break;
        --j;
      }
      // When i equals j, nothing is swapped, but both indexes still move so the pass ends.
      if (i <= j) {
        if (i != j) {
          SwapRecords(ip, jp, size);
          moved(ci, cj);
        }
        ++i;
        --j;
      }
    } while (i <= j);
    return true;
  };
  while (top > 0) {
    int32_t l = stack[--top].l;
    int32_t r = stack[top].r;
    do {
      int32_t i = l;
      int32_t j = r;
      const int32_t m = (i + j) >> 1;
      // The whole range lies in one page.
      if (l / per_page == r / per_page) {
        // The range in one page: the same pass through plain pointers.
        int s;
        // No other page needs keeping.
        if (base::Fault f = Load(l, l, l, &s)) return f;
        // Example: l = 100 and r = 111 is 12 records, which are insertion-sorted; the break ends
        // this stacked range.
        if (r - l < kShortRange) {
          InsertionSort(l, r, s);
          tick.Step();
          break;
        }
        uint8_t* const first = slot_[s].page.get() + static_cast<size_t>(l - slot_[s].holds * per_page) * size;
        // Never loads a page, so first stays good through the whole pass.
        auto in_page = [first, l, size](int32_t n, int32_t, int32_t, Cursor&) {
          return first + static_cast<size_t>(n - l) * size;
        };
        bool swapped = false;
        if (!partition(i, j, m, in_page, [&swapped](Cursor&, Cursor&) { swapped = true; })) return fault;
        if (swapped && spilled) slot_[s].dirty = true;
      } else {
        auto mark = [&](Cursor& ci, Cursor& cj) {
          if (spilled) slot_[ci.slot].dirty = slot_[cj.slot].dirty = true;
        };
        if (!partition(i, j, m, at, mark)) return fault;
      }
      // The smaller side goes round again and the larger is pushed.
      if (j - l < r - i) {
        // Ranges of fewer than two records are not pushed.
        if (i < r) stack[top++] = {i, r};
        r = j;
      } else {
        if (l < j) stack[top++] = {l, j};
        l = i;
      }
    } while (l < r);
  }
  return {};
}

base::Fault KeySort::Sorted(int32_t place, const uint8_t** at) {
  // Places are 1-based; records are 0-based.
  const int32_t seq = place - 1;
  if (seq < 0) return base::Failed(base::kErrInternal, "Sequence Number less than 0");
  if (seq > count_ - 1) return base::Failed(base::kErrInternal, "Sequence Number greater than Max");
  uint8_t* rec;
  // The get_ cursor keeps its page between calls, so reading places in sequence mostly avoids a
  // Load.
  if (base::Fault f = At(seq, count_ - 1, count_ - 1, get_, &rec)) return f;
  *at = rec;
  return {};
}

base::Fault KeySort::GetSorted(int32_t place, uint8_t* out) {
  const uint8_t* p;
  if (base::Fault f = Sorted(place, &p)) return f;
  std::memcpy(out, p, static_cast<size_t>(rec_size_));
  return {};
}

void KeySort::Release() {
  // Replacing the handle closes the scratch file.
  file_ = platform::FileHandle();
  for (Slot& slot : slot_) slot.page.reset();
  swap_.reset();
  pivot_.reset();
}

}  // namespace korvelt::index
