/*
 * Field descriptions and REPLACE for the current workarea. FieldAt is the shared check behind the
 * field accessors: the workarea must be in use and the 1-based number within FieldCount, else an
 * error is reported and each accessor returns its empty value. REPLACE turns the caller's buffer
 * into the record image, writes it at RecNo, turns the image back into the buffer and then tells
 * any open index.
 */
#include "db/record_buffer.h"

#include <string>

#include "base/base.h"
#include "base/fault.h"
#include "db/dbf_format.h"
#include "db/internal/current_area.h"
#include "db/internal/index_link.h"
#include "db/internal/record_convert.h"
#include "db/internal/record_file.h"
#include "db/internal/record_plan.h"
#include "platform/error_numbers.h"

namespace korvelt::db {

// Returns Fields[n - 1], so field 1 is Fields[0]; nullptr after a reported error.
const FieldDef* FieldAt(int n, const char* tag) {
  WorkArea* a = InUse(tag);
  if (!a) return nullptr;
  if (n < 1 || n > a->FieldCount) {
    base::Report(base::Failed(platform::kErrParameter, std::string("Invalid field number. (") + tag + ")"));
    return nullptr;
  }
  return &a->Fields[n - 1];
}

void ClearRecord() {
  WorkArea* a = InUse("ClearRecord");
  if (a) ClearBuffer(*a);
}

void REPLACE() {
  WorkArea* a = InUse("REPLACE");
  if (!a) return;
  // RecNo 0 is the empty file's position.
  if (a->RecNo < 1)
    return base::Report(base::Failed(platform::kErrRange, "Database \"" + a->Name + "\" is empty. (REPLACE)"));
  // RecCount + 1 is the past-the-end position.
  if (a->RecNo > a->RecCount)
    return base::Report(base::Failed(platform::kErrRange, "Database \"" + a->Name + "\" is beyond EOF. (REPLACE)"));
  if (base::Fault refused = RefuseWrite(*a, "REPLACE")) return base::Report(refused);
  base::BeginOperation();
  // As APPEND: an index that cannot take the moved key refuses first.
  if (IndexInUse() && !IndexCanChangeKeys(false)) return;
  BufferToRecord(*a);
  const base::Fault fault = WriteRecord(*a, a->RecNo);
  // The buffer is refilled from the record image whether or not the write failed.
  RecordToBuffer(*a);
  // The index learns of a change only when the record was written.
  if (!fault && IndexInUse()) {
    Index().ReplaceKeys();
    Index().SaveKeys();
  }
  base::ConcludeWithHooks(fault);
}

uint16_t FieldCount() {
  WorkArea* a = InUse("FieldCount");
  return a ? a->FieldCount : 0;
}

std::string Field(int n) {
  const FieldDef* f = FieldAt(n, "Field");
  return f ? f->Name : std::string();
}

uint16_t FieldNo(std::string_view name) {
  WorkArea* a = InUse("FieldNo");
  if (!a) return 0;
  // Names are compared ignoring case: other programs write them in lower
  // case too.
  const std::string key = base::UpperAscii(base::TrimRight(name.substr(0, kFieldNameMax)));
  for (int i = 0; i < a->FieldCount; ++i)
    if (base::UpperAscii(a->Fields[i].Name) == key) return static_cast<uint16_t>(i + 1);
  return 0;
}

char FieldType(int n) {
  const FieldDef* f = FieldAt(n, "FieldType");
  return f ? f->Type : ' ';
}

uint8_t FieldLen(int n) {
  const FieldDef* f = FieldAt(n, "FieldLen");
  return f ? f->Len : 0;
}

uint8_t FieldDec(int n) {
  const FieldDef* f = FieldAt(n, "FieldDec");
  return f ? f->Dec : 0;
}

void* FieldAddress(int n) {
  const FieldDef* f = FieldAt(n, "FieldAddress");
  if (!f) return nullptr;
  const WorkArea& a = CurrentWorkArea();
  // n - 1 is in range because FieldAt checked n; the result is the slot's byte offset into
  // UserBuf.
  return static_cast<uint8_t*>(a.UserBuf) + a.Slots[n - 1].slot;
}

}  // namespace korvelt::db
