// Opening and closing orders, the unit's start-up and exit procedure, and
// the index hooks.
#include <cstring>
#include <string>
#include <utility>

#include "base/base.h"
#include "base/error.h"
#include "base/fault.h"
#include "index/ind.h"
#include "platform/exit.h"
#include "platform/file.h"
#include "platform/new_file.h"
#include "platform/owned.h"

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

// The order x from the open file: its anchor, its cache, the ends of its
// tree and the key maker's length.
base::Fault ReadOrder(Ind& x, const std::string& path, uint8_t order) {
  uint8_t raw[kAnchorSize];
  size_t got = 0;
  if (int err = platform::ReadAt(x.File.fd(), 0, raw, kAnchorSize, &got))
    return base::Failed(err, "Error reading index file: " + path);
  if (got < kAnchorSize)
    return base::Failed(base::kErrIndexCorrupt, "Corrupted index " + path + " (Invalid node size).");
  x.anchor = DecodeAnchor(raw);
  std::memcpy(x.Written, raw, kAnchorSize);
  if (x.anchor.Version != kIndexVersion)
    return base::Failed(base::kErrIndexVersion, "Index file version mismatch: " + path);
  if (std::memcmp(x.anchor.Unused, kChangingMark, sizeof kChangingMark) == 0)
    return base::Failed(base::kErrIndexCorrupt, "Index " + path + " was cut off in a change and must be built again.");
  std::memcpy(x.UnusedAsFound, x.anchor.Unused, sizeof x.UnusedAsFound);
  if (x.anchor.KeyLen > kMaxKeyLen)
    return base::Failed(base::kErrIndexCorrupt, "Corrupted index " + path + " (Invalid node size).");
  x.anchor.AtBOF = 0;
  x.anchor.AtEOF = 0;
  x.KeyLen = x.anchor.KeyLen;
  x.NodeSize = x.KeyLen + kNodeHeader;
  uint64_t size = 0;
  if (int err = platform::FileSize(x.File.fd(), &size)) return base::Failed(err, "Error reading index file: " + path);
  x.Records = static_cast<int64_t>(size / static_cast<uint64_t>(x.NodeSize));
  if (IndexUnit().CacheNodes) LoadCache(x);
  x.Cur.KeyLength = x.KeyLen;

  if (DbRecCount() == 0) {
    x.HighKey.assign(x.KeyLen, '\0');
    x.LowKey.assign(x.KeyLen, '\xFF');
    return ReadNode(x, 1, "1329", Via::kRoot);
  }
  // The ends the anchor names are the ends of the tree: the walks stop at
  // them, so a wrong one would cut every walk short.
  const Anchor& a = x.anchor;
  auto bad_ends = [&] {
    return base::Failed(base::kErrIndexCorrupt, "Corrupted index " + path + " (Invalid first or last record).");
  };
  bool found = false;
  if (base::Fault f = EndIn(x, true, &found)) return f;
  if (found) {
    if (x.Cur.RecNum != a.LastRec) return bad_ends();
    x.HighKey.assign(x.Cur.key());
    if (base::Fault f = EndIn(x, false, &found)) return f;
    if (x.Cur.RecNum != a.FirstRec) return bad_ends();
    x.LowKey.assign(x.Cur.key());
    // A record that cannot be read is the engine's to report; the order
    // opens all the same.
    if (order == 1) [[maybe_unused]]
      const base::Fault moved = DbGoPhysical(x.Cur.RecNum);
  } else {
    // No live key at all (the record count check reports the rest).
    if (a.FirstRec != 0 || a.LastRec != 0) return bad_ends();
    x.HighKey.assign(x.KeyLen, '\0');
    x.LowKey.assign(x.KeyLen, '\xFF');
  }
  const std::string key = x.KeyMaker();
  if (base::Fault f = CheckKeyLength(x.KeyLen, key, true)) return f;
  x.Keystorage = key;
  return {};
}

