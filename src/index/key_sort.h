// The key sort of Index_On: an array of fixed-size sort records kept in a
// few memory pages, spilled page by page to one temporary file when they do
// not all fit, and sorted in place by a non-recursive quicksort that reaches
// the array only through page-aware access.
//
// Sort record (RecSize = L + 7 bytes):
//   0  4     record number R, little-endian
//   4  1     length byte, L + 2
//   5  L     the key
//   5+L 2    (R >> 8) & 255, R & 255: equal keys sort by record number
//
// Pages: at least 3 and at most 11 of up to 65,520 bytes, sized from the
// memory given. During key generation the first pages stay in memory and the
// last one streams full pages to the file; sorting faults pages in and out,
// never evicting the records being compared or swapped.
//
// The pages spill to a scratch file only when they must: an unnamed file
// (platform::OpenScratchFile) in the index's directory, which no other file
// can be in the way of and which goes with its handle on every way out of
// the build, a kill included.
//
// Each step returns a fault and records nothing (Index_On records it). A
// record refused at the limit leaves the sort as it was; after any other
// fault what the sort holds is good only for Release.
#ifndef KORVELT_INDEX_KEY_SORT_H_
#define KORVELT_INDEX_KEY_SORT_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "base/fault.h"
#include "index/ind_format.h"
#include "platform/owned.h"

namespace korvelt::index {

inline constexpr int32_t kMaxSortRecords = 32767;
inline constexpr int kMaxSortSlots = 11;

class KeySort {
 public:
  KeySort() = default;
  KeySort(const KeySort&) = delete;
  KeySort& operator=(const KeySort&) = delete;

  // Pages for records of rec_size bytes from `memory` bytes. index_name goes
  // into the memory fault's text, and the scratch file into its directory.
  base::Fault SetUp(int rec_size, int64_t memory, const std::string& index_name);
  // Adds record (recno, key); key is L + 2 characters, suffix included.
  // 212 at the 32,768th record.
  base::Fault Add(int32_t recno, std::string_view key);
  // The same with the key's L characters alone: the suffix is made from
  // recno here.
  base::Fault AddKey(int32_t recno, std::string_view key);
  base::Fault Sort();
  // The record at 1-based place p in sorted order, RecSize bytes into out.
  base::Fault GetSorted(int32_t place, uint8_t* out);
  // The same record where it lies in its page (*at); good until the next
  // call on the sort.
  base::Fault Sorted(int32_t place, const uint8_t** at);
  // Closes the temporary file and frees the pages and buffers.
  void Release();

  int32_t count() const { return count_; }
  int rec_size() const { return rec_size_; }
  int slots() const { return slots_; }
  int records_per_page() const { return per_page_; }
  bool temp_file_used() const { return temp_used_; }
  int32_t pages_written() const { return pages_written_; }
  int32_t pages_read() const { return pages_read_; }

 private:
  struct Slot {
    platform::OwnedArray<uint8_t> page;
    int32_t holds = 0;  // page number
    bool dirty = false;
  };

  // Where the last record reached through it lies: the first record number
  // of a page held in memory, that page's bytes and its slot. A cursor
  // stays good while its index moves one way only and every load keeps its
  // page.
  struct Cursor {
    int32_t first = -(1 << 30);
    uint8_t* base = nullptr;
    int slot = 0;
  };

  int32_t PageOf(int32_t i) const { return i / per_page_; }
  // Brings the page of record i into a slot (*slot), keeping the pages of
  // records j and k.
  base::Fault Load(int32_t i, int32_t j, int32_t k, int* slot);
  // Record i in memory (*rec) through cursor c, the pages of j and k kept.
  base::Fault At(int32_t i, int32_t j, int32_t k, Cursor& c, uint8_t** rec);
  base::Fault WritePage(Slot& slot);
  base::Fault ReadPage(Slot& slot, int32_t page);
  // Where the next record goes during key generation (*rec; a page written
  // out first when memory is full).
  base::Fault NextSlot(uint8_t** rec);
  // Sorts places l..r of one page, held by slot s, in place.
  void InsertionSort(int32_t l, int32_t r, int s);

  int rec_size_ = 0;
  int slots_ = 0;
  int32_t page_blocks_ = 0;
  int32_t page_bytes_ = 0;
  int32_t per_page_ = 0;
  Slot slot_[kMaxSortSlots];
  int32_t count_ = 0;
  int32_t fill_pos_ = 0;
  int32_t fill_page_ = 0;
  std::string directory_;      // of the scratch file
  platform::FileHandle file_;  // the scratch file, once pages spill
  bool temp_used_ = false;
  platform::OwnedArray<uint8_t> pivot_;
  platform::OwnedArray<uint8_t> swap_;
  int32_t pages_written_ = 0;
  int32_t pages_read_ = 0;
  Cursor get_;  // Sorted's
};

}  // namespace korvelt::index

#endif  // KORVELT_INDEX_KEY_SORT_H_
