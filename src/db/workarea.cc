#include "db/workarea.h"

#include <cstring>

#include "base/base.h"
#include "base/error.h"
#include "base/fault.h"
#include "db/internal/current_area.h"
#include "db/internal/db_hooks.h"
#include "db/internal/index_link.h"
#include "db/internal/record_file.h"
#include "db/internal/record_plan.h"
#include "db/navigate.h"
#include "db/output_device.h"
#include "db/record_buffer.h"
#include "platform/error_numbers.h"
#include "platform/exit.h"
#include "platform/file.h"

namespace korvelt::db {

namespace {

using base::Shared;

// The name a caller's file name stands for: ".DBF" added (after cutting
// trailing blanks) when its last path component has no '.'.
std::string WithExtension(std::string_view file_name) {
  const size_t slash = file_name.rfind('/');
  const size_t base_at = slash == std::string_view::npos ? 0 : slash + 1;
  if (file_name.substr(base_at).find('.') != std::string_view::npos) return std::string(file_name);
  return base::TrimRight(file_name) + ".DBF";
}

// Marks a workarea not in use, as USE and CLOSEALL leave it.
void NotInUse(WorkArea& a) {
  a.InUse = false;
  a.UserBuf = nullptr;
  a.UserBufSize = 0;
  a.Filter = nullptr;
}

void ExitDb() {
  CLOSEALL();
  CloseOutputDevice();
}

// Opens the file a caller's name stands for into `a` (a workarea not in
// use): ".DBF" added where the name has no extension, found in any case of
// its letters, refused when another workarea holds it.
base::Fault OpenNamed(const std::string& requested, Access access, WorkArea& a) {
  a.ReadOnly = access == Access::kReadOnly;
  const std::string name = WithExtension(requested);
  const std::string upper = base::UpperAscii(name);
  for (const WorkArea& other : Db().WorkAreas) {
    if (&other != &a && other.InUse && base::UpperAscii(other.Path) == upper)
      return base::Failed(platform::kErrInUse, "File: " + upper + " is already in use. (USE)");
  }
  a.Path = platform::MatchFileName(name);
  a.Name = upper.substr(0, kNameMax);
  return OpenDbf(a);
}

}  // namespace

DbState db_state;

int32_t BufferSizeFor(const FieldDef* fields, int count) {
  int32_t size = 1;
  for (int i = 0; i < count; ++i) size += SlotSize(fields[i]);
  return size;
}

WorkArea* NoDatabaseInUse(const char* tag) {
  base::Report(base::Failed(platform::kErrNoDatabase, std::string("No database in use. (") + tag + ")"));
  return nullptr;
}

void StartDb() {
  DbState& db = Db();
  if (db.Output.AltFileOpen && db.Output.AltFile >= 0) [[maybe_unused]]
    const int ignored = platform::CloseFile(db.Output.AltFile);
  db = DbState{};  // every workarea's file, lock and memory go without writing
  base::SharedState& s = Shared();
  base::BeginOperation();
  s.CurrentArea = 1;
  s.HideDeleted = false;
  FillDbfHooks(s.DbfHooks);
  s.DbfPresent = true;
  OpenOutputDevice();
  platform::AddExitProc(ExitDb);
}

void SELECT(int area) {
  if (area == 0) {
    for (int i = 0; i < kWorkAreas; ++i) {
      if (!Db().WorkAreas[i].InUse) {
        Shared().CurrentArea = static_cast<uint8_t>(i + 1);
        return;
      }
    }
    base::Report(base::Failed(platform::kErrParameter, "No free workarea available"));
    return;
  }
  if (area < 1 || area > kWorkAreas) {
    base::Report(base::Failed(platform::kErrParameter, "Invalid workarea selected = " + std::to_string(area)));
    return;
  }
  Shared().CurrentArea = static_cast<uint8_t>(area);
}

uint8_t CurrentArea() { return Shared().CurrentArea; }

void USE(std::string_view file_name, void* buffer, uint16_t size, Access access) {
  const std::string requested(file_name);
  base::BeginOperation();
  WorkArea& a = CurrentWorkArea();
  if (a.InUse) {
    base::Report(CloseDbf(a));
    if (IndexInUse()) Index().CloseIndexes();
  }
  NotInUse(a);
  if (buffer == nullptr || requested.empty() || size == 0) return;

  a = WorkArea{};  // nothing of an earlier file survives into this one
  if (base::Fault fault = OpenNamed(requested, access, a)) return base::Report(fault);

  if (BufferSizeFor(a.Fields.get(), a.FieldCount) != static_cast<int32_t>(size)) {
    const std::string opened = a.Name;
    a = WorkArea{};  // the file is not left open behind a closed workarea
    return base::Report(
        base::Failed(platform::kErrInvalidSize, "Database record/buffer size mismatch: " + opened + " (USE)"));
  }
  a.UserBuf = buffer;
  a.UserBufSize = size;
  if (!PlanBlockCopies(a)) {
    const std::string opened = a.Name;
    a = WorkArea{};
    return base::Report(base::Failed(platform::kErrMemory, "Not enough memory to open " + opened));
  }
  a.InUse = true;
  a.Filter = nullptr;
  if (a.RecCount > 0) {
    GoTop();
  } else {
    std::memset(buffer, 0, size);
    ClearRecord();
    a.BofFlag = true;
    a.EofFlag = true;
  }
}

int32_t FileBufferSize(std::string_view file_name, Access access) {
  base::BeginOperation();
  WorkArea probe;  // closed again, without writing, as it goes
  if (base::Fault fault = OpenNamed(std::string(file_name), access, probe)) {
    base::Report(fault);
    return 0;
  }
  return BufferSizeFor(probe.Fields.get(), probe.FieldCount);
}

void CommitDbf() {
  WorkArea& a = CurrentWorkArea();
  if (!a.File.IsOpen()) return;
  base::BeginOperation();
  const base::Fault fault = CommitDbf(a);
  // The indexes follow the data file to disk, never ahead of it.
  if (!fault && IndexInUse()) IndexCommit();
  base::ConcludeWithHooks(fault);
}

void CLOSEALL() {
  base::SharedState& s = Shared();
  base::BeginOperation();
  // Every workarea is closed even when one of them fails; the first failure
  // is then recorded (and halts) as usual.
  base::Fault first;
  for (int i = 1; i <= kWorkAreas; ++i) {
    s.CurrentArea = static_cast<uint8_t>(i);
    WorkArea& a = CurrentWorkArea();
    if (a.InUse) base::KeepFirst(first, CloseDbf(a));
    if (IndexInUse()) Index().CloseIndexes();
    NotInUse(a);
  }
  s.CurrentArea = 1;
  base::Report(first);
}

bool Used() { return CurrentWorkArea().InUse; }

bool ReadOnly() {
  const WorkArea& a = CurrentWorkArea();
  return a.InUse && a.ReadOnly;
}

std::string DBF() {
  const WorkArea& a = CurrentWorkArea();
  return a.InUse ? a.Name : std::string();
}

std::string LUpdate() {
  const WorkArea& a = CurrentWorkArea();
  return a.InUse ? a.LastUpdate : std::string();
}

FileLayout DbfLayout() {
  FileLayout layout;
  const WorkArea& a = CurrentWorkArea();
  if (!a.InUse) return layout;
  std::memcpy(layout.Header, a.Header, sizeof layout.Header);
  layout.Dbase2 = a.Dbase2;
  layout.HeaderLen = a.HeaderLen;
  layout.RecLen = a.RecLen;
  layout.Fields.assign(a.Fields.get(), a.Fields.get() + a.FieldCount);
  return layout;
}

}  // namespace korvelt::db
