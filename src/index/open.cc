// Opening and closing orders, the unit's start-up and exit procedure, and
// the index hooks.
#include <cstring>
#include <string>

#include "base/base.h"
#include "base/error.h"
#include "index/ind.h"
#include "platform/exit.h"
#include "platform/file.h"
#include "platform/memory.h"
#include "platform/new_file.h"

namespace korvelt::index {

namespace {

using base::Shared;

// A half-built index is given up at any end of the program; open orders
// are left to the database engine's closing of its workareas.
void ExitIndex() {
  IndexState& s = IndexUnit();
  if (!s.Building) return;
  s.Building->Abandon();
  s.Building = nullptr;
}

void Unregister(Ind* x) { IndexUnit().Orders[x->Area - 1][x->Order - 1] = nullptr; }

// Opens path as `order` of the current workarea. False, with the order
// closed and nothing held, on any error.
bool OpenIndexFile(base::KeyMaker maker, const std::string& path, uint8_t order) {
  IndexState& s = IndexUnit();
  int fd = -1;
  if (int err = platform::OpenFile(path, platform::OpenMode::kRead, &fd)) {
    base::Fail(static_cast<int16_t>(err), "Unable to open index: " + path);
    return false;
  }
  RemoveBuildLeftovers(path);
  Ind* x = platform::TryNew<Ind>();
  if (!x) {
    platform::CloseFile(fd);
    base::Fail(base::kErrMemory, "Insufficient memory to open index: " + path);
    return false;
  }
  x->FileName = path;
  x->Area = Shared().CurrentArea;
  x->Order = order;
  x->KeyMaker = maker;
  // Updates need the file open for writing; a read-only file is still read.
  int rw = -1;
  if (int err = platform::OpenFile(path, platform::OpenMode::kReadWrite, &rw); err == 0) {
    platform::CloseFile(fd);
    fd = rw;
  } else {
    x->Writable = false;
    x->WriteError = static_cast<int16_t>(err);
  }
  x->Fd = fd;
  auto fail = [&](int16_t code, const std::string& text) {
    DestroyInd(x);
    base::Fail(code, text);
    return false;
  };

  uint8_t raw[kAnchorSize];
  size_t got = 0;
  if (int err = platform::ReadAt(fd, 0, raw, kAnchorSize, &got)) return fail(static_cast<int16_t>(err), "Error reading index file: " + path);
  if (got < kAnchorSize) return fail(base::kErrIndexCorrupt, "Corrupted index " + path + " (Invalid node size).");
  x->anchor = DecodeAnchor(raw);
  std::memcpy(x->Written, raw, kAnchorSize);
  if (x->anchor.Version != kIndexVersion) return fail(base::kErrIndexVersion, "Index file version mismatch: " + path);
  if (std::memcmp(x->anchor.Unused, kChangingMark, sizeof kChangingMark) == 0)
    return fail(base::kErrIndexCorrupt, "Index " + path + " was cut off in a change and must be built again.");
  std::memcpy(x->UnusedAsFound, x->anchor.Unused, sizeof x->UnusedAsFound);
  if (x->anchor.KeyLen > kMaxKeyLen) return fail(base::kErrIndexCorrupt, "Corrupted index " + path + " (Invalid node size).");
  x->anchor.AtBOF = 0;
  x->anchor.AtEOF = 0;
  x->KeyLen = x->anchor.KeyLen;
  x->NodeSize = x->KeyLen + kNodeHeader;
  uint64_t size = 0;
  if (int err = platform::FileSize(fd, &size)) return fail(static_cast<int16_t>(err), "Error reading index file: " + path);
  x->Records = static_cast<int64_t>(size / static_cast<uint64_t>(x->NodeSize));
  if (s.CacheNodes) LoadCache(*x);
  x->Cur.KeyLength = x->KeyLen;
  s.Orders[x->Area - 1][order - 1] = x;

  const uint8_t saved_order = s.CurrentOrder;
  s.CurrentOrder = order;
  auto abandon = [&]() {
    s.CurrentOrder = saved_order;
    Unregister(x);
    DestroyInd(x);
    return false;
  };
  if (DbRecCount() == 0) {
    x->HighKey.assign(x->KeyLen, '\0');
    x->LowKey.assign(x->KeyLen, '\xFF');
    if (!ReadNode(*x, 1, "1329", Via::kRoot)) return abandon();
  } else {
    // The ends the anchor names are the ends of the tree: the walks stop at
    // them, so a wrong one would cut every walk short.
    const Anchor& a = x->anchor;
    auto bad_ends = [&] {
      base::Fail(base::kErrIndexCorrupt, "Corrupted index " + path + " (Invalid first or last record).");
      return abandon();
    };
    bool found = false;
    if (!EndIn(*x, true, &found)) return abandon();
    if (found) {
      if (x->Cur.RecNum != a.LastRec) return bad_ends();
      x->HighKey.assign(x->Cur.key());
      if (!EndIn(*x, false, &found)) return abandon();
      if (x->Cur.RecNum != a.FirstRec) return bad_ends();
      x->LowKey.assign(x->Cur.key());
      if (order == 1) DbGoPhysical(x->Cur.RecNum);
    } else {
      // No live key at all (the record count check reports the rest).
      if (a.FirstRec != 0 || a.LastRec != 0) return bad_ends();
      x->HighKey.assign(x->KeyLen, '\0');
      x->LowKey.assign(x->KeyLen, '\xFF');
    }
    const std::string key = maker();
    if (!CheckKeyLength(*x, key, true)) return abandon();
    x->Keystorage = key;
  }
  s.CurrentOrder = saved_order;
  return true;
}

void FillIndexHooks(base::IndexHookTable& t) {
  t.IndexActive = IndexActive;
  t.SyncIndex = SyncIndex;
  t.FindNextRec = FindNextRec;
  t.FindPriorRec = FindPriorRec;
  t.FindFirstRec = FindFirstRec;
  t.FindLastRec = FindLastRec;
  t.IndexEOF = IndexEOF;
  t.IndexBOF = IndexBOF;
  t.AppendKeys = AppendKeys;
  t.IndexFileName = IndexFileName;
  t.SaveKeys = SaveKeys;
  t.ReplaceKeys = ReplaceKeys;
  t.IndexKeyMaker = IndexKeyMaker;
  t.SetIndexBOF = SetIndexBOF;
  t.CloseIndexes = CloseIndexes;
  t.CanChangeKeys = CanChangeKeys;
  t.CommitIndexes = CommitIndexes;
}

}  // namespace

IndexState index_state;

void StartIndex() {
  IndexState& s = IndexUnit();
  for (auto& area : s.Orders)
    for (Ind*& x : area) {
      DestroyInd(x);
      x = nullptr;
    }
  ExitIndex();
  s = IndexState{};
  platform::AddExitProc(ExitIndex);
  FillIndexHooks(Shared().IndexHooks);
  Shared().IndexPresent = true;
}

void SetIndex(base::KeyMaker maker, std::string_view file_name, uint8_t order) {
  IndexState& s = IndexUnit();
  if (order < 1 || order > kOrders) {
    base::Fail(base::kErrParameter, "Index Order parameter out of range");
    return;
  }
  if (base::TrimRight(file_name).empty()) {
    CloseIndex(Shared().CurrentArea, order);
    return;
  }
  if (!maker) {
    base::Fail(base::kErrParameter, "Attempted to open an index with NIL KeyMaker");
    return;
  }
  const std::string dbf = DbName();
  if (dbf.empty()) {
    base::Fail(base::kErrNoDatabase, "Attempt to open " + std::string(file_name) + " index file with no DBF file open.");
    return;
  }
  const std::string path = IndexPathFor(file_name);
  if (path.size() > kFileNameMax) {
    base::Fail(base::kErrParameter, "Index filename longer than 79 characters: " + path);
    return;
  }
  s.CurrentOrder = order;
  CloseIndex(Shared().CurrentArea, order);
  const bool opened = OpenIndexFile(maker, path, order);
  s.CurrentOrder = 1;
  if (!opened) return;
  Ind* x = OrderOf(order);
  if (DbRecCount() != x->anchor.IndexedRecs) {
    base::Fail(base::kErrIndexCorrupt,
               "Index File Corrupted\r\nRecord count mismatch between " + x->FileName + " and " + dbf);
  }
  SaveKeys();
}

void CloseIndex(uint8_t workarea, uint8_t order) {
  if (workarea < 1 || workarea > kWorkAreas || order < 1 || order > kOrders) return;
  Ind*& slot = IndexUnit().Orders[workarea - 1][order - 1];
  Ind* x = slot;
  if (!x) return;
  slot = nullptr;
  int16_t code = 0;
  std::string text;
  // A change not yet committed goes to disk, and its mark goes (EndChange
  // reports its own error).
  if (x->Writable && EndChange(*x)) {
    uint8_t raw[kAnchorSize];
    EncodeAnchor(x->anchor, raw);
    if (std::memcmp(raw, x->Written, kAnchorSize) != 0) {
      if (int err = platform::WriteAt(x->Fd, 0, raw, kAnchorSize)) {
        code = static_cast<int16_t>(err);
        text = "Error writing index file: " + x->FileName;
      }
    }
  }
  const int fd = x->Fd;
  x->Fd = -1;
  if (int err = platform::CloseFile(fd); err && !code) {
    code = static_cast<int16_t>(err);
    text = "Error closing index file: " + x->FileName;
  }
  DestroyInd(x);
  if (code) base::Fail(code, text);
}

void CloseIndexes() {
  for (uint8_t o = 1; o <= kOrders; ++o) CloseIndex(Shared().CurrentArea, o);
}

std::string IndexFileName(uint8_t& order) {
  Ind* x = OrderOf(order);
  return x ? x->FileName : std::string();
}

base::KeyMaker IndexKeyMaker(uint8_t& order) {
  Ind* x = OrderOf(order);
  return x ? x->KeyMaker : nullptr;
}

bool IndexActive() { return OrderOf(1) != nullptr; }

bool ChangeInterrupted(std::string_view file_name) {
  int fd = -1;
  if (platform::OpenFile(IndexPathFor(file_name), platform::OpenMode::kRead, &fd) != 0) return false;
  uint8_t raw[kAnchorSize];
  size_t got = 0;
  const bool read = platform::ReadAt(fd, 0, raw, kAnchorSize, &got) == 0 && got == kAnchorSize;
  platform::CloseFile(fd);
  if (!read) return false;
  const Anchor a = DecodeAnchor(raw);
  return a.Version == kIndexVersion && std::memcmp(a.Unused, kChangingMark, sizeof kChangingMark) == 0;
}

}  // namespace korvelt::index
