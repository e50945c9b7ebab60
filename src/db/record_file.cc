#include "db/record_file.h"

#include <cstring>
#include <new>
#include <string>

#include "base/base.h"
#include "base/error.h"
#include "db/dbf_format.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/memory.h"
#include "platform/video.h"

namespace korvelt::db {

namespace {

using base::Shared;

constexpr size_t kReadAheadBytes = 128 * 1024;

uint64_t RecordOffset(const WorkArea& a, int32_t n) {
  return a.HeaderLen + static_cast<uint64_t>(n - 1) * a.RecLen;
}

std::string InParens(const WorkArea& a) { return "(" + a.Name + ")"; }

void FreeFields(WorkArea& a) {
  if (a.Fields) {
    for (int i = 0; i < a.FieldCount; ++i) a.Fields[i].~FieldDef();
    platform::Release(a.Fields);
  }
  a.Fields = nullptr;
  platform::Release(a.Slots);
  a.Slots = nullptr;
}

void FreeMemory(WorkArea& a) {
  FreeFields(a);
  platform::Release(a.RecBuf);
  a.RecBuf = nullptr;
  platform::Release(a.Ahead.data);
  a.Ahead = ReadAhead{};
}

// Allocates FieldCount default entries. nullptr when memory runs out.
FieldDef* NewFieldList(int count) {
  void* block = platform::TryAllocate(sizeof(FieldDef) * static_cast<size_t>(count));
  if (!block) return nullptr;
  auto* list = static_cast<FieldDef*>(block);
  for (int i = 0; i < count; ++i) new (&list[i]) FieldDef();
  return list;
}

void SetUpReadAhead(WorkArea& a) {
  const int32_t records = static_cast<int32_t>(kReadAheadBytes / a.RecLen);
  if (records < 2) return;  // records this long gain nothing from it
  // The slack lets the block copies of RecordToBuffer read from its last
  // record as they do from RecBuf.
  a.Ahead.data = static_cast<uint8_t*>(
      platform::TryAllocate(static_cast<size_t>(records) * a.RecLen + kRecordSlack));
  if (!a.Ahead.data) return;  // without it every read goes to the file
  a.Ahead.capacity = records;
  std::memset(a.Ahead.data + static_cast<size_t>(records) * a.RecLen, ' ', kRecordSlack);
}

bool InAhead(const WorkArea& a, int32_t n) {
  return a.Ahead.first > 0 && n >= a.Ahead.first && n < a.Ahead.first + a.Ahead.count;
}

uint8_t* AheadRecord(WorkArea& a, int32_t n) {
  return a.Ahead.data + static_cast<size_t>(n - a.Ahead.first) * a.RecLen;
}

}  // namespace

const uint8_t* RecordImage(WorkArea& a) {
  return InAhead(a, a.RecNo) ? AheadRecord(a, a.RecNo) : a.RecBuf;
}

namespace {

// Sequential reads (the record after or before the one read last, or the
// first or last record) fill the read-ahead block; anything else reads the
// one record. Returns the error number; *got is the count of bytes of
// record n that arrived.
int ReadFromFile(WorkArea& a, int32_t n, size_t* got) {
  ReadAhead& ra = a.Ahead;
  const int32_t last = ra.last;
  ra.last = n;
  if (InAhead(a, n)) {
    std::memcpy(a.RecBuf, AheadRecord(a, n), a.RecLen);
    *got = a.RecLen;
    return 0;
  }
  const bool forward = n == 1 || (last > 0 && n == int64_t{last} + 1);
  const bool backward = !forward && (n == a.RecCount || (last > 0 && n == last - 1));
  if (ra.capacity > 0 && (forward || backward)) {
    int32_t first = n;
    if (backward) {
      first = n - ra.capacity + 1;
      if (first < 1) first = 1;
    }
    int32_t count = a.RecCount - first + 1;
    if (count > ra.capacity) count = ra.capacity;
    size_t bytes = 0;
    const int err = platform::ReadAt(a.File, RecordOffset(a, first), ra.data,
                                     static_cast<size_t>(count) * a.RecLen, &bytes);
    ra.first = 0;
    ra.count = 0;
    if (err == 0 && bytes >= a.RecLen) {
      ra.first = first;
      ra.count = static_cast<int32_t>(bytes / a.RecLen);
      if (InAhead(a, n)) {
        std::memcpy(a.RecBuf, AheadRecord(a, n), a.RecLen);
        *got = a.RecLen;
        return 0;
      }
    }
    // An error or a short block: read the one record for its exact outcome.
  }
  return platform::ReadAt(a.File, RecordOffset(a, n), a.RecBuf, a.RecLen, got);
}

// Keeps the read-ahead in step with bytes written at record n.
void WroteAt(WorkArea& a, int32_t n, int err, size_t bytes) {
  if (!InAhead(a, n)) return;
  if (err != 0) {
    ForgetReadAhead(a);
    return;
  }
  std::memcpy(AheadRecord(a, n), a.RecBuf, bytes);
}

// An append past the largest count the header can hold would make the file
// unreadable: dBASE II widens its 16-bit count with sign.
bool RoomToAppend(const WorkArea& a) {
  return a.Dbase2 ? a.RecCount < 32767 : a.RecCount < INT32_MAX;
}

// Header date and count, and the end byte after an append. 0 or the error.
int WriteHeaderAndEnd(WorkArea& a) {
  StampHeader(a.Header, a.Dbase2, platform::Today(), a.RecCount);
  int err = platform::WriteAt(a.File, 0, a.Header, 8);
  if (err == 0 && a.State == kAppended) {
    const uint8_t end = kEndOfFile;
    err = platform::WriteAt(a.File, RecordOffset(a, a.RecCount + 1), &end, 1);
  }
  return err;
}

int ForceToDisk(int file) { return platform::SyncFile(file); }

constexpr char kFlushCloseText[] = "Unable to close duplicate file handle for buffer flushing";

// Reads the header of an open file into the workarea. On failure the error
// is recorded (with its halt check) after the file and memory are given up.
bool ReadHeader(WorkArea& a) {
  uint8_t bytes[kMaxHeaderRead];
  size_t got = 0;
  const std::string name = a.Name;
  if (int err = platform::ReadAt(a.File, 0, bytes, sizeof bytes, &got)) {
    ReleaseWorkArea(a);
    base::Fail(static_cast<int16_t>(err), "Error reading " + name);
    return false;
  }
  auto refuse = [&](bool dbase2) {
    ReleaseWorkArea(a);
    base::Fail(base::kErrNotDbase,
               dbase2 ? name + " is not a dBASE database." : base::TrimRight(name) + " is not a dBASE file");
    return false;
  };
  auto out_of_memory = [&]() {
    ReleaseWorkArea(a);
    base::Fail(base::kErrMemory, "Not enough memory to open " + name);
    return false;
  };

  HeaderSummary h;
  const HeaderCheck check = SummarizeHeader(bytes, got, &h);
  if (check != HeaderCheck::kOk) return refuse(check == HeaderCheck::kNotDbase2);

  a.RecBuf = static_cast<uint8_t*>(platform::TryAllocate(h.rec_len + kRecordSlack));
  if (!a.RecBuf) return out_of_memory();
  std::memset(a.RecBuf, ' ', h.rec_len + kRecordSlack);
  std::memcpy(a.Header, bytes, kHeaderPrefix);

  size_t count = 0;
  long bad_type = -1;
  if (!CountFields(bytes, got, h, &count, &bad_type)) return refuse(h.dbase2);
  if (bad_type >= 0) {
    const RawField f = DescriptorAt(bytes, h, static_cast<size_t>(bad_type));
    ReleaseWorkArea(a);
    base::Fail(base::kErrFieldType, "Field: " + f.name + " (" + std::string(1, f.type) + ") in " + name +
                                        " is not a valid field type.");
    return false;
  }

  a.Fields = NewFieldList(static_cast<int>(count));
  if (!a.Fields) return out_of_memory();
  a.FieldCount = static_cast<uint8_t>(count);
  a.Slots = static_cast<FieldSlot*>(platform::TryAllocate(sizeof(FieldSlot) * (count ? count : 1)));
  if (!a.Slots) return out_of_memory();
  uint16_t offset = 1;
  int slot = 1;
  for (size_t i = 0; i < count; ++i) {
    const RawField f = DescriptorAt(bytes, h, i);
    FieldDef& def = a.Fields[i];
    def.Name = f.name;
    def.Type = f.type;
    def.Len = f.len;
    def.Dec = f.dec;
    def.Offset = offset;
    // Slot positions past 65,535 only arise for buffers USE refuses.
    a.Slots[i] = FieldSlot{offset, static_cast<uint16_t>(slot), f.len, f.dec, f.type, 0};
    offset = static_cast<uint16_t>(offset + f.len);
    slot += SlotSize(def);
  }
  a.Dbase2 = h.dbase2;
  a.HasMemo = h.has_memo;
  a.HeaderLen = h.header_len;
  a.RecLen = h.rec_len;
  a.RecCount = h.rec_count;
  a.LastUpdate = h.last_update;
  SetUpReadAhead(a);
  return true;
}

}  // namespace

void ForgetReadAhead(WorkArea& a) {
  a.Ahead.first = 0;
  a.Ahead.count = 0;
}

void ReleaseWorkArea(WorkArea& a) {
  if (a.File >= 0) platform::CloseFile(a.File);
  FreeMemory(a);
  a.~WorkArea();
  new (&a) WorkArea();
}

bool OpenDbf(WorkArea& a) {
  int fd = -1;
  if (int err = platform::OpenFile(a.Path, platform::OpenMode::kReadWrite, &fd)) {
    base::Fail(static_cast<int16_t>(err), "Failure to open " + a.Name);
    return false;
  }
  a.File = fd;
  if (!ReadHeader(a)) return false;
  a.State = kOpenClean;
  a.EofFlag = false;
  a.BofFlag = false;
  if (a.RecCount > 0) {
    a.RecNo = 1;
  } else {
    a.RecNo = 0;
    a.EofFlag = true;
    a.BofFlag = true;
  }
  return true;
}

void ReadRecord(WorkArea& a, int32_t n) {
  if (n < 1 || n > a.RecCount) {
    base::Fail(base::kErrRange, "Invalid record number = " + std::to_string(n) + " " + InParens(a));
    return;
  }
  if (Db().DiskSpinner) DiskActivityTick();
  a.EofFlag = false;
  a.BofFlag = false;
  base::SharedState& s = Shared();
  if (!s.ErrorText.empty()) s.ErrorText.clear();
  s.ErrorCode = 0;
  size_t got = 0;
  const int err = ReadFromFile(a, n, &got);
  a.RecNo = n;
  if (err != 0) {
    base::Fail(static_cast<int16_t>(err), InParens(a));
  } else if (got < a.RecLen) {
    base::Fail(base::kErrUnexpectedEof, InParens(a));
  }
}

namespace {

// The common part of WriteRecord and WriteDeleteFlag: writes `bytes` bytes
// of RecBuf at record n.
void WriteAtRecord(WorkArea& a, int64_t wanted, size_t bytes, bool whole_record) {
  const int32_t old_count = a.RecCount;
  const int32_t old_recno = a.RecNo;
  if (wanted < 1) {  // would land in the header
    base::Fail(base::kErrRange, "Invalid record number = " + std::to_string(wanted) + " " + InParens(a));
    return;
  }
  const bool append = wanted > a.RecCount;
  int32_t n = static_cast<int32_t>(wanted);
  if (append) {
    if (!RoomToAppend(a)) {
      base::Fail(base::kErrRange,
                 "Invalid record number = " + std::to_string(int64_t{a.RecCount} + 1) + " " + InParens(a));
      return;
    }
    n = a.RecCount + 1;
    a.RecCount = n;
    a.RecNo = n;
  }
  if (whole_record && Db().DiskSpinner) DiskActivityTick();
  Shared().ErrorText.clear();
  Shared().ErrorCode = 0;
  const int err = platform::WriteAt(a.File, RecordOffset(a, n), a.RecBuf, bytes);
  WroteAt(a, n, err, bytes);
  if (append) {
    a.State = kAppended;  // the end byte goes after the last good record
    if (err != 0) {
      // The record is not in the file: the count must not claim it.
      a.RecCount = old_count;
      a.RecNo = old_recno;
    } else if (whole_record && Db().CommitWrites) {
      CommitDbf(a);
    }
  } else {
    if (a.State != kAppended) a.State = kChangedInPlace;
    if (err == 0 && Db().CommitWrites) FlushHandle(a.File);
  }
  if (err != 0) base::Fail(static_cast<int16_t>(err), InParens(a));
}

}  // namespace

void WriteRecord(WorkArea& a, int64_t n) { WriteAtRecord(a, n, a.RecLen, true); }

void WriteDeleteFlag(WorkArea& a, int64_t n) { WriteAtRecord(a, n, 1, false); }

void CommitDbf(WorkArea& a) {
  if (a.File < 0) return;
  Shared().ErrorCode = 0;
  const bool changed = a.State == kChangedInPlace || a.State == kAppended;
  if (!changed) {
    a.State = kOpenClean;
    return;
  }
  if (int err = WriteHeaderAndEnd(a)) {
    // State stays: a later commit or the close writes the header again.
    base::Fail(static_cast<int16_t>(err), InParens(a));
    return;
  }
  a.State = kOpenClean;
  if (ForceToDisk(a.File) != 0) base::Fail(base::kErrDupHandle, kFlushCloseText);
}

void CommitDbf() { CommitDbf(CurrentWorkArea()); }

void CloseDbf(WorkArea& a) {
  Shared().ErrorCode = 0;
  int err = 0;
  if (a.File >= 0) {
    if (a.State == kChangedInPlace || a.State == kAppended) err = WriteHeaderAndEnd(a);
    const int close_err = platform::CloseFile(a.File);
    if (err == 0) err = close_err;
    a.File = -1;
  }
  FreeMemory(a);
  a.State = kClosed;
  if (err != 0) base::Fail(static_cast<int16_t>(err), InParens(a));
}

void FlushHandle(int file) {
  if (!Db().CommitWrites) return;
  if (ForceToDisk(file) != 0) base::Fail(base::kErrDupHandle, kFlushCloseText);
}

void DiskActivityTick() {
  static constexpr uint8_t kSteps[4] = {0x10, 0x1F, 0x11, 0x1E};
  DbState& db = Db();
  db.SpinnerStep = static_cast<uint8_t>((db.SpinnerStep + 1) % 4);
  const int col0 = db.SpinnerCol - 1;
  const int row0 = db.SpinnerRow - 1;
  if (col0 < 0 || col0 >= platform::kScreenCols || row0 < 0 || row0 >= platform::kScreenRows) return;
  platform::VideoCell(col0, row0).ch = kSteps[db.SpinnerStep];
}

}  // namespace korvelt::db
