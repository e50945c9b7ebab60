#include "db/update.h"

#include "base/base.h"
#include "base/error.h"
#include "db/dbf_format.h"
#include "db/index_link.h"
#include "db/record_buffer.h"
#include "db/record_file.h"
#include "db/workarea.h"

namespace korvelt::db {

namespace {

using base::Shared;

void SetDeleteFlag(bool deleted) {
  WorkArea& a = CurrentWorkArea();
  if (!a.InUse) {
    Shared().ErrorCode = base::kErrNoDatabase;
    return;
  }
  if (a.RecNo < 1 || a.RecNo > a.RecCount) return;
  static_cast<uint8_t*>(a.UserBuf)[0] = deleted ? 1 : 0;
  a.RecBuf[0] = deleted ? kDeletedFlag : kPresentFlag;
  WriteDeleteFlag(a, a.RecNo);
}

}  // namespace

void APPEND() {
  WorkArea& a = CurrentWorkArea();
  if (!a.InUse) {
    base::FailCode(base::kErrNoDatabase);
    return;
  }
  BufferToRecord(a);
  WriteRecord(a, a.RecCount + int64_t{1});
  RecordToBuffer(a);
  if (IndexInUse()) {
    Index().AppendKeys();
    Index().SaveKeys();
  }
  a.RecNo = a.RecCount;
  a.EofFlag = false;
  a.BofFlag = false;
  base::HaltCheck();
}

void DELETE() { SetDeleteFlag(true); }

void RECALL() { SetDeleteFlag(false); }

void ConfirmPackOff() { Shared().PackConfirm = false; }

void PackProgressOn() { Db().PackProgress = true; }

}  // namespace korvelt::db
