#include "db/workarea.h"

#include <cstring>

#include "base/base.h"
#include "base/error.h"
#include "db/db_hooks.h"
#include "db/index_link.h"
#include "db/navigate.h"
#include "db/output_device.h"
#include "db/record_buffer.h"
#include "db/record_file.h"
#include "platform/exit.h"
#include "platform/file.h"

namespace korvelt::db {

namespace {

using base::Shared;

std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return u;
}

// The file a name stands for: ".DBF" added when its last path component has
// no '.', and that component upper-cased, as data files are named (a
// directory part is kept as given).
std::string DataFilePath(std::string_view file_name) {
  const size_t slash = file_name.rfind('/');
  const size_t base_at = slash == std::string_view::npos ? 0 : slash + 1;
  std::string path(file_name);
  if (file_name.substr(base_at).find('.') == std::string_view::npos) path = base::TrimRight(path) + ".DBF";
  for (size_t i = base_at; i < path.size(); ++i)
    if (path[i] >= 'a' && path[i] <= 'z') path[i] = static_cast<char>(path[i] - 'a' + 'A');
  return path;
}

void ExitDb() {
  CLOSEALL();
  CloseOutputDevice();
}

}  // namespace

DbState& Db() {
  static DbState state;
  return state;
}

WorkArea& CurrentWorkArea() { return Db().WorkAreas[Shared().CurrentArea - 1]; }

int16_t BufferSizeFor(const FieldDef* fields, int count) {
  int16_t size = 1;
  for (int i = 0; i < count; ++i) size = static_cast<int16_t>(size + SlotSize(fields[i]));
  return size;
}

WorkArea* InUse(const char* tag) {
  WorkArea& a = CurrentWorkArea();
  if (a.InUse) return &a;
  base::Fail(base::kErrNoDatabase, std::string("No database in use. (") + tag + ")");
  return nullptr;
}

void StartDb() {
  DbState& db = Db();
  for (WorkArea& a : db.WorkAreas) ReleaseWorkArea(a);
  db.CommitWrites = false;
  db.DiskSpinner = false;
  db.SpinnerCol = 80;
  db.SpinnerRow = 1;
  db.SpinnerStep = 0;
  db.PackProgress = false;
  if (db.Output.AltFileOpen && db.Output.AltFile >= 0) platform::CloseFile(db.Output.AltFile);
  db.Output = OutputDeviceState{};
  base::SharedState& s = Shared();
  s.ErrorCode = 0;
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
    base::Fail(base::kErrParameter, "No free workarea available");
    return;
  }
  if (area < 1 || area > kWorkAreas) {
    base::Fail(base::kErrParameter, "Invalid workarea selected = " + std::to_string(area));
    return;
  }
  Shared().CurrentArea = static_cast<uint8_t>(area);
}

uint8_t CurrentArea() { return Shared().CurrentArea; }

void USE(std::string_view file_name, void* buffer, uint16_t size) {
  const std::string requested(file_name);
  Shared().ErrorCode = 0;
  WorkArea& a = CurrentWorkArea();
  if (a.InUse) {
    CloseDbf(a);
    if (IndexInUse()) Index().CloseIndexes();
  }
  a.InUse = false;
  a.UserBuf = nullptr;
  a.UserBufSize = 0;
  a.Filter = nullptr;
  if (buffer == nullptr || requested.empty() || size == 0) return;

  const std::string path = DataFilePath(requested);
  const std::string upper = Upper(path);
  for (int i = 0; i < kWorkAreas; ++i) {
    const WorkArea& other = Db().WorkAreas[i];
    if (&other != &a && other.InUse && Upper(other.Path) == upper) {
      base::Fail(base::kErrInUse, "File: " + upper + " is already in use. (USE)");
      return;
    }
  }
  ReleaseWorkArea(a);  // nothing of an earlier file survives into this one
  a.Path = path;
  a.Name = upper.substr(0, kNameMax);
  if (!OpenDbf(a)) return;

  if (BufferSizeFor(a.Fields, a.FieldCount) != static_cast<int32_t>(size)) {
    const std::string name = a.Name;
    ReleaseWorkArea(a);  // the file is not left open behind a closed workarea
    base::Fail(base::kErrInvalidSize, "Database record/buffer size mismatch: " + name + " (USE)");
    return;
  }
  a.InUse = true;
  a.UserBuf = buffer;
  a.UserBufSize = size;
  a.Filter = nullptr;
  PlanBlockCopies(a);
  if (a.RecCount > 0) {
    GoTop();
  } else {
    std::memset(buffer, 0, size);
    ClearRecord();
    a.BofFlag = true;
    a.EofFlag = true;
  }
}

void CLOSEALL() {
  base::SharedState& s = Shared();
  s.ErrorCode = 0;
  // Every workarea is closed even when one of them fails; the first failure
  // is then reported (and halts) as usual.
  const bool halt_on_error = s.HaltOnError;
  s.HaltOnError = false;
  int16_t first_error = 0;
  std::string first_text;
  for (int i = 1; i <= kWorkAreas; ++i) {
    s.CurrentArea = static_cast<uint8_t>(i);
    WorkArea& a = CurrentWorkArea();
    if (a.InUse) CloseDbf(a);
    if (IndexInUse()) Index().CloseIndexes();
    if (s.ErrorCode != 0 && first_error == 0) {
      first_error = s.ErrorCode;
      first_text = s.ErrorText;
    }
    a.InUse = false;
    a.UserBuf = nullptr;
    a.UserBufSize = 0;
    a.Filter = nullptr;
  }
  s.CurrentArea = 1;
  s.HaltOnError = halt_on_error;
  if (first_error != 0) base::Fail(first_error, first_text);
}

std::string DBF() {
  const WorkArea& a = CurrentWorkArea();
  return a.InUse ? a.Name : std::string();
}

std::string LUpdate() {
  const WorkArea& a = CurrentWorkArea();
  return a.InUse ? a.LastUpdate : std::string();
}

}  // namespace korvelt::db
