// Key search and ordered walks.
//
// The walks step by links, not by comparing keys: a node is in its parent's
// left subtree exactly when the parent's Left names it. Every node read is
// checked against the link it was reached by (ReadNode), and every loop is
// bounded by the number of records in the file, so a damaged file ends in
// error 222 instead of a loop.
#include <climits>
#include <string>
#include <utility>

#include "base/base.h"
#include "base/error.h"
#include "base/fault.h"
#include "index/ind.h"
#include "platform/bytes.h"

namespace korvelt::index {

namespace {

using base::Shared;

// The part of a node's key FIND compares: the whole key with ExactKeys,
// else as many characters as the search key has.
std::string_view Compared(const Node& n, size_t key_size) {
  std::string_view k = n.key();
  return IndexUnit().ExactKeys ? k : k.substr(0, key_size);
}

// An operation on CurrentOrder while it is closed: 221, and 0 for its
// result.
int32_t NotOpen(const char* text) {
  base::Report(base::Failed(base::kErrIndexNotOpen, text));
  return 0;
}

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
  const auto size = static_cast<size_t>(x.Cached);
  platform::OwnedArray<int32_t> sequence;
  platform::OwnedArray<int32_t> place;
  const bool made = [&] {
    if (!sequence.Allocate(size) || !place.Allocate(size)) return false;
    for (size_t i = 0; i < size; ++i) place[i] = -1;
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
  if (!made) return false;
  x.Sequence = std::move(sequence);
  x.Place = std::move(place);
  return true;
}

}  // namespace

void DropSequence(Ind& x) {
  x.Sequence.reset();
  x.Place.reset();
  x.SequenceCount = 0;
  x.SequenceAt = -1;
  x.SlowSteps = 0;
}

bool SequenceStep(Ind& x, bool forward, int32_t* result) {
  if (!x.Sequence) return false;
  const int32_t n = x.Cur.NodeNum;
  int32_t at = x.SequenceAt;
  if (at < 0 || at >= x.SequenceCount || x.Sequence[at] != n) {
    if (n < 1 || static_cast<size_t>(n) >= x.Place.size() || x.Place[n] < 0) return false;
    at = x.Place[n];
  }
  at += forward ? 1 : -1;
  if (at < 0 || at >= x.SequenceCount) {
    // No live node beyond: the end, whatever the anchor says.
    (forward ? x.anchor.AtEOF : x.anchor.AtBOF) = 1;
    return true;
  }
  DecodeNode(x.Cache.get() + int64_t{x.Sequence[at]} * x.NodeSize, x.KeyLen, &x.Cur);
  x.SequenceAt = at;
  *result = x.Cur.RecNum;
  return true;
}

void CountSlowStep(Ind& x) {
  if (x.Sequence || !x.CacheOn || x.Cached != x.Records) return;
  const int64_t enough = x.Records / 16 > 64 ? x.Records / 16 : 64;
  if (++x.SlowSteps >= enough && !MakeSequence(x)) x.SlowSteps = 0;
}

base::Fault Successor(Ind& x, bool* found) {
  *found = false;
  if (x.Cur.NodeNum < 1) return {};  // the virtual end node has nothing after it
  if (const int stepped = CachedStep<true>(x); stepped >= 0) {
    *found = stepped == 1;
    return {};
  }
  int64_t steps = 0;
  if (x.Cur.Right != 0) {
    if (base::Fault f = ReadNode(x, x.Cur.Right, "525", Via::kChild, x.Cur.NodeNum)) return f;
    while (x.Cur.Left != 0) {
      if (++steps > WalkLimit(x)) return LinkCycle(x, "529");
      if (base::Fault f = ReadNode(x, x.Cur.Left, "529", Via::kChild, x.Cur.NodeNum)) return f;
    }
    *found = true;
    return {};
  }
  while (x.Cur.Parent != 0) {
    if (++steps > WalkLimit(x)) return LinkCycle(x, "555");
    const int32_t child = x.Cur.NodeNum;
    if (base::Fault f = ReadNode(x, x.Cur.Parent, "555", Via::kParent, child)) return f;
    if (x.Cur.Left == child) {
      *found = true;
      return {};
    }
  }
  return {};
}

base::Fault Predecessor(Ind& x, bool* found) {
  *found = false;
  int64_t steps = 0;
  if (x.Cur.NodeNum == -1) {
    // One step back from the end is the last key.
    if (x.Cur.Parent < 1) return {};
    if (base::Fault f = ReadNode(x, x.Cur.Parent, "655")) return f;
    *found = true;
    return {};
  }
  if (x.Cur.NodeNum < 1) return {};
  if (const int stepped = CachedStep<false>(x); stepped >= 0) {
    *found = stepped == 1;
    return {};
  }
  if (x.Cur.Left != 0) {
    if (base::Fault f = ReadNode(x, x.Cur.Left, "627", Via::kChild, x.Cur.NodeNum)) return f;
    while (x.Cur.Right != 0) {
      if (++steps > WalkLimit(x)) return LinkCycle(x, "631");
      if (base::Fault f = ReadNode(x, x.Cur.Right, "631", Via::kChild, x.Cur.NodeNum)) return f;
    }
    *found = true;
    return {};
  }
  while (x.Cur.Parent != 0) {
    if (++steps > WalkLimit(x)) return LinkCycle(x, "668");
    const int32_t child = x.Cur.NodeNum;
    if (base::Fault f = ReadNode(x, x.Cur.Parent, "668", Via::kParent, child)) return f;
    if (x.Cur.Right == child) {
      *found = true;
      return {};
    }
  }
  return {};
}

namespace {

// Puts the cursor back on node `start` (read again: a walk that found
// nothing is rare, a copy of the node at every step is not).
base::Fault BackTo(Ind& x, int32_t start, const char* tag) {
  if (x.Cur.NodeNum == start) return {};
  return ReadNode(x, start, tag);
}

}  // namespace

base::Fault NextLive(Ind& x, bool* found) {
  const int32_t start = x.Cur.NodeNum;
  for (int64_t steps = 0;; ++steps) {
    if (steps > WalkLimit(x)) return LinkCycle(x, "581");
    if (base::Fault f = Successor(x, found)) return f;
    if (!*found) return BackTo(x, start, "581");
    if (x.Cur.live()) return {};
  }
}

base::Fault PriorLive(Ind& x, bool* found) {
  const int32_t start = x.Cur.NodeNum;
  for (int64_t steps = 0;; ++steps) {
    if (steps > WalkLimit(x)) return LinkCycle(x, "694");
    if (base::Fault f = Predecessor(x, found)) return f;
    if (!*found) return BackTo(x, start, "694");
    if (x.Cur.live()) return {};
  }
}

base::Fault FirstLive(Ind& x, bool* found) {
  *found = false;
  const Node start = x.Cur;
  if (base::Fault f = ReadNode(x, 1, "788", Via::kRoot)) return f;
  for (int64_t steps = 0; x.Cur.Left != 0; ++steps) {
    if (steps > WalkLimit(x)) return LinkCycle(x, "824");
    if (base::Fault f = ReadNode(x, x.Cur.Left, "824", Via::kChild, x.Cur.NodeNum)) return f;
  }
  if (x.Cur.live()) {
    *found = true;
    return {};
  }
  if (base::Fault f = NextLive(x, found)) return f;
  if (!*found) x.Cur = start;
  return {};
}

base::Fault LastLive(Ind& x, bool* found) {
  *found = false;
  const Node start = x.Cur;
  if (base::Fault f = ReadNode(x, 1, "788", Via::kRoot)) return f;
  for (int64_t steps = 0; x.Cur.Right != 0; ++steps) {
    if (steps > WalkLimit(x)) return LinkCycle(x, "803");
    if (base::Fault f = ReadNode(x, x.Cur.Right, "803", Via::kChild, x.Cur.NodeNum)) return f;
  }
  if (x.Cur.live()) {
    *found = true;
    return {};
  }
  if (base::Fault f = PriorLive(x, found)) return f;
  if (!*found) x.Cur = start;
  return {};
}

base::Fault NextIn(Ind& x, int32_t* result) {
  *result = x.Cur.RecNum;
  if (DbRecCount() == 0) return {};
  x.anchor.AtBOF = 0;
  x.anchor.AtEOF = x.Cur.RecNum == x.anchor.LastRec;
  if (x.anchor.AtEOF || SequenceStep(x, true, result)) return {};
  CountSlowStep(x);
  bool found = false;
  if (base::Fault f = NextLive(x, &found)) {
    // A damaged file: the walk can go no further, so the order is at its end.
    x.anchor.AtEOF = 1;
    return f;
  }
  if (!found) {
    // Nothing live after it: this is the end, whatever the anchor says.
    x.anchor.AtEOF = 1;
    return {};
  }
  *result = x.Cur.RecNum;
  return {};
}

base::Fault PriorIn(Ind& x, int32_t* result) {
  *result = x.Cur.RecNum;
  if (DbRecCount() == 0) return {};
  x.anchor.AtEOF = 0;
  x.anchor.AtBOF = x.Cur.RecNum == x.anchor.FirstRec;
  if (x.anchor.AtBOF || SequenceStep(x, false, result)) return {};
  CountSlowStep(x);
  bool found = false;
  if (base::Fault f = PriorLive(x, &found)) {
    x.anchor.AtBOF = 1;
    return f;
  }
  if (!found) {
    x.anchor.AtBOF = 1;
    return {};
  }
  *result = x.Cur.RecNum;
  return {};
}

base::Fault EndIn(Ind& x, bool last, bool* found) {
  IndexState& s = IndexUnit();
  *found = false;
  base::Fault fault;
  if (DbRecCount() != 0) {
    if (x.Records < 2) {
      fault = base::Failed(base::kErrIndexCorrupt, "Index file corrupted. (FIND)");
    } else {
      fault = last ? LastLive(x, found) : FirstLive(x, found);
    }
  }
  s.SoftSeek = false;
  s.NoReposition = false;
  x.anchor.AtBOF = 0;
  x.anchor.AtEOF = 0;
  return fault;
}

namespace {

// FIND's miss. Without NoReposition the database goes past its end and the
// cursor to the virtual end node. With it the cursor goes back where it
// was, or with SoftSeek stays on the first live key after the one searched
// (`after`) when there is one.
base::Fault Missed(Ind& x, const Node& saved, bool after) {
  IndexState& s = IndexUnit();
  if (s.NoReposition) {
    if (!s.SoftSeek || !after) x.Cur = saved;
    return {};
  }
  const int32_t count = DbRecCount();
  if (base::Fault f = DbGoPhysical(count < INT32_MAX ? count + 1 : count)) return f;
  bool found;
  if (base::Fault f = EndIn(x, true, &found)) return f;
  x.anchor.AtEOF = 1;
  EnterSpare(x);
  return {};
}

}  // namespace

base::Fault FindIn(Ind& x, std::string_view search) {
  IndexState& s = IndexUnit();
  s.Found = false;
  if (DbRecCount() == 0) return {};
  if (x.Records < 2) return base::Failed(base::kErrIndexCorrupt, "Index file corrupted. (FIND)");
  std::string key(search.substr(0, x.KeyLen));
  if (s.ExactKeys) key.resize(x.KeyLen, ' ');
  const Node saved = x.Cur;

  // The first node in key order whose compared key is not below the search
  // key (deleted nodes included) ...
  if (base::Fault f = ReadNode(x, 1, "788", Via::kRoot)) return f;
  bool have = false;
  Node candidate;
  for (int64_t steps = 0;; ++steps) {
    if (steps > WalkLimit(x)) return LinkCycle(x, "803");
    if (CompareKeys(Compared(x.Cur, key.size()), key) >= 0) {
      candidate = x.Cur;
      have = true;
      if (x.Cur.Left == 0) break;
      if (base::Fault f = ReadNode(x, x.Cur.Left, "824", Via::kChild, x.Cur.NodeNum)) return f;
    } else {
      if (x.Cur.Right == 0) break;
      if (base::Fault f = ReadNode(x, x.Cur.Right, "803", Via::kChild, x.Cur.NodeNum)) return f;
    }
  }
  // ... then on in key order past deleted routing nodes to the first live one.
  if (have) {
    x.Cur = candidate;
    if (!x.Cur.live())
      if (base::Fault f = NextLive(x, &have)) return f;
    if (!x.Cur.live()) have = false;
  }
  if (!have || CompareKeys(Compared(x.Cur, key.size()), key) != 0) return Missed(x, saved, have);

  // Found: the first live match in key order. The step back and forth
  // leaves the order's flags as after a search that stepped back over its
  // equal keys (BOF set when the match is the first key of the index).
  s.Found = true;
  const int32_t match = x.Cur.NodeNum;
  int32_t r;
  if (base::Fault f = PriorIn(x, &r)) return f;
  if (x.Cur.NodeNum != match)
    if (base::Fault f = NextIn(x, &r)) return f;
  r = x.Cur.RecNum;
  if (x.Order == 1 && !s.NoReposition) {
    // On the first visible record among the matches, as a walk meets them.
    for (int64_t steps = 0;; ++steps) {
      if (base::Fault f = DbGoPhysical(r)) return f;
      if (DbRecVisible()) break;
      if (steps > WalkLimit(x)) return LinkCycle(x, "862");
      if (base::Fault f = NextIn(x, &r)) return f;
      if (x.anchor.AtEOF || CompareKeys(Compared(x.Cur, key.size()), key) != 0) {
        s.Found = false;
        if (base::Fault f = Missed(x, saved, false)) return f;
        break;
      }
    }
    return SaveKeysIn();
  }
  return {};
}

void FIND(std::string_view key) {
  IndexState& s = IndexUnit();
  Ind* x = OrderOf(s.CurrentOrder);
  if (!x) {
    s.Found = false;
    NotOpen("Index not open. (FIND)");
    return;
  }
  base::Report(FindIn(*x, key));
}

bool Found() { return IndexUnit().Found; }

int32_t FindFirstRec() {
  Ind* x = OrderOf(IndexUnit().CurrentOrder);
  if (!x) return NotOpen("Index not open for FindFirstRec");
  bool found;
  base::Report(EndIn(*x, false, &found));
  return x->Cur.RecNum;
}

int32_t FindLastRec() {
  Ind* x = OrderOf(IndexUnit().CurrentOrder);
  if (!x) return NotOpen("Index not open. (FindLastRec)");
  bool found;
  base::Report(EndIn(*x, true, &found));
  return x->Cur.RecNum;
}

int32_t FindNextRec() {
  Ind* x = OrderOf(IndexUnit().CurrentOrder);
  if (!x) return NotOpen("Index not open. (FindNextRec)");
  int32_t r;
  base::Report(NextIn(*x, &r));
  return r;
}

int32_t FindPriorRec() {
  Ind* x = OrderOf(IndexUnit().CurrentOrder);
  if (!x) return NotOpen("Index not open. (FindPriorRec)");
  int32_t r;
  base::Report(PriorIn(*x, &r));
  return r;
}

namespace {

// SyncIndex's steps on order 1.
base::Fault Sync(Ind& x) {
  IndexState& s = IndexUnit();
  const int32_t recno = DbRecNo();
  if (recno > DbRecCount()) {
    bool found;
    if (base::Fault f = EndIn(x, true, &found)) return f;
    x.anchor.AtEOF = 1;
    EnterSpare(x);
    return {};
  }
  const std::string key = x.KeyMaker();
  if (base::Fault f = CheckKeyLength(x.KeyLen, key, false)) return f;
  s.NoReposition = true;
  base::Fault searched = FindIn(x, key);
  s.NoReposition = false;
  if (searched) return searched;
  if (!s.Found)
    return base::Failed(base::kErrRange,
                        "Key: \"" + base::TrimRight(key) + "\" not in index: " + x.FileName + ". (GO)");
  for (int64_t steps = 0; x.Cur.key() == key && x.Cur.RecNum != recno && !x.anchor.AtEOF; ++steps) {
    if (steps > WalkLimit(x)) return LinkCycle(x, "525");
    int32_t r;
    if (base::Fault f = NextIn(x, &r)) return f;
  }
  if (x.Cur.key() != key || x.Cur.RecNum != recno) {
    return base::Failed(base::kErrRange,
                        "Record with key: \"" + base::TrimRight(key) + "\" not in index: " + x.FileName + ". (GO)");
  }
  return {};
}

}  // namespace

void SyncIndex() {
  if (Ind* x = OrderOf(1)) base::Report(Sync(*x));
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
