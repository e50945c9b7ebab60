// Key search and ordered walks.
//
// The walks step by links, not by comparing keys: a node is in its parent's
// left subtree exactly when the parent's Left names it. Every node read is
// checked against the link it was reached by (ReadNode), and every loop is
// bounded by the number of records in the file, so a damaged file ends in
// error 222 instead of a loop.
#include <climits>
#include <string>

#include "base/base.h"
#include "platform/bytes.h"
#include "base/error.h"
#include "index/ind.h"
#include "platform/memory.h"

namespace korvelt::index {

namespace {

using base::Shared;

// The part of a node's key FIND compares: the whole key with ExactKeys,
// else as many characters as the search key has.
std::string_view Compared(const Node& n, size_t key_size) {
  std::string_view k = n.key();
  return IndexUnit().ExactKeys ? k : k.substr(0, key_size);
}

void NotOpen(const char* text) { base::Fail(base::kErrIndexNotOpen, text); }

// One step of the walk through the order's cache alone, from node `from`
// (its bytes at raw) to the next (prior) node, deleted ones included: the
// same links and checks as Successor / Predecessor's reads. 1: *to and
// *to_raw set; 0: there is no such node; -1: a node it needs is not cached
// or fails a check, and the step is left to the reads, which report what is
// wrong.
template <bool kForward>
int CachedStep(const Ind& x, int32_t from, const uint8_t* raw, int32_t* to, const uint8_t** to_raw) {
  const auto down = [](const uint8_t* r) { return platform::GetI32(r + (kForward ? 12 : 8)); };  // Left : Right
  int32_t n = platform::GetI32(raw + (kForward ? 8 : 12));                                       // Right : Left
  if (n != 0) {
    const uint8_t* r = CheckedCachedNode(x, n, Via::kChild, from);
    for (int64_t steps = 0; r && down(r) != 0; ++steps) {
      if (steps > WalkLimit(x)) return -1;
      from = n;
      n = down(r);
      r = CheckedCachedNode(x, n, Via::kChild, from);
    }
    if (!r) return -1;
    *to = n;
    *to_raw = r;
    return 1;
  }
  int32_t parent = platform::GetI32(raw + 16);
  for (int64_t steps = 0; parent != 0; ++steps) {
    if (steps > WalkLimit(x)) return -1;
    const uint8_t* r = CheckedCachedNode(x, parent, Via::kParent, from);
    if (!r) return -1;
    if (down(r) == from) {  // came up from its near side: this is the next node
      *to = parent;
      *to_raw = r;
      return 1;
    }
    from = parent;
    parent = platform::GetI32(r + 16);
  }
  return 0;
}

// CachedStep from the cursor, the node it ends on decoded into the cursor.
template <bool kForward>
int CachedStep(Ind& x) {
  const uint8_t* raw = CheckedCachedNode(x, x.Cur.NodeNum, Via::kAny, 0);
  if (!raw) return -1;
  int32_t to;
  const uint8_t* to_raw;
  const int stepped = CachedStep<kForward>(x, x.Cur.NodeNum, raw, &to, &to_raw);
  if (stepped == 1) DecodeNode(to_raw, x.KeyLen, &x.Cur);
  return stepped;
}

// The live nodes in key order, from the cache; false (nothing made) when a
// node is not cached or fails a check, or there is no memory for it.
bool MakeSequence(Ind& x) {
  const int64_t size = x.Cached;
  auto* sequence = static_cast<int32_t*>(platform::TryAllocate(sizeof(int32_t) * static_cast<size_t>(size)));
  auto* place = static_cast<int32_t*>(platform::TryAllocate(sizeof(int32_t) * static_cast<size_t>(size)));
  const bool made = [&] {
    if (!sequence || !place) return false;
    for (int64_t i = 0; i < size; ++i) place[i] = -1;
    int32_t n = 1;
    const uint8_t* raw = CheckedCachedNode(x, 1, Via::kRoot, 0);
    for (int64_t steps = 0; raw && platform::GetI32(raw + 12) != 0; ++steps) {  // to the leftmost node
      if (steps > WalkLimit(x)) return false;
      const int32_t left = platform::GetI32(raw + 12);
      raw = CheckedCachedNode(x, left, Via::kChild, n);
      n = left;
    }
    if (!raw) return false;
    int32_t count = 0;
    for (int64_t steps = 0;; ++steps) {
      if (steps > WalkLimit(x)) return false;
      if (platform::GetI32(raw) > 0) {
        place[n] = count;
        sequence[count++] = n;
      }
      const int stepped = CachedStep<true>(x, n, raw, &n, &raw);
      if (stepped == 0) break;
      if (stepped < 0) return false;
    }
    x.SequenceCount = count;
    return true;
  }();
  if (!made) {
    platform::Release(sequence);
    platform::Release(place);
    return false;
  }
  x.Sequence = sequence;
  x.Place = place;
  x.PlaceSize = size;
  return true;
}

}  // namespace

void DropSequence(Ind& x) {
  platform::Release(x.Sequence);
  platform::Release(x.Place);
  x.Sequence = x.Place = nullptr;
  x.SequenceCount = 0;
  x.SequenceAt = -1;
  x.PlaceSize = 0;
  x.SlowSteps = 0;
}

bool SequenceStep(Ind& x, bool forward, int32_t* result) {
  if (!x.Sequence) return false;
  const int32_t n = x.Cur.NodeNum;
  int32_t at = x.SequenceAt;
  if (at < 0 || at >= x.SequenceCount || x.Sequence[at] != n) {
    if (n < 1 || n >= x.PlaceSize || x.Place[n] < 0) return false;
    at = x.Place[n];
  }
  at += forward ? 1 : -1;
  if (at < 0 || at >= x.SequenceCount) {
    // No live node beyond: the end, whatever the anchor says.
    (forward ? x.anchor.AtEOF : x.anchor.AtBOF) = 1;
    return true;
  }
  DecodeNode(x.Cache + int64_t{x.Sequence[at]} * x.NodeSize, x.KeyLen, &x.Cur);
  x.SequenceAt = at;
  *result = x.Cur.RecNum;
  return true;
}

void CountSlowStep(Ind& x) {
  if (x.Sequence || !x.CacheOn || x.Cached != x.Records) return;
  const int64_t enough = x.Records / 16 > 64 ? x.Records / 16 : 64;
  if (++x.SlowSteps >= enough && !MakeSequence(x)) x.SlowSteps = 0;
}

bool Successor(Ind& x, bool* found) {
  *found = false;
  if (x.Cur.NodeNum < 1) return true;  // the virtual end node has nothing after it
  if (const int stepped = CachedStep<true>(x); stepped >= 0) {
    *found = stepped == 1;
    return true;
  }
  int64_t steps = 0;
  if (x.Cur.Right != 0) {
    if (!ReadNode(x, x.Cur.Right, "525", Via::kChild, x.Cur.NodeNum)) return false;
    while (x.Cur.Left != 0) {
      if (++steps > WalkLimit(x)) {
        LinkCycle(x, "529");
        return false;
      }
      if (!ReadNode(x, x.Cur.Left, "529", Via::kChild, x.Cur.NodeNum)) return false;
    }
    *found = true;
    return true;
  }
  while (x.Cur.Parent != 0) {
    if (++steps > WalkLimit(x)) {
      LinkCycle(x, "555");
      return false;
    }
    const int32_t child = x.Cur.NodeNum;
    if (!ReadNode(x, x.Cur.Parent, "555", Via::kParent, child)) return false;
    if (x.Cur.Left == child) {
      *found = true;
      return true;
    }
  }
  return true;
}

bool Predecessor(Ind& x, bool* found) {
  *found = false;
  int64_t steps = 0;
  if (x.Cur.NodeNum == -1) {
    // One step back from the end is the last key.
    if (x.Cur.Parent < 1) return true;
    if (!ReadNode(x, x.Cur.Parent, "655")) return false;
    *found = true;
    return true;
  }
  if (x.Cur.NodeNum < 1) return true;
  if (const int stepped = CachedStep<false>(x); stepped >= 0) {
    *found = stepped == 1;
    return true;
  }
  if (x.Cur.Left != 0) {
    if (!ReadNode(x, x.Cur.Left, "627", Via::kChild, x.Cur.NodeNum)) return false;
    while (x.Cur.Right != 0) {
      if (++steps > WalkLimit(x)) {
        LinkCycle(x, "631");
        return false;
      }
      if (!ReadNode(x, x.Cur.Right, "631", Via::kChild, x.Cur.NodeNum)) return false;
    }
    *found = true;
    return true;
  }
  while (x.Cur.Parent != 0) {
    if (++steps > WalkLimit(x)) {
      LinkCycle(x, "668");
      return false;
    }
    const int32_t child = x.Cur.NodeNum;
    if (!ReadNode(x, x.Cur.Parent, "668", Via::kParent, child)) return false;
    if (x.Cur.Right == child) {
      *found = true;
      return true;
    }
  }
  return true;
}

namespace {

// Puts the cursor back on node `start` (read again: a walk that found
// nothing is rare, a copy of the node at every step is not).
bool BackTo(Ind& x, int32_t start, const char* tag) {
  return x.Cur.NodeNum == start || ReadNode(x, start, tag);
}

}  // namespace

bool NextLive(Ind& x, bool* found) {
  const int32_t start = x.Cur.NodeNum;
  for (int64_t steps = 0;; ++steps) {
    if (steps > WalkLimit(x)) {
      LinkCycle(x, "581");
      return false;
    }
    if (!Successor(x, found)) return false;
    if (!*found) return BackTo(x, start, "581");
    if (x.Cur.live()) return true;
  }
}

bool PriorLive(Ind& x, bool* found) {
  const int32_t start = x.Cur.NodeNum;
  for (int64_t steps = 0;; ++steps) {
    if (steps > WalkLimit(x)) {
      LinkCycle(x, "694");
      return false;
    }
    if (!Predecessor(x, found)) return false;
    if (!*found) return BackTo(x, start, "694");
    if (x.Cur.live()) return true;
  }
}

bool FirstLive(Ind& x, bool* found) {
  *found = false;
  const Node start = x.Cur;
  if (!ReadNode(x, 1, "788", Via::kRoot)) return false;
  for (int64_t steps = 0; x.Cur.Left != 0; ++steps) {
    if (steps > WalkLimit(x)) {
      LinkCycle(x, "824");
      return false;
    }
    if (!ReadNode(x, x.Cur.Left, "824", Via::kChild, x.Cur.NodeNum)) return false;
  }
  if (x.Cur.live()) {
    *found = true;
    return true;
  }
  if (!NextLive(x, found)) return false;
  if (!*found) x.Cur = start;
  return true;
}

bool LastLive(Ind& x, bool* found) {
  *found = false;
  const Node start = x.Cur;
  if (!ReadNode(x, 1, "788", Via::kRoot)) return false;
  for (int64_t steps = 0; x.Cur.Right != 0; ++steps) {
    if (steps > WalkLimit(x)) {
      LinkCycle(x, "803");
      return false;
    }
    if (!ReadNode(x, x.Cur.Right, "803", Via::kChild, x.Cur.NodeNum)) return false;
  }
  if (x.Cur.live()) {
    *found = true;
    return true;
  }
  if (!PriorLive(x, found)) return false;
  if (!*found) x.Cur = start;
  return true;
}

bool NextIn(Ind& x, int32_t* result) {
  *result = x.Cur.RecNum;
  if (DbRecCount() == 0) return true;
  x.anchor.AtBOF = 0;
  x.anchor.AtEOF = x.Cur.RecNum == x.anchor.LastRec;
  if (x.anchor.AtEOF || SequenceStep(x, true, result)) return true;
  CountSlowStep(x);
  bool found = false;
  if (!NextLive(x, &found)) {
    // A damaged file: the walk can go no further, so the order is at its
    // end (a caller looping until EOF stops even with HaltOnError off).
    x.anchor.AtEOF = 1;
    return false;
  }
  if (!found) {
    // Nothing live after it: this is the end, whatever the anchor says.
    x.anchor.AtEOF = 1;
    return true;
  }
  *result = x.Cur.RecNum;
  return true;
}

bool PriorIn(Ind& x, int32_t* result) {
  *result = x.Cur.RecNum;
  if (DbRecCount() == 0) return true;
  x.anchor.AtEOF = 0;
  x.anchor.AtBOF = x.Cur.RecNum == x.anchor.FirstRec;
  if (x.anchor.AtBOF || SequenceStep(x, false, result)) return true;
  CountSlowStep(x);
  bool found = false;
  if (!PriorLive(x, &found)) {
    x.anchor.AtBOF = 1;
    return false;
  }
  if (!found) {
    x.anchor.AtBOF = 1;
    return true;
  }
  *result = x.Cur.RecNum;
  return true;
}

bool EndIn(Ind& x, bool last, bool* found) {
  IndexState& s = IndexUnit();
  *found = false;
  bool ok = true;
  if (DbRecCount() != 0) {
    if (x.Records < 2) {
      base::Fail(base::kErrIndexCorrupt, "Index file corrupted. (FIND)");
      ok = false;
    } else {
      ok = last ? LastLive(x, found) : FirstLive(x, found);
    }
  }
  s.SoftSeek = false;
  s.NoReposition = false;
  x.anchor.AtBOF = 0;
  x.anchor.AtEOF = 0;
  return ok;
}

int32_t FindNextIn(Ind& x) {
  int32_t r;
  NextIn(x, &r);
  return r;
}

int32_t FindPriorIn(Ind& x) {
  int32_t r;
  PriorIn(x, &r);
  return r;
}

int32_t FindFirstIn(Ind& x) {
  bool found;
  EndIn(x, false, &found);
  return x.Cur.RecNum;
}

int32_t FindLastIn(Ind& x) {
  bool found;
  EndIn(x, true, &found);
  return x.Cur.RecNum;
}

namespace {

// FIND's miss. Without NoReposition the database goes past its end and the
// cursor to the virtual end node. With it the cursor goes back where it
// was, or with SoftSeek stays on the first live key after the one searched
// (`after`) when there is one.
bool Missed(Ind& x, const Node& saved, bool after) {
  IndexState& s = IndexUnit();
  if (s.NoReposition) {
    if (!s.SoftSeek || !after) x.Cur = saved;
    return true;
  }
  const int32_t count = DbRecCount();
  DbGoPhysical(count < INT32_MAX ? count + 1 : count);
  if (Shared().ErrorCode != 0) return false;
  bool found;
  if (!EndIn(x, true, &found)) return false;
  x.anchor.AtEOF = 1;
  EnterSpare(x);
  return true;
}

}  // namespace

bool FindIn(Ind& x, std::string_view search) {
  IndexState& s = IndexUnit();
  s.Found = false;
  if (DbRecCount() == 0) return true;
  if (x.Records < 2) {
    base::Fail(base::kErrIndexCorrupt, "Index file corrupted. (FIND)");
    return false;
  }
  std::string key(search.substr(0, x.KeyLen));
  if (s.ExactKeys) key.resize(x.KeyLen, ' ');
  const Node saved = x.Cur;

  // The first node in key order whose compared key is not below the search
  // key (deleted nodes included) ...
  if (!ReadNode(x, 1, "788", Via::kRoot)) return false;
  bool have = false;
  Node candidate;
  for (int64_t steps = 0;; ++steps) {
    if (steps > WalkLimit(x)) {
      LinkCycle(x, "803");
      return false;
    }
    if (CompareKeys(Compared(x.Cur, key.size()), key) >= 0) {
      candidate = x.Cur;
      have = true;
      if (x.Cur.Left == 0) break;
      if (!ReadNode(x, x.Cur.Left, "824", Via::kChild, x.Cur.NodeNum)) return false;
    } else {
      if (x.Cur.Right == 0) break;
      if (!ReadNode(x, x.Cur.Right, "803", Via::kChild, x.Cur.NodeNum)) return false;
    }
  }
  // ... then on in key order past deleted routing nodes to the first live one.
  if (have) {
    x.Cur = candidate;
    if (!x.Cur.live() && !NextLive(x, &have)) return false;
    if (!x.Cur.live()) have = false;
  }
  if (!have || CompareKeys(Compared(x.Cur, key.size()), key) != 0) return Missed(x, saved, have);

  // Found: the first live match in key order. The step back and forth
  // leaves the order's flags as after a search that stepped back over its
  // equal keys (BOF set when the match is the first key of the index).
  s.Found = true;
  const int32_t match = x.Cur.NodeNum;
  int32_t r;
  if (!PriorIn(x, &r)) return false;
  if (x.Cur.NodeNum != match && !NextIn(x, &r)) return false;
  r = x.Cur.RecNum;
  if (x.Order == 1 && !s.NoReposition) {
    // On the first visible record among the matches, as a walk meets them.
    for (int64_t steps = 0;; ++steps) {
      DbGoPhysical(r);
      if (Shared().ErrorCode != 0) return false;
      if (DbRecVisible()) break;
      if (steps > WalkLimit(x)) {
        LinkCycle(x, "862");
        return false;
      }
      if (!NextIn(x, &r)) return false;
      if (x.anchor.AtEOF || CompareKeys(Compared(x.Cur, key.size()), key) != 0) {
        s.Found = false;
        if (!Missed(x, saved, false)) return false;
        break;
      }
    }
    SaveKeys();
  }
  return true;
}

void FIND(std::string_view key) {
  IndexState& s = IndexUnit();
  Ind* x = OrderOf(s.CurrentOrder);
  if (!x) {
    s.Found = false;
    NotOpen("Index not open. (FIND)");
    return;
  }
  FindIn(*x, key);
}

bool Found() { return IndexUnit().Found; }

int32_t FindFirstRec() {
  Ind* x = OrderOf(IndexUnit().CurrentOrder);
  if (!x) {
    NotOpen("Index not open for FindFirstRec");
    return 0;
  }
  return FindFirstIn(*x);
}

int32_t FindLastRec() {
  Ind* x = OrderOf(IndexUnit().CurrentOrder);
  if (!x) {
    NotOpen("Index not open. (FindLastRec)");
    return 0;
  }
  return FindLastIn(*x);
}

int32_t FindNextRec() {
  Ind* x = OrderOf(IndexUnit().CurrentOrder);
  if (!x) {
    NotOpen("Index not open. (FindNextRec)");
    return 0;
  }
  return FindNextIn(*x);
}

int32_t FindPriorRec() {
  Ind* x = OrderOf(IndexUnit().CurrentOrder);
  if (!x) {
    NotOpen("Index not open. (FindPriorRec)");
    return 0;
  }
  return FindPriorIn(*x);
}

void SyncIndex() {
  Ind* x = OrderOf(1);
  if (!x) return;
  IndexState& s = IndexUnit();
  const int32_t recno = DbRecNo();
  if (recno > DbRecCount()) {
    bool found;
    if (!EndIn(*x, true, &found)) return;
    x->anchor.AtEOF = 1;
    EnterSpare(*x);
    return;
  }
  const std::string key = x->KeyMaker();
  if (!CheckKeyLength(*x, key, false)) return;
  s.NoReposition = true;
  const bool searched = FindIn(*x, key);
  s.NoReposition = false;
  if (!searched) return;
  if (!s.Found) {
    base::Fail(base::kErrRange, "Key: \"" + base::TrimRight(key) + "\" not in index: " + x->FileName + ". (GO)");
    return;
  }
  for (int64_t steps = 0; x->Cur.key() == key && x->Cur.RecNum != recno && !x->anchor.AtEOF; ++steps) {
    if (steps > WalkLimit(*x)) {
      LinkCycle(*x, "525");
      return;
    }
    int32_t r;
    if (!NextIn(*x, &r)) return;
  }
  if (x->Cur.key() != key || x->Cur.RecNum != recno) {
    base::Fail(base::kErrRange,
               "Record with key: \"" + base::TrimRight(key) + "\" not in index: " + x->FileName + ". (GO)");
  }
}

// An empty database is at both ends, as the data file's own flags say:
// GoTop and SKIP return at once there and never reach the order.
bool IndexEOF() {
  Ind* x = OrderOf(1);
  return x && (x->anchor.AtEOF || DbRecCount() == 0);
}

bool IndexBOF() {
  Ind* x = OrderOf(1);
  return x && (x->anchor.AtBOF || DbRecCount() == 0);
}

void SetIndexBOF() {
  if (Ind* x = OrderOf(1)) x->anchor.AtBOF = 1;
}

}  // namespace korvelt::index
