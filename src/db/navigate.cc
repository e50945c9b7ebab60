#include "db/navigate.h"

#include <string>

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

// Read record n: ReadRecord, then RecordToBuffer. True when it succeeded.
bool Read(WorkArea& a, int32_t n) {
  ReadRecord(a, n);
  if (Shared().ErrorCode != 0) return false;
  RecordToBuffer(a, RecordImage(a));
  return true;
}

// RecVisible for a workarea at hand (the moves below ask it per record).
bool Visible(const WorkArea& a) {
  bool visible = true;
  if (a.InUse) {
    if (a.RecBuf[0] == kDeletedFlag && Shared().HideDeleted) visible = false;
    if (visible && a.Filter) visible = a.Filter();
  }
  return visible;
}

void PastTheEnd(WorkArea& a, bool with_index) {
  ClearRecord();
  a.RecNo = a.RecCount + 1;
  a.EofFlag = true;
  if (with_index) Index().SyncIndex();
}

}  // namespace

bool RecVisible() { return Visible(CurrentWorkArea()); }

void GoTop() {
  WorkArea* a = InUse("GoTop");
  if (!a || a->RecCount == 0) return;
  int32_t n = IndexInUse() ? Index().FindFirstRec() : 1;
  if (!Read(*a, n)) return;
  while (!Visible(*a) && !a->EofFlag && Shared().ErrorCode == 0) {
    const bool with_index = IndexInUse();
    if (with_index) {
      n = Index().FindNextRec();
      if (Index().IndexEOF()) n = a->RecCount + 1;
    } else {
      ++n;
    }
    if (n <= a->RecCount) {
      Read(*a, n);
    } else {
      PastTheEnd(*a, with_index);
    }
  }
  if (IndexInUse()) Index().SaveKeys();
}

void GoBottom() {
  WorkArea* a = InUse("GoBottom");
  if (!a || a->RecCount == 0) return;
  const bool with_index = IndexInUse();
  int32_t n = with_index ? Index().FindLastRec() : a->RecCount;
  if (!Read(*a, n)) return;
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
      Read(*a, n);
      at_top = with_index ? Index().IndexBOF() : a->BofFlag;
    } else {
      at_top = true;
      PastTheEnd(*a, with_index);
    }
  }
  if (IndexInUse()) Index().SaveKeys();
}

void SKIP(int32_t count) {
  WorkArea* a = InUse("SKIP");
  if (!a || count == 0) return;
  if ((a->EofFlag && count > 0) || (a->BofFlag && count < 0)) return;
  a->BofFlag = true;
  a->EofFlag = true;
  if (a->RecCount == 0) return;
  a->BofFlag = false;
  a->EofFlag = false;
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
      } else {
        cur = a->RecNo + 1;
        if (cur > a->RecCount) {
          hit_end = true;
          cur = a->RecCount;
        }
      }
      if (!Read(*a, cur)) return;
      if (Visible(*a)) ++moved;
    } else {
      if (with_index) {
        const int32_t prev = cur;
        cur = Index().FindPriorRec();
        hit_end = cur == prev;
      } else {
        cur = a->RecNo - 1;
        if (cur <= 0) {
          hit_end = true;
          cur = 1;
        }
      }
      if (!Read(*a, cur)) return;
      if (Visible(*a)) --moved;
    }
  }
  if (hit_end && count > 0) PastTheEnd(*a, with_index);
  if (hit_end && count < 0) {
    GoTop();
    a->BofFlag = true;
    if (with_index) Index().SetIndexBOF();
  }
  if (with_index) Index().SaveKeys();
}

void GO(int32_t n) {
  Shared().ErrorCode = 0;
  WorkArea* a = InUse("GO");
  if (!a) return;
  a->BofFlag = true;
  a->EofFlag = true;
  if (a->RecCount == 0) return;
  a->BofFlag = false;
  a->EofFlag = false;
  if (n == 0) n = 1;
  if (n > a->RecCount) n = a->RecCount;
  ReadRecord(*a, n);
  if (Shared().ErrorCode == 0) {
    RecordToBuffer(*a);
    if (IndexInUse()) {
      Index().SyncIndex();
      Index().SaveKeys();
    }
  }
  base::HaltCheck();
}

int32_t RecCount() {
  WorkArea* a = InUse("RecCount");
  return a ? a->RecCount : 0;
}

int32_t RecNo() {
  Shared().ErrorCode = 0;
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
