// The selected workarea and its fields, as the engine's operations find
// them.
#ifndef KORVELT_DB_INTERNAL_CURRENT_AREA_H_
#define KORVELT_DB_INTERNAL_CURRENT_AREA_H_

#include "base/base.h"
#include "db/workarea.h"

namespace korvelt::db {

// The selected workarea. REQUIRES: CurrentArea is 1..10 (SELECT keeps it
// so). Inline, as is InUse: every operation asks for it, and a scan once
// per record.
inline WorkArea& CurrentWorkArea() { return Db().WorkAreas[base::Shared().CurrentArea - 1]; }

// The current workarea when it is in use; otherwise error 215 "No database
// in use. (" + tag + ")" (halt check) and nullptr.
WorkArea* NoDatabaseInUse(const char* tag);  // the error; always nullptr
inline WorkArea* InUse(const char* tag) {
  WorkArea& a = CurrentWorkArea();
  return a.InUse ? &a : NoDatabaseInUse(tag);
}

// Field n of the current workarea, for an operation named tag: nullptr
// after the error (215 as InUse's, or 220 "Invalid field number. (" + tag
// + ")" for a number outside 1..FieldCount).
const FieldDef* FieldAt(int field_num, const char* tag);

}  // namespace korvelt::db

#endif  // KORVELT_DB_INTERNAL_CURRENT_AREA_H_