// Opens path as `order` of the current workarea, which is closed. On a
// fault the order stays closed and nothing is held.
base::Fault OpenIndexFile(base::KeyMaker maker, const std::string& path, uint8_t order) {
  int fd = -1;
  if (int err = platform::OpenFile(path, platform::OpenMode::kRead, &fd))
    return base::Failed(err, "Unable to open index: " + path);
  platform::FileHandle file(fd);
  platform::RemoveLeftovers(platform::ResolveLinks(path));
  platform::OwnedArray<Ind>& slot = IndexUnit().Orders[Shared().CurrentArea - 1][order - 1];
  if (!slot.Allocate(1)) return base::Failed(base::kErrMemory, "Insufficient memory to open index: " + path);
  Ind& x = slot[0];
  x.FileName = path;
  x.Area = Shared().CurrentArea;
  x.Order = order;
  x.KeyMaker = maker;
  // Updates need the file open for writing; a read-only file is still read.
  int rw = -1;
  if (int err = platform::OpenFile(path, platform::OpenMode::kReadWrite, &rw); err == 0) {
    file = platform::FileHandle(rw);
  } else {
    x.Writable = false;
    x.WriteError = static_cast<int16_t>(err);
  }
  x.File = std::move(file);
  const base::Fault fault = ReadOrder(x, path, order);
  if (fault) slot.reset();
  return fault;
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
  ExitIndex();
  // Every order of an earlier run goes with the old state, its file closed
  // without writing.
  IndexUnit() = IndexState{};
  platform::AddExitProc(ExitIndex);
  FillIndexHooks(Shared().IndexHooks);
  Shared().IndexPresent = true;
}

void SetIndex(base::KeyMaker maker, std::string_view file_name, uint8_t order) {
  IndexState& s = IndexUnit();
  if (order < 1 || order > kOrders)
    return base::Report(base::Failed(base::kErrParameter, "Index Order parameter out of range"));
  if (base::TrimRight(file_name).empty()) return CloseIndex(Shared().CurrentArea, order);
  if (!maker) return base::Report(base::Failed(base::kErrParameter, "Attempted to open an index with NIL KeyMaker"));
  const std::string dbf = DbName();
  if (dbf.empty()) {
    return base::Report(base::Failed(
        base::kErrNoDatabase, "Attempt to open " + std::string(file_name) + " index file with no DBF file open."));
  }
  const std::string path = IndexPathFor(file_name);
  if (path.size() > kFileNameMax)
    return base::Report(base::Failed(base::kErrParameter, "Index filename longer than 79 characters: " + path));
  s.CurrentOrder = order;
  // What the order held is closed first, as CloseIndex closes it.
  CloseIndex(Shared().CurrentArea, order);
  base::Fault fault = OpenIndexFile(maker, path, order);
  s.CurrentOrder = 1;
  if (!fault) {
    const Ind& x = *OrderOf(order);
    if (DbRecCount() != x.anchor.IndexedRecs) {
      fault = base::Failed(base::kErrIndexCorrupt,
                           "Index File Corrupted\r\nRecord count mismatch between " + x.FileName + " and " + dbf);
    }
    base::KeepFirst(fault, SaveKeysIn());
  }
  base::Report(fault);
}

void CloseIndex(uint8_t workarea, uint8_t order) {
  if (workarea < 1 || workarea > kWorkAreas || order < 1 || order > kOrders) return;
  // Out of the state first: the order is closed whatever happens below.
  const platform::OwnedArray<Ind> held = std::move(IndexUnit().Orders[workarea - 1][order - 1]);
  if (!held) return;
  Ind& x = held[0];
  base::Fault fault;
  // A change not yet committed goes to disk and its mark goes; then the
  // anchor, when it changed.
  if (x.Writable) {
    fault = EndChange(x);
    if (!fault) fault = WriteAnchor(x);
  }
  if (int err = x.File.Close()) base::KeepFirst(fault, base::Failed(err, "Error closing index file: " + x.FileName));
  base::Report(fault);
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
  const platform::FileHandle file(fd);
  uint8_t raw[kAnchorSize];
  size_t got = 0;
  if (platform::ReadAt(file.fd(), 0, raw, kAnchorSize, &got) != 0 || got != kAnchorSize) return false;
  const Anchor a = DecodeAnchor(raw);
  return a.Version == kIndexVersion && std::memcmp(a.Unused, kChangingMark, sizeof kChangingMark) == 0;
}

}  // namespace korvelt::index
