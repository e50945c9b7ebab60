#include "db/update.h"

#include <cstring>

#include "base/base.h"
#include "base/error.h"
#include "base/fault.h"
#include "db/dbf_format.h"
#include "db/internal/current_area.h"
#include "db/internal/index_link.h"
#include "db/internal/record_convert.h"
#include "db/internal/record_file.h"
#include "db/internal/record_plan.h"
#include "db/workarea.h"
#include "platform/error_numbers.h"

namespace korvelt::db {

namespace {

using base::Shared;

void SetDeleteFlag(bool deleted) {
  WorkArea& a = CurrentWorkArea();
  if (!a.InUse) {
    base::NoteCode(platform::kErrNoDatabase);
    return;
  }
  if (a.RecNo < 1 || a.RecNo > a.RecCount) return;
  if (base::Fault refused = RefuseWrite(a, deleted ? "DELETE" : "RECALL")) return base::Conclude(refused);
  auto* user = static_cast<uint8_t*>(a.UserBuf);
  const uint8_t user_before = user[0];
  const uint8_t flag_before = CurrentRecord(a)[0];
  user[0] = deleted ? 1 : 0;
  a.RecBuf[0] = deleted ? kDeletedFlag : kPresentFlag;
  const base::Fault fault = WriteDeleteFlag(a, a.RecNo);
  if (fault && fault.code != platform::kErrDupHandle) {
    // The byte is not in the file (219 is a failed flush after a good
    // write): the buffers go on showing what the file holds.
    user[0] = user_before;
    a.RecBuf[0] = flag_before;
  }
  base::Conclude(fault);
}

}  // namespace

void APPEND() {
  WorkArea& a = CurrentWorkArea();
  if (!a.InUse) return base::Conclude(base::CodeOnly(platform::kErrNoDatabase));
  if (base::Fault refused = RefuseWrite(a, "APPEND")) return base::Conclude(refused);
  // An index that cannot take the new key refuses the record before it is
  // written (the hook records the error): file and index always agree.
  if (IndexInUse() && !IndexCanChangeKeys(true)) return;
  // What the workarea shows, for the case the write fails: then it is as
  // before the call, and no index learns of a record that is not there.
  const int32_t count = a.RecCount;
  const bool eof = a.EofFlag;
  const bool bof = a.BofFlag;
  std::memcpy(a.Saved.get(), CurrentRecord(a), a.RecLen);
  BufferToRecord(a);
  const base::Fault fault = WriteRecord(a, int64_t{count} + 1);
  if (a.RecCount == count) {  // not written (WriteRecord kept RecNo)
    std::memcpy(a.RecBuf.get(), a.Saved.get(), a.RecLen);
    a.EofFlag = eof;
    a.BofFlag = bof;
    return base::Conclude(fault);
  }
  // Written; a fault now is a failed commit (CommitWrites on), reported
  // with the record in place.
  RecordToBuffer(a);
  base::BeginOperation();
  if (IndexInUse()) {
    Index().AppendKeys();
    Index().SaveKeys();
  }
  a.RecNo = a.RecCount;
  a.EofFlag = false;
  a.BofFlag = false;
  base::ConcludeWithHooks(fault);
}

void DELETE() { SetDeleteFlag(true); }

void RECALL() { SetDeleteFlag(false); }

void ConfirmPackOff() { Shared().PackConfirm = false; }

void PackProgressOn() { Db().PackProgress = true; }

}  // namespace korvelt::db
