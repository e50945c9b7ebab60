/*
 * Fills the base layer's hook table with record moves on the current workarea: next record, first
 * record and a numbered record, plus its EOF flag, name, count, visibility and position. With
 * these, code outside the engine can walk a data file. Each move reads through ReadRecord and
 * loads the caller's buffer with RecordToBuffer only when that read succeeded. Every hook works on
 * CurrentWorkArea, so it moves whichever workarea is selected when it is called.
 */
#include "db/internal/db_hooks.h"

#include "base/error.h"
#include "base/fault.h"
#include "db/internal/current_area.h"
#include "db/internal/record_convert.h"
#include "db/internal/record_file.h"
#include "db/internal/record_plan.h"
#include "db/navigate.h"
#include "db/workarea.h"
#include "platform/error_numbers.h"

namespace korvelt::db {

namespace {

using base::Shared;

// ReadRecord, then RecordToBuffer when it succeeded; the outcome recorded.
void ReadAndShow(WorkArea& a, int32_t n) {
  const base::Fault fault = ReadRecord(a, n);
  if (!fault) RecordToBuffer(a, RecordImage(a));
  base::Conclude(fault);
}

std::string DbfName() { return DBF(); }

}  // namespace

void NextPhysical() {
  WorkArea& a = CurrentWorkArea();
  if (!a.InUse) {
    base::NoteCode(platform::kErrNoDatabase);
    return;
  }
  a.EofFlag = false;
  a.BofFlag = false;
  // The sum is widened to 64 bits so it cannot overflow at the largest record number. At the last
  // record only EofFlag is set, and nothing is read.
  if (a.RecNo + int64_t{1} <= a.RecCount) {
    ReadAndShow(a, a.RecNo + 1);
  } else {
    a.EofFlag = true;
  }
}

bool RawEof() { return CurrentWorkArea().EofFlag; }

void TopPhysical() {
  WorkArea& a = CurrentWorkArea();
  if (!a.InUse) {
    base::NoteCode(platform::kErrNoDatabase);
    return;
  }
  ReadAndShow(a, 1);
}

void GoPhysical(int32_t& n) {
  base::BeginOperation();
  WorkArea& a = CurrentWorkArea();
  if (!a.InUse) return base::Conclude(base::CodeOnly(platform::kErrNoDatabase));
  // A number past the count goes to RecCount + 1, the position after the last record, with EOF set
  // and an empty buffer. A number of 0 or below is a range error and leaves the position alone.
  if (n > a.RecCount) {
    a.RecNo = a.RecCount + 1;
    a.EofFlag = true;
    ClearBuffer(a);
  } else if (n >= 1) {
    ReadAndShow(a, n);
  } else {
    base::Conclude(base::CodeOnly(platform::kErrRange));
  }
}

void FillDbfHooks(base::DbfHookTable& t) {
  t.NextPhysical = NextPhysical;
  t.RawEof = RawEof;
  t.TopPhysical = TopPhysical;
  t.RecNo = RecNo;
  t.ErrorHalt = base::ErrorHalt;
  t.GoPhysical = GoPhysical;
  t.DBF = DbfName;
  t.RecVisible = RecVisible;
  t.RecCount = RecCount;
  t.DiskActivityTick = DiskActivityTick;
}

}  // namespace korvelt::db
