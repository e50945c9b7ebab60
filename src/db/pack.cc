// PACK: removing the records marked deleted.
//
// The original file is never rewritten in place. From the first deleted
// record on, the kept records go to a new file that nobody sees yet, which
// is finished (end byte, header count and date), forced to disk and renamed
// over the original in one step. A kill at any instant leaves either the original or
// the complete packed file; an abort or an error leaves the original.

#include <cstring>
#include <string>

#include "base/base.h"
#include "base/error.h"
#include "base/fault.h"
#include "db/dbf_format.h"
#include "db/internal/current_area.h"
#include "db/internal/record_convert.h"
#include "db/internal/record_file.h"
#include "db/internal/record_plan.h"
#include "db/navigate.h"
#include "db/record_buffer.h"
#include "db/update.h"
#include "db/workarea.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/error_numbers.h"
#include "platform/file.h"
#include "platform/keyboard.h"
#include "platform/new_file.h"

namespace korvelt::db {

namespace {

using base::Shared;

constexpr size_t kBlockBytes = 1 << 20;

// Reads keys until Y or N (upper-cased); extended keys are passed over.
char AskYesNo() {
  for (;;) {
    const uint8_t key = platform::ReadKey();
    if (key == 0) {
      platform::ReadKey();
      continue;
    }
    const char c = base::UpperAscii(static_cast<char>(key));
    if (c == 'Y' || c == 'N') return c;
  }
}

// Takes a waiting key, if any; true when it was Esc and the operator then
// answered Y to "Abort Pack? [y/n] ".
bool AbortAsked() {
  if (!platform::KeyPressed()) return false;
  const uint8_t key = platform::ReadKey();
  if (key == 0) {
    platform::ReadKey();
    return false;
  }
  if (key != platform::kKeyEsc) return false;
  platform::WriteLn();
  platform::Write("Abort Pack? [y/n] ");
  return AskYesNo() == 'Y';
}

// The packed file while it is built (platform/new_file.h): unnamed, or
// under its temporary name, until Commit renames it over the original.
// Dropped again unless committed.
class PackedFile {
 public:
  explicit PackedFile(WorkArea& area) : a_(area) {}
  PackedFile(const PackedFile&) = delete;
  PackedFile& operator=(const PackedFile&) = delete;

  // Starts the file that will take the place of the one the data file's
  // name (through any symbolic links) ends at, with the original's owner,
  // group and permissions, locked like the original, and puts the
  // original's header and its records before the first deleted one in.
  // Those records were read already: the kernel copies them, the program
  // does not read them again.
  base::Fault Begin(int32_t first_deleted) {
    size_t room = kBlockBytes;  // more than any record
    if (!buffer_.Allocate(room)) {
      room = a_.RecLen;
      if (!buffer_.Allocate(room)) return base::Failed(platform::kErrMemory, Failing());
    }
    capacity_ = room;
    target_ = platform::ResolveLinks(a_.Path);
    if (int err = file_.Begin(target_)) return base::Failed(err, Failing());
    const int fd = file_.fd();
    if (int err = platform::LockFile(fd)) return base::Failed(err, Failing());
    if (int err = platform::CopyFileAccess(a_.File.fd(), fd)) return base::Failed(err, Failing());
    const uint64_t prefix = a_.HeaderLen + static_cast<uint64_t>(first_deleted - 1) * a_.RecLen;
    uint64_t copied = 0;
    if (int err = platform::CopyRange(a_.File.fd(), 0, fd, 0, prefix, &copied)) return base::Failed(err, Failing());
    if (copied < prefix) return base::Failed(platform::kErrUnexpectedEof, Failing());
    end_ = prefix;
    return {};
  }

  base::Fault Add(const uint8_t* record) {
    if (used_ + a_.RecLen > capacity_)
      if (base::Fault f = Flush()) return f;
    std::memcpy(buffer_.get() + used_, record, a_.RecLen);
    used_ += a_.RecLen;
    return {};
  }

  // End byte, header count and date, all of it forced to disk: what is
  // left is the rename.
  base::Fault Finish(int32_t kept) {
    if (used_ + 1 > capacity_)
      if (base::Fault f = Flush()) return f;
    buffer_[used_++] = kEndOfFile;
    if (base::Fault f = Flush()) return f;
    std::memcpy(header_, a_.Header, sizeof header_);
    StampHeader(header_, a_.Dbase2, platform::Today(), kept);
    if (int err = platform::WriteAt(file_.fd(), 0, header_, 8)) return base::Failed(err, Failing());
    if (int err = file_.Sync()) return base::Failed(err, Failing());
    return {};
  }

  // Renamed over the original; the workarea's handle (and lock) becomes
  // the packed file's. REQUIRES: Finish succeeded.
  base::Fault Commit() {
    // The name must still lead to the file this workarea has open.
    platform::FileId there;
    if (int err = platform::IdentityOfName(target_, &there)) return base::Failed(err, Failing());
    if (!(there == a_.Id)) return base::Failed(platform::kErrAccessDenied, Failing());
    platform::FileId id;
    if (int err = platform::IdentityOf(file_.fd(), &id)) return base::Failed(err, Failing());
    if (int err = file_.Commit()) return base::Failed(err, Failing());
    a_.File = platform::FileHandle(file_.Release());  // the original's handle and lock go
    a_.Id = id;
    std::memcpy(a_.Header, header_, sizeof header_);
    ForgetReadAhead(a_);
    buffer_.reset();
    return {};
  }

  void Discard() {
    file_.Abandon();
    buffer_.reset();
  }

 private:
  // "Error packing NAME", and what is in the way when something that is
  // not this program's has the packed file's temporary name.
  std::string Failing() const {
    const std::string& way = file_.InTheWay();
    return "Error packing " + a_.Name + (way.empty() ? "" : ": " + way + " is in the way");
  }

