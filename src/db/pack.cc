// PACK: removing the records marked deleted.
//
// The original file is never rewritten in place. From the first deleted
// record on, the kept records go to a new file beside it, which is finished
// (end byte, header count and date), forced to disk and renamed over the
// original in one step. A kill at any instant leaves either the original or
// the complete packed file; an abort or an error leaves the original.

#include <cmath>
#include <cstring>
#include <string>

#include "base/base.h"
#include "base/error.h"
#include "db/dbf_format.h"
#include "db/navigate.h"
#include "db/record_buffer.h"
#include "db/record_file.h"
#include "db/update.h"
#include "db/workarea.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file.h"
#include "platform/keyboard.h"
#include "platform/memory.h"

namespace korvelt::db {

namespace {

using base::Shared;

constexpr size_t kCopyBlock = 1 << 20;

// Reads keys until Y or N (upper-cased); extended keys are passed over.
char AskYesNo() {
  for (;;) {
    const uint8_t key = platform::ReadKey();
    if (key == 0) {
      platform::ReadKey();
      continue;
    }
    const char c = static_cast<char>(key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key);
    if (c == 'Y' || c == 'N') return c;
  }
}

// The packed file while it is built. Removed again unless Finish succeeded.
class PackedFile {
 public:
  explicit PackedFile(WorkArea& area) : a_(area) {}
  PackedFile(const PackedFile&) = delete;
  PackedFile& operator=(const PackedFile&) = delete;
  ~PackedFile() { Discard(); }

  // Creates the file and copies the header and records 1 .. first_deleted-1
  // of the original into it. 0 or an error number.
  int Begin(int32_t first_deleted) {
    size_t room = kCopyBlock;
    if (room < a_.RecLen) room = a_.RecLen;
    buffer_ = static_cast<uint8_t*>(platform::TryAllocate(room));
    if (!buffer_) {
      room = a_.RecLen > a_.HeaderLen ? a_.RecLen : a_.HeaderLen;
      buffer_ = static_cast<uint8_t*>(platform::TryAllocate(room));
      if (!buffer_) return base::kErrMemory;
    }
    capacity_ = room;
    path_ = a_.Path + kPackSuffix;
    if (int err = platform::OpenFile(path_, platform::OpenMode::kCreate, &fd_)) {
      path_.clear();
      return err;
    }
    platform::CopyFileMode(a_.File, fd_);  // best effort: same permissions as the original
    const uint64_t prefix = a_.HeaderLen + static_cast<uint64_t>(first_deleted - 1) * a_.RecLen;
    while (end_ < prefix) {
      const size_t want = prefix - end_ < capacity_ ? static_cast<size_t>(prefix - end_) : capacity_;
      size_t got = 0;
      if (int err = platform::ReadAt(a_.File, end_, buffer_, want, &got)) return err;
      if (got < want) return 100;  // the records just read are gone: disk read error
      if (int err = platform::WriteAt(fd_, end_, buffer_, want)) return err;
      end_ += want;
    }
    return 0;
  }

  int Add(const uint8_t* record) {
    if (used_ + a_.RecLen > capacity_)
      if (int err = Flush()) return err;
    std::memcpy(buffer_ + used_, record, a_.RecLen);
    used_ += a_.RecLen;
    return 0;
  }

  // End byte, header count and date, forced to disk, renamed over the
  // original; the workarea's handle becomes the packed file's.
  int Finish(int32_t kept) {
    if (used_ + 1 > capacity_)
      if (int err = Flush()) return err;
    buffer_[used_++] = kEndOfFile;
    if (int err = Flush()) return err;
    uint8_t header[kHeaderPrefix];
    std::memcpy(header, a_.Header, sizeof header);
    StampHeader(header, a_.Dbase2, platform::Today(), kept);
    if (int err = platform::WriteAt(fd_, 0, header, 8)) return err;
    if (int err = platform::SyncFile(fd_)) return err;
    if (int err = platform::RenameFile(path_, a_.Path)) return err;
    platform::CloseFile(a_.File);  // the old file is gone from the directory either way
    a_.File = fd_;
    fd_ = -1;
    path_.clear();
    std::memcpy(a_.Header, header, sizeof header);
    ForgetReadAhead(a_);
    return 0;
  }

