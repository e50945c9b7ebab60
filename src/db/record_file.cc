#include "db/internal/record_file.h"

#include <cstring>
#include <string>

#include "base/base.h"
#include "base/fault.h"
#include "base/error.h"
#include "db/dbf_format.h"
#include "platform/clock.h"
#include "platform/error_numbers.h"
#include "platform/file.h"
#include "platform/new_file.h"
#include "platform/video.h"

namespace korvelt::db {

namespace {

uint64_t RecordOffset(const WorkArea& a, int64_t n) { return a.HeaderLen + static_cast<uint64_t>(n - 1) * a.RecLen; }

std::string InParens(const WorkArea& a) { return "(" + a.Name + ")"; }

void FreeMemory(WorkArea& a) {
  a.Fields.reset();
  a.Slots.reset();
  a.Copies.reset();
  a.Lengths.reset();
  a.Others.reset();
  a.Shuffles.reset();
  a.RecBuf.reset();
  a.Saved.reset();
  a.Ahead = ReadAhead{};
  a.Image = nullptr;
}

void SetUpReadAhead(WorkArea& a) {
  const int32_t records = static_cast<int32_t>(kReadAheadBytes / a.RecLen);
  if (records < 2) return;  // records this long gain nothing from it
  // The slack lets the block copies of RecordToBuffer read from its last
  // record as they do from RecBuf. Without the block every read goes to the
  // file: it only saves time, so no memory for it is no error.
  const size_t bytes = static_cast<size_t>(records) * a.RecLen;
  if (!a.Ahead.data.Allocate(bytes + kRecordSlack)) return;
  a.Ahead.capacity = records;
  std::memset(a.Ahead.data.get() + bytes, ' ', kRecordSlack);
}

bool InAhead(const WorkArea& a, int32_t n) { return AheadImage(a, n) != nullptr; }

// The out-of-sequence cache, sized for the file as it is at its first use:
// blocks and slots in powers of two, so that finding a record's slot takes
// a shift and a mask.
bool SetUpOutOfSequence(WorkArea& a) {
  OutOfSequence& c = a.Ahead.cache;
  const uint64_t file_bytes = uint64_t{static_cast<uint32_t>(a.RecCount)} * a.RecLen;
  c.shift = 0;
  uint64_t blocks;
  if (file_bytes <= kOutOfSequenceBytes) {
    while ((uint64_t{2} << c.shift) * a.RecLen <= kOutOfSequenceBlock) ++c.shift;
    blocks = (uint64_t{static_cast<uint32_t>(a.RecCount)} >> c.shift) + 2;  // room to grow by a block
  } else {
    blocks = kOutOfSequenceBytes / a.RecLen;
  }
  size_t slots = 1;
  while (slots < blocks && (slots << 1) * a.RecLen << c.shift <= kOutOfSequenceBytes) slots <<= 1;
  c.per_block = 1 << c.shift;
  // The slack lets RecordToBuffer's block copies read from any record.
  if (!c.slots.Allocate(slots) ||
      !c.data.Allocate(slots * static_cast<size_t>(c.per_block) * a.RecLen + kRecordSlack)) {
    a.Ahead.cache = OutOfSequence{};
    a.Ahead.cache.off = true;
    return false;
  }
  return true;
}

// Record n from the out-of-sequence cache, its block read into it when it
// is not there; nullptr when the block cannot be read whole up to n (the
// one record is then read for its exact outcome) or there is no cache.
// REQUIRES: the record read last is no longer needed where it lies.
const uint8_t* OutOfSequenceRead(WorkArea& a, int32_t n) {
  OutOfSequence& c = a.Ahead.cache;
  const size_t slot = c.SlotOf(n);
  const int32_t first = ((n - 1) >> c.shift << c.shift) + 1;
  uint8_t* block = c.data.get() + slot * static_cast<size_t>(c.per_block) * a.RecLen;
  CachedBlock& held = c.slots[slot];
  held = CachedBlock{};
  int64_t count = int64_t{a.RecCount} - first + 1;
  if (count > c.per_block) count = c.per_block;
  size_t bytes = 0;
  if (platform::ReadAt(a.File.fd(), RecordOffset(a, first), block, static_cast<size_t>(count) * a.RecLen, &bytes) !=
          0 ||
      bytes < static_cast<size_t>(n - first + 1) * a.RecLen)
    return nullptr;
  held.first = first;
  held.count = static_cast<int32_t>(bytes / a.RecLen);
  return block + static_cast<size_t>(n - first) * a.RecLen;
}

// Record n where the out-of-sequence cache holds it, else nullptr.
const uint8_t* OutOfSequenceHit(const WorkArea& a, int32_t n) {
  const OutOfSequence& c = a.Ahead.cache;
  if (c.per_block == 0) return nullptr;
  const size_t slot = c.SlotOf(n);
  const CachedBlock& held = c.slots[slot];
  if (held.first == 0 || n < held.first || n - held.first >= held.count) return nullptr;
  return c.data.get() + (slot * static_cast<size_t>(c.per_block) + static_cast<size_t>(n - held.first)) * a.RecLen;
}

uint8_t* AheadRecord(WorkArea& a, int32_t n) {
  return a.Ahead.data.get() + static_cast<size_t>(n - a.Ahead.first) * a.RecLen;
}

// Sequential reads (the record after or before the one read last, or the
// first or last record) fill the read-ahead block; anything else reads the
// one record. Returns the error number; *got is the count of bytes of
// record n that arrived.
int ReadFromFile(WorkArea& a, int32_t n, size_t* got) {
  ReadAhead& ra = a.Ahead;
  const int32_t last = ra.last;
  ra.last = n;
  if (InAhead(a, n)) {
    a.Image = AheadRecord(a, n);
    *got = a.RecLen;
    return 0;
  }
  if (const uint8_t* cached = OutOfSequenceHit(a, n)) {
    a.Image = cached;
    *got = a.RecLen;
    return 0;
  }
  // The block is read anew below: the record read last goes to RecBuf, so
  // that a read that fails leaves it there as before.
  CurrentRecord(a);
  // Forward, the block starts at n; back, it ends at n, so that a scan
  // either way reads each record from the file once. A move to the first
  // or the last record starts a scan from there, unless it is a step.
  const bool after_last = last > 0 && n == int64_t{last} + 1;
  const bool before_last = last > 0 && n == last - 1;
  const bool backward = before_last || (!after_last && n == a.RecCount && n > 1);
  const bool forward = !backward && (after_last || n == 1);
  if (ra.capacity > 0 && (forward || backward)) {
    int32_t first = n;
    int64_t count = int64_t{a.RecCount} - n + 1;
    if (backward) {
      first = n - ra.capacity + 1;
      if (first < 1) first = 1;
      count = n - first + 1;
    }
    if (count > ra.capacity) count = ra.capacity;
    size_t bytes = 0;
    const int err = platform::ReadAt(a.File.fd(), RecordOffset(a, first), ra.data.get(),
                                     static_cast<size_t>(count) * a.RecLen, &bytes);
    ra.first = 0;
    ra.count = 0;
    if (err == 0 && bytes >= a.RecLen) {
      ra.first = first;
      ra.count = static_cast<int32_t>(bytes / a.RecLen);
      if (InAhead(a, n)) {
        a.Image = AheadRecord(a, n);
        *got = a.RecLen;
        return 0;
      }
    }
    // An error or a short block: read the one record for its exact outcome.
  } else if (ra.capacity > 0 && !ra.cache.off && (ra.cache.per_block > 0 || SetUpOutOfSequence(a))) {
    if (const uint8_t* cached = OutOfSequenceRead(a, n)) {
      a.Image = cached;
      *got = a.RecLen;
      return 0;
    }
  }
  return platform::ReadAt(a.File.fd(), RecordOffset(a, n), a.RecBuf.get(), a.RecLen, got);
}

// Keeps the out-of-sequence cache in step with bytes written at record n:
// a block that holds n takes them, one that ends just before n takes a
// whole record written there, and one a failed write may have spoilt is
// dropped.
void CachedWroteAt(WorkArea& a, int32_t n, int err, size_t bytes) {
  OutOfSequence& c = a.Ahead.cache;
  if (c.per_block == 0) return;
  const size_t slot = c.SlotOf(n);
  CachedBlock& held = c.slots[slot];
  if (held.first == 0 || n < held.first || n - held.first >= c.per_block) return;
  if (err != 0) {
    held = CachedBlock{};
    return;
  }
  const int32_t at = n - held.first;
  if (at > held.count || (at == held.count && bytes < a.RecLen)) return;
  std::memcpy(c.data.get() + (slot * static_cast<size_t>(c.per_block) + static_cast<size_t>(at)) * a.RecLen,
              a.RecBuf.get(), bytes);
  if (at == held.count) ++held.count;
}

// Keeps the read-ahead in step with bytes written at record n.
void WroteAt(WorkArea& a, int32_t n, int err, size_t bytes) {
  CachedWroteAt(a, n, err, bytes);
  if (!InAhead(a, n)) return;
  if (err != 0) {
    ForgetReadAhead(a);
    return;
  }
  std::memcpy(AheadRecord(a, n), a.RecBuf.get(), bytes);
}

int32_t MaxRecords(const WorkArea& a) { return a.Dbase2 ? kMaxRecordsDbase2 : kMaxRecordsDbase3; }

// Header date and count, and the end byte after an append. 0 or the error.
int WriteHeaderAndEnd(WorkArea& a) {
  StampHeader(a.Header, a.Dbase2, platform::Today(), a.RecCount);
  int err = platform::WriteAt(a.File.fd(), 0, a.Header, 8);
  if (err == 0 && a.State == kAppended) {
    const uint8_t end = kEndOfFile;
    err = platform::WriteAt(a.File.fd(), RecordOffset(a, int64_t{a.RecCount} + 1), &end, 1);
  }
  return err;
}

constexpr char kFlushCloseText[] = "Unable to close duplicate file handle for buffer flushing";

// Opens the file, makes sure it is a regular file that no other workarea
// and no other program has open, and locks it.
base::Fault OpenAndLock(WorkArea& a) {
  // Between the open and the lock another program's PACK may rename a new
  // file over the name: the handle then holds the old one. Open again.
  for (int attempt = 0;; ++attempt) {
    int fd = -1;
    // A read-only handle takes its locks shared: readers exclude writers only.
    const platform::OpenMode mode = a.ReadOnly ? platform::OpenMode::kRead : platform::OpenMode::kReadWrite;
    if (int err = platform::OpenFile(a.Path, mode, &fd)) return base::Failed(err, "Failure to open " + a.Name);
    platform::FileHandle file(fd);
    if (!platform::IsRegularFile(fd))
      return base::Failed(platform::kErrNotDbase, a.Name + " is not a regular file. (USE)");
    platform::FileId id;
    if (int err = platform::IdentityOf(fd, &id)) return base::Failed(err, "Failure to open " + a.Name);
    for (const WorkArea& other : Db().WorkAreas)
      if (&other != &a && other.File.IsOpen() && other.Id == id)
        return base::Failed(platform::kErrInUse, "File: " + a.Name + " is already in use. (USE)");
    if (int err = platform::LockFile(fd)) {
      if (err == platform::kErrInUse)
        return base::Failed(err, "File: " + a.Name + " is in use by another program. (USE)");
      return base::Failed(err, "Failure to open " + a.Name);
    }
    platform::FileId named;
    if (attempt < 3 && platform::IdentityOfName(a.Path, &named) == 0 && !(named == id)) continue;
    a.File = std::move(file);
    a.Id = id;
    return {};
  }
}

// Reads the header of the open file into the workarea.
base::Fault ReadHeader(WorkArea& a) {
  const std::string& name = a.Name;
  platform::OwnedArray<uint8_t> header;
  if (!header.Allocate(kMaxHeaderRead)) return base::Failed(platform::kErrMemory, "Not enough memory to open " + name);
  const uint8_t* bytes = header.get();
  size_t got = 0;
  if (int err = platform::ReadAt(a.File.fd(), 0, header.get(), kMaxHeaderRead, &got))
    return base::Failed(err, "Error reading " + name);
  uint64_t size = 0;
  if (int err = platform::FileSize(a.File.fd(), &size)) return base::Failed(err, "Error reading " + name);
  // Why, when the header says it: a damaged length must not look like a
  // foreign file.
  auto refuse = [&](bool dbase2, const std::string& why = "") {
    const std::string reason = why.empty() ? "" : ": " + why;
    return base::Failed(platform::kErrNotDbase, dbase2 ? name + " is not a dBASE database" + reason + "."
                                                       : base::TrimRight(name) + " is not a dBASE file" + reason);
  };
  const base::Fault out_of_memory = base::Failed(platform::kErrMemory, "Not enough memory to open " + name);

  HeaderSummary h;
  const HeaderCheck check = SummarizeHeader(bytes, got, size, &h);
  if (check != HeaderCheck::kOk) return refuse(check == HeaderCheck::kNotDbase2);

  if (!a.RecBuf.Allocate(h.rec_len + kRecordSlack) || !a.Saved.Allocate(h.rec_len)) return out_of_memory;
  std::memset(a.RecBuf.get(), ' ', h.rec_len + kRecordSlack);
  a.Image = a.RecBuf.get();
  std::memcpy(a.Header, bytes, kHeaderPrefix);

  size_t count = 0;
  long bad_type = -1;
  if (const std::string why = CheckFields(bytes, got, h, &count, &bad_type); !why.empty()) return refuse(h.dbase2, why);
  if (bad_type >= 0) {
    const RawField f = DescriptorAt(bytes, h, static_cast<size_t>(bad_type));
    return base::Failed(platform::kErrFieldType, "Field: " + f.name + " (" + std::string(1, f.type) + ") in " + name +
                                                     " is not a valid field type.");
  }

  if (!a.Fields.Allocate(count) || !a.Slots.Allocate(count)) return out_of_memory;
  a.FieldCount = static_cast<uint16_t>(count);
  uint16_t offset = 1;
  int slot = 1;
  for (size_t i = 0; i < count; ++i) {
    const RawField f = DescriptorAt(bytes, h, i);
    FieldDef& def = a.Fields[i];
    def.Name = f.name;
    def.Type = f.type == 'F' ? 'N' : f.type;  // a float is a number written as N is
    def.StoredType = f.type;
    def.Len = f.len;
    def.Dec = f.dec;
    def.Offset = offset;
    // Slot positions past 65,535 only arise for buffers USE refuses.
    a.Slots[i] = FieldSlot{offset, static_cast<uint16_t>(slot), f.len, f.dec, def.Type, 0, false};
    offset = static_cast<uint16_t>(offset + f.len);
    slot += SlotSize(def);
  }
  a.Dbase2 = h.dbase2;
  a.HasMemo = h.has_memo;
  a.HeaderLen = h.header_len;
  a.RecLen = h.rec_len;
  a.LastUpdate = h.last_update;

  // The records the file holds, whatever the header claims.
  const uint64_t whole = WholeRecords(size, h.header_len, h.rec_len);
  bool end_mark = false;
  if (h.claimed_count < whole) {
    uint8_t byte = 0;
    size_t one = 0;
    if (int err = platform::ReadAt(a.File.fd(), h.header_len + uint64_t{h.claimed_count} * h.rec_len, &byte, 1, &one))
      return base::Failed(err, "Error reading " + name);
    end_mark = one == 1 && byte == kEndOfFile;
  }
  const uint64_t records = CountRecords(h.claimed_count, whole, end_mark);
  if (records > static_cast<uint64_t>(MaxRecords(a)))
    return base::Failed(platform::kErrRange, name + " holds more records than can be numbered. (USE)");
  a.RecCount = static_cast<int32_t>(records);
  // A header count that differs is corrected with the first real change,
  // whose commit writes RecCount: a look writes nothing.
  a.State = kOpenClean;
  SetUpReadAhead(a);
  return {};
}

}  // namespace

uint8_t* CurrentRecord(WorkArea& a) {
  uint8_t* rec = a.RecBuf.get();
  if (a.Image != rec) {
    if (a.Image && rec) std::memcpy(rec, a.Image, a.RecLen);
    a.Image = rec;
  }
  return rec;
}

void ForgetReadAhead(WorkArea& a) {
  a.Ahead.first = 0;
  a.Ahead.count = 0;
  OutOfSequence& c = a.Ahead.cache;
  for (size_t i = 0; i < c.slots.size(); ++i) c.slots[i] = CachedBlock{};
}

base::Fault OpenDbf(WorkArea& a) {
  base::Fault fault = OpenAndLock(a);
  if (!fault) fault = ReadHeader(a);
  if (fault) {
    std::string name = std::move(a.Name);
    std::string path = std::move(a.Path);
    a = WorkArea{};  // the file (and its lock) and the memory go
    a.Name = std::move(name);
    a.Path = std::move(path);
    return fault;
  }
  a.EofFlag = false;
  a.BofFlag = false;
  if (a.RecCount > 0) {
    a.RecNo = 1;
  } else {
    a.RecNo = 0;
    a.EofFlag = true;
    a.BofFlag = true;
  }
  // Leftovers of a killed PACK of this file (platform/new_file.h); a
  // read-only look removes nothing.
  if (!a.ReadOnly) platform::RemoveLeftovers(platform::ResolveLinks(a.Path));
  return {};
}

base::Fault RefuseWrite(const WorkArea& a, const char* operation) {
  if (!a.ReadOnly) return {};
  return base::Failed(platform::kErrAccessDenied, a.Name + " is open read-only. (" + operation + ")");
}

base::Fault ReadRecord(WorkArea& a, int32_t n) {
  if (n < 1 || n > a.RecCount)
    return base::Failed(platform::kErrRange, "Invalid record number = " + std::to_string(n) + " " + InParens(a));
  if (Db().DiskSpinner) DiskActivityTick();
  a.EofFlag = false;
  a.BofFlag = false;
  size_t got = 0;
  const int err = ReadFromFile(a, n, &got);
  a.RecNo = n;
  if (err != 0) return base::Failed(err, InParens(a));
  if (got < a.RecLen) return base::Failed(platform::kErrUnexpectedEof, InParens(a));
  return {};
}

namespace {

// The common part of WriteRecord and WriteDeleteFlag: writes `bytes` bytes
// of RecBuf at record n.
base::Fault WriteAtRecord(WorkArea& a, int64_t wanted, size_t bytes, bool whole_record) {
  // The operations refuse first, with their own names; this is the floor.
  if (base::Fault refused = RefuseWrite(a, "WriteRecord")) return refused;
  if (wanted < 1)  // would land in the header
    return base::Failed(platform::kErrRange, "Invalid record number = " + std::to_string(wanted) + " " + InParens(a));
  const int32_t old_count = a.RecCount;
  const int32_t old_recno = a.RecNo;
  const bool append = wanted > a.RecCount;
  int32_t n = append ? 0 : static_cast<int32_t>(wanted);
  if (append) {
    if (a.RecCount >= MaxRecords(a))
      return base::Failed(platform::kErrRange,
                          "Invalid record number = " + std::to_string(int64_t{a.RecCount} + 1) + " " + InParens(a));
    n = a.RecCount + 1;
    a.RecCount = n;
    a.RecNo = n;
  }
  if (whole_record && Db().DiskSpinner) DiskActivityTick();
  const int err = platform::WriteAt(a.File.fd(), RecordOffset(a, n), CurrentRecord(a), bytes);
  WroteAt(a, n, err, bytes);
  base::Fault fault;
  if (append) {
    a.State = kAppended;  // the end byte goes after the last good record
    if (err != 0) {
      // The record is not in the file: the count must not claim it.
      a.RecCount = old_count;
      a.RecNo = old_recno;
    } else if (whole_record && Db().CommitWrites) {
      fault = CommitDbf(a);
    }
  } else {
    if (a.State != kAppended) a.State = kChangedInPlace;
    if (err == 0) fault = FlushHandle(a.File.fd());
  }
  if (err != 0) return base::Failed(err, InParens(a));
  return fault;
}

}  // namespace

base::Fault WriteRecord(WorkArea& a, int64_t n) { return WriteAtRecord(a, n, a.RecLen, true); }

base::Fault WriteDeleteFlag(WorkArea& a, int64_t n) { return WriteAtRecord(a, n, 1, false); }

base::Fault CommitDbf(WorkArea& a) {
  if (!a.File.IsOpen()) return {};
  const bool changed = a.State == kChangedInPlace || a.State == kAppended;
  if (!changed) {
    a.State = kOpenClean;
    return {};
  }
  // On a failure State stays: a later commit or the close writes again.
  if (int err = WriteHeaderAndEnd(a)) return base::Failed(err, InParens(a));
  a.State = kOpenClean;
  if (platform::SyncFile(a.File.fd()) != 0) return base::Failed(platform::kErrDupHandle, kFlushCloseText);
  return {};
}

base::Fault CloseDbf(WorkArea& a) {
  int err = 0;
  if (a.File.IsOpen()) {
    if (a.State == kChangedInPlace || a.State == kAppended) err = WriteHeaderAndEnd(a);
    const int close_err = a.File.Close();
    if (err == 0) err = close_err;
  }
  FreeMemory(a);
  a.State = kClosed;
  if (err != 0) return base::Failed(err, InParens(a));
  return {};
}

base::Fault FlushHandle(int file) {
  if (!Db().CommitWrites) return {};
  if (platform::SyncFile(file) != 0) return base::Failed(platform::kErrDupHandle, kFlushCloseText);
  return {};
}

void DiskActivityTick() {
  static constexpr uint8_t kSteps[4] = {0x10, 0x1F, 0x11, 0x1E};
  DbState& db = Db();
  db.SpinnerStep = static_cast<uint8_t>((db.SpinnerStep + 1) % 4);
  const int col0 = db.SpinnerCol - 1;
  const int row0 = db.SpinnerRow - 1;
  if (col0 < 0 || col0 >= platform::kScreenCols || row0 < 0 || row0 >= platform::kScreenRows) return;
  platform::Cell& cell = platform::VideoCell(col0, row0);
  cell = platform::Cell{kSteps[db.SpinnerStep], cell.attr};
}

}  // namespace korvelt::db
