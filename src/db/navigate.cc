#include "db/navigate.h"

#include <string>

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

namespace korvelt::db {

namespace {

using base::Shared;

// The caller's buffer from the record just read.
void Show(WorkArea& a) { RecordToBuffer(a, RecordImage(a)); }

// Whether the record just read is visible. The filter looks at the
// caller's buffer, so the record is converted for it first; without a
// filter only the deletion flag is looked at and nothing is converted.
bool Visible(WorkArea& a) {
  if (!a.InUse) return true;
  if (a.Image[0] == kDeletedFlag && Shared().HideDeleted) return false;
  if (!a.Filter) return true;
  Show(a);
  CurrentRecord(a);  // a filter may look at RecBuf too
  return a.Filter();
}

void PastTheEnd(WorkArea& a, bool with_index) {
  ClearBuffer(a);
  a.RecNo = a.RecCount + 1;
  a.EofFlag = true;
  if (with_index) Index().SyncIndex();
}

// GoTop's steps. Records passed over are read and tested, and only the one
// the move ends on is converted into the caller's buffer.
base::Fault Top(WorkArea& a) {
  int32_t n = IndexInUse() ? Index().FindFirstRec() : 1;
  if (base::Fault f = ReadRecord(a, n)) return f;
  bool on_record = true;
  base::Fault fault;
  while (!Visible(a) && !a.EofFlag) {
    const bool with_index = IndexInUse();
    int64_t next;
    if (with_index) {
      next = Index().FindNextRec();
      if (Index().IndexEOF()) next = int64_t{a.RecCount} + 1;
    } else {
      next = int64_t{n} + 1;
    }
    if (next <= a.RecCount) {
      n = static_cast<int32_t>(next);
      if ((fault = ReadRecord(a, n))) break;
    } else {
      PastTheEnd(a, with_index);
      on_record = false;
    }
  }
  if (on_record && !fault) Show(a);
  if (IndexInUse()) Index().SaveKeys();
  return fault;
}

// SKIP(1)'s shortcut: the record after the current one, when that is no
// more than the next record of the file (no index, no filter), is already
// in the read-ahead block, and is visible by its deletion flag alone. Its
// bytes there, or nullptr (then the general path takes the step).
const uint8_t* NextInAhead(const WorkArea& a) {
  if (a.EofFlag || a.Filter || a.RecNo < 1 || a.RecNo >= a.RecCount || IndexInUse()) return nullptr;
  const uint8_t* image = AheadImage(a, a.RecNo + 1);
  if (!image || (image[0] == kDeletedFlag && Shared().HideDeleted)) return nullptr;
  return image;
}

}  // namespace

bool RecVisible() {
  WorkArea& a = CurrentWorkArea();
  if (!a.InUse) return true;
  if (a.Image[0] == kDeletedFlag && Shared().HideDeleted) return false;
  if (!a.Filter) return true;
  CurrentRecord(a);
  return a.Filter();
}

void GoTop() {
  WorkArea* a = InUse("GoTop");
  if (!a || a->RecCount == 0) return;
  base::BeginOperation();
  base::ConcludeWithHooks(Top(*a));
}

void GoBottom() {
  WorkArea* a = InUse("GoBottom");
  if (!a || a->RecCount == 0) return;
  base::BeginOperation();
  const bool with_index = IndexInUse();
  int32_t n = with_index ? Index().FindLastRec() : a->RecCount;
  if (base::Fault f = ReadRecord(*a, n)) return base::Conclude(f);
  // A record that cannot be read is passed over on the way back, and the
  // first such failure is the one reported.
  base::Fault first;
  bool on_record = true;
  bool at_top = false;
  while (!Visible(*a) && !at_top) {
    if (with_index) {
      n = Index().FindPriorRec();
      at_top = Index().IndexBOF();
    } else {
      at_top = a->BofFlag;
      --n;
    }
    if (n > 0 && !at_top) {
      base::KeepFirst(first, ReadRecord(*a, n));
      at_top = with_index ? Index().IndexBOF() : a->BofFlag;
    } else {
      at_top = true;
      PastTheEnd(*a, with_index);
      on_record = false;
    }
  }
  if (on_record) Show(*a);
  if (IndexInUse()) Index().SaveKeys();
  base::ConcludeWithHooks(first);
}

namespace {

// SKIP's general path, kept out of SKIP so that its shortcut (NextInAhead)
// runs without this set-up.
[[gnu::noinline]] void Skip(WorkArea* a, int32_t count) {
  if ((a->EofFlag && count > 0) || (a->BofFlag && count < 0)) return;
  a->BofFlag = true;
  a->EofFlag = true;
  if (a->RecCount == 0) return;
  a->BofFlag = false;
  a->EofFlag = false;
  base::BeginOperation();
  const bool with_index = IndexInUse();
  int32_t cur = a->RecNo;
  int32_t moved = 0;
  bool hit_end = false;
  while (moved != count && !hit_end) {
    if (count > 0) {
      if (with_index) {
        const int32_t prev = cur;
        cur = Index().FindNextRec();
        hit_end = cur == prev;
      } else if (a->RecNo >= a->RecCount) {
        hit_end = true;
        cur = a->RecCount;
      } else {
        cur = a->RecNo + 1;
      }
      if (base::Fault f = ReadRecord(*a, cur)) return base::Conclude(f);
      if (Visible(*a)) ++moved;
    } else {
      if (with_index) {
        const int32_t prev = cur;
        cur = Index().FindPriorRec();
        hit_end = cur == prev;
      } else if (a->RecNo <= 1) {
        hit_end = true;
        cur = 1;
      } else {
        cur = a->RecNo - 1;
      }
      if (base::Fault f = ReadRecord(*a, cur)) return base::Conclude(f);
      if (Visible(*a)) --moved;
    }
  }
  base::Fault fault;
  if (hit_end && count > 0) {
    PastTheEnd(*a, with_index);
  } else if (hit_end && count < 0) {
    fault = Top(*a);
    a->BofFlag = true;
    if (with_index) Index().SetIndexBOF();
  } else {
    Show(*a);
  }
  if (with_index) Index().SaveKeys();
  base::ConcludeWithHooks(fault);
}

}  // namespace

void SKIP(int32_t count) {
  WorkArea* a = InUse("SKIP");
  if (!a || count == 0) return;
  const uint8_t* next = count == 1 ? NextInAhead(*a) : nullptr;
  if (!next) return Skip(a, count);
  // As the general path ends, with the buffer filled last (it records no
  // error), so that the step is no more than a call.
  if (Db().DiskSpinner) DiskActivityTick();
  TakeFromAhead(*a, a->RecNo + 1, next);
  base::ConcludeSuccess();
  Show(*a);
}

void GO(int32_t n) {
  base::BeginOperation();
  WorkArea* a = InUse("GO");
  if (!a) return;
  a->BofFlag = true;
  a->EofFlag = true;
  if (a->RecCount == 0) return;
  a->BofFlag = false;
  a->EofFlag = false;
  if (n == 0) n = 1;
  if (n > a->RecCount) n = a->RecCount;
  base::Fault fault = ReadRecord(*a, n);
  if (!fault) {
    Show(*a);
    if (IndexInUse()) {
      Index().SyncIndex();
      Index().SaveKeys();
    }
  }
  base::ConcludeWithHooks(fault);
}

int32_t RecCount() {
  WorkArea* a = InUse("RecCount");
  return a ? a->RecCount : 0;
}

int32_t RecNo() {
  base::BeginOperation();
  WorkArea* a = InUse("RecNo");
  return a ? a->RecNo : 0;
}

bool Eof() {
  if (IndexInUse()) return Index().IndexEOF();
  return CurrentWorkArea().EofFlag;
}

bool Bof() {
  if (IndexInUse()) return Index().IndexBOF();
  return CurrentWorkArea().BofFlag;
}

}  // namespace korvelt::db