  void Discard() {
    if (fd_ >= 0) platform::CloseFile(fd_);
    fd_ = -1;
    if (!path_.empty()) platform::RemoveFile(path_);
    path_.clear();
    platform::Release(buffer_);
    buffer_ = nullptr;
  }

 private:
  int Flush() {
    if (used_ == 0) return 0;
    if (int err = platform::WriteAt(fd_, end_, buffer_, used_)) return err;
    end_ += used_;
    used_ = 0;
    return 0;
  }

  WorkArea& a_;
  std::string path_;
  int fd_ = -1;
  uint8_t* buffer_ = nullptr;
  size_t capacity_ = 0;
  size_t used_ = 0;
  uint64_t end_ = 0;
};

// ReadRecord without the halt check, so the packed file can be removed
// before the program would end.
bool ReadQuietly(WorkArea& a, int32_t n) {
  base::SharedState& s = Shared();
  const bool halt = s.HaltOnError;
  s.HaltOnError = false;
  ReadRecord(a, n);
  s.HaltOnError = halt;
  return s.ErrorCode == 0;
}

}  // namespace

void PACK() {
  base::SharedState& s = Shared();
  WorkArea& a = CurrentWorkArea();
  if (!a.InUse) {
    base::Fail(base::kErrNoDatabase, "No database in use. (PACK)");
    return;
  }
  if (a.RecCount == 0) return;
  if (s.PackConfirm) {
    platform::WriteLn();
    platform::Write("Pack " + a.Name + "? [y/n] ");
    if (AskYesNo() == 'N') return;
  }
  const bool progress = Db().PackProgress;
  if (progress) {
    platform::WriteLn();
    platform::Write("0% complete.\r");
  }

  PackedFile packed(a);
  const int32_t total = a.RecCount;
  int32_t examined = 0;
  int32_t kept = 0;
  int32_t target = 0;  // first free slot; 0 while none
  bool moved = false;  // a kept record has gone to a new place
  auto fail = [&](int err) {
    packed.Discard();
    base::Fail(static_cast<int16_t>(err), "Error packing " + a.Name);
  };

  while (examined < total) {
    if (platform::KeyPressed()) {
      const uint8_t key = platform::ReadKey();
      if (key == 0) {
        platform::ReadKey();
      } else if (key == platform::kKeyEsc && !moved) {
        platform::WriteLn();
        platform::Write("Abort Pack? [y/n] ");
        if (AskYesNo() == 'Y') {
          packed.Discard();
          GoBottom();
          return;
        }
      }
    }
    ++examined;
    if (progress) {
      const long percent = std::lround(static_cast<double>(examined) / total * 100.0);
      platform::Write(std::to_string(percent) + "% complete.\r");
    }
    if (!ReadQuietly(a, examined)) {
      packed.Discard();
      base::HaltCheck();
      return;
    }
    if (a.RecBuf[0] != kDeletedFlag) {
      ++kept;
      if (target != 0) {
        if (int err = packed.Add(a.RecBuf)) return fail(err);
        ++target;
        moved = true;
      }
    } else if (target == 0) {
      target = examined;
      if (int err = packed.Begin(examined)) return fail(err);
    }
  }
  if (progress) platform::WriteLn();

  if (target == 0) {
    // Nothing deleted: the records stay where they are; only the end byte
    // goes after the last one.
    const uint64_t end = a.HeaderLen + static_cast<uint64_t>(kept) * a.RecLen;
    int err = platform::TruncateFile(a.File, end);
    if (err == 0) {
      const uint8_t eof = kEndOfFile;
      err = platform::WriteAt(a.File, end, &eof, 1);
    }
    a.State = kAppended;
    if (err != 0) {
      // Reported as is: reading record 1 below would clear the error.
      base::Fail(static_cast<int16_t>(err), "Error packing " + a.Name);
      return;
    }
  } else {
    if (int err = packed.Finish(kept)) return fail(err);
    a.State = kAppended;
  }
  a.RecCount = kept;
  if (kept > 0) {
    ReadRecord(a, 1);
    if (s.ErrorCode == 0) RecordToBuffer(a);
  } else {
    ClearRecord();
    a.RecNo = 0;
    a.EofFlag = true;
    a.BofFlag = true;
  }
}

}  // namespace korvelt::db