  base::Fault Flush() {
    if (used_ == 0) return {};
    if (int err = platform::WriteAt(file_.fd(), end_, buffer_.get(), used_)) return base::Failed(err, Failing());
    end_ += used_;
    used_ = 0;
    return {};
  }

  WorkArea& a_;
  std::string target_;  // the original, at the end of any links
  platform::NewFile file_;
  uint8_t header_[kHeaderPrefix] = {};
  platform::OwnedArray<uint8_t> buffer_;
  size_t capacity_ = 0;
  size_t used_ = 0;
  uint64_t end_ = 0;
};

// The percentage shown after `examined` of `total` records, rounded half up.
long Percent(int32_t examined, int32_t total) {
  return static_cast<long>((int64_t{examined} * 200 + total) / (int64_t{total} * 2));
}

}  // namespace

void PACK() {
  WorkArea* area = InUse("PACK");
  if (!area) return;
  if (base::Fault refused = RefuseWrite(*area, "PACK")) return base::Conclude(refused);
  if (area->RecCount == 0) return;
  WorkArea& a = *area;
  if (Shared().PackConfirm) {
    platform::WriteLn();
    platform::Write("Pack " + a.Name + "? [y/n] ");
    if (AskYesNo() == 'N') return;
  }
  const bool progress = Db().PackProgress;
  if (progress) {
    platform::WriteLn();
    platform::Write("0% complete.\r");
  }

  // The records are read a block at a time; the keyboard is looked at once
  // per block and once per change of the percentage, which keeps Esc
  // prompt without asking the keyboard for every record.
  size_t per_block = kBlockBytes / a.RecLen;
  if (per_block == 0) per_block = 1;
  if (Db().PackBlockRecords > 0) per_block = static_cast<size_t>(Db().PackBlockRecords);
  platform::OwnedArray<uint8_t> block;
  if (!block.Allocate(per_block * a.RecLen)) {
    per_block = 1;
    if (!block.Allocate(a.RecLen)) return base::Conclude(base::Failed(platform::kErrMemory, "Error packing " + a.Name));
  }

  PackedFile packed(a);
  const int32_t total = a.RecCount;
  int32_t examined = 0;
  int32_t kept = 0;
  bool packing = false;  // a deleted record was found: the packed file exists
  long shown = 0;
  auto fail = [&](base::Fault fault) {
    packed.Discard();
    base::Conclude(fault);
  };
  auto abort = [&] {
    packed.Discard();
    GoBottom();
  };

  while (examined < total) {
    if (AbortAsked()) return abort();
    const int32_t left = total - examined;
    const int32_t n = static_cast<size_t>(left) < per_block ? left : static_cast<int32_t>(per_block);
    const size_t bytes = static_cast<size_t>(n) * a.RecLen;
    size_t got = 0;
    if (Db().DiskSpinner) DiskActivityTick();
    if (int err = platform::ReadAt(a.File.fd(), a.HeaderLen + static_cast<uint64_t>(examined) * a.RecLen, block.get(),
                                   bytes, &got))
      return fail(base::Failed(err, "(" + a.Name + ")"));
    if (got < bytes) return fail(base::Failed(platform::kErrUnexpectedEof, "(" + a.Name + ")"));
    for (int32_t r = 0; r < n; ++r) {
      const uint8_t* record = block.get() + static_cast<size_t>(r) * a.RecLen;
      ++examined;
      if (progress) {
        const long percent = Percent(examined, total);
        if (percent != shown) {
          shown = percent;
          platform::Write(std::to_string(percent) + "% complete.\r");
          platform::ShowScreenNow();  // the figure on the screen is the current one
          if (AbortAsked()) return abort();
        }
      }
      if (record[0] != kDeletedFlag) {
        ++kept;
        if (packing)
          if (base::Fault f = packed.Add(record)) return fail(f);
      } else if (!packing) {
        packing = true;
        if (base::Fault f = packed.Begin(examined)) return fail(f);
      }
    }
  }
  if (progress) platform::WriteLn();

  if (!packing) {
    // The last word before the original is changed.
    if (AbortAsked()) return abort();
    // Nothing deleted: the records stay where they are; only the end byte
    // goes after the last one (anything past it is not data), and the
    // commit or close writes count and date.
    const uint64_t end = a.HeaderLen + static_cast<uint64_t>(kept) * a.RecLen;
    int err = platform::TruncateFile(a.File.fd(), end);
    if (err == 0) {
      const uint8_t eof = kEndOfFile;
      err = platform::WriteAt(a.File.fd(), end, &eof, 1);
    }
    a.State = kAppended;
    ForgetReadAhead(a);
    if (err != 0) return base::Conclude(base::Failed(err, "Error packing " + a.Name));
  } else {
    if (base::Fault f = packed.Finish(kept)) return fail(f);
    // The last word before the rename, after the sync that may have taken
    // a while: an Esc typed meanwhile still stops it.
    if (AbortAsked()) return abort();
    if (base::Fault f = packed.Commit()) return fail(f);
    // Count, date and end byte are in the packed file and on disk: a
    // commit now has nothing to do.
    a.State = kOpenClean;
  }
  // Past stopping: an Esc typed from here on was meant for the pack.
  platform::DropWaitingEsc();
  a.RecCount = kept;
  if (kept > 0) {
    base::Fault fault = ReadRecord(a, 1);
    if (!fault) RecordToBuffer(a, RecordImage(a));
    base::Conclude(fault);
  } else {
    ClearBuffer(a);
    a.RecNo = 0;
    a.EofFlag = true;
    a.BofFlag = true;
    base::Conclude({});
  }
}

}  // namespace korvelt::db
