// Keeping the open orders in step with the records: insertion of a leaf at
// the search position, deletion by unlinking a leaf or turning a node into a
// deleted routing node. Nothing is rebalanced and no file space is reused.
#include <climits>
#include <string>
#include <utility>

#include "base/base.h"
#include "platform/bytes.h"
#include "base/error.h"
#include "index/ind.h"

namespace korvelt::index {

namespace {

using base::Shared;

// The parent of a new key: the node where the search for it ends.
bool DescendToLeaf(Ind& x, std::string_view key) {
  if (!ReadNode(x, 1, "353", Via::kRoot)) return false;
  for (int64_t steps = 0;; ++steps) {
    if (steps > WalkLimit(x)) {
      LinkCycle(x, "353");
      return false;
    }
    if (CompareKeys(key, x.Cur.key()) < 0) {
      if (x.Cur.Left == 0) return true;
      if (!ReadNode(x, x.Cur.Left, "368", Via::kChild, x.Cur.NodeNum)) return false;
    } else {
      if (x.Cur.Right == 0) return true;
      if (!ReadNode(x, x.Cur.Right, "360", Via::kChild, x.Cur.NodeNum)) return false;
    }
  }
}

// Appends the new node for the current record under the current node. The
// node is written before the link to it, so a failed write never leaves a
// link to a node that is not in the file.
bool AddNode(Ind& x, std::string_view key, int32_t recno) {
  Node parent = x.Cur;
  if (x.Records >= INT32_MAX) {
    base::Fail(101, "Error writing index file: " + x.FileName);
    return false;
  }
  Node node;
  node.RecNum = recno;
  node.NodeNum = static_cast<int32_t>(x.Records);
  node.Parent = parent.NodeNum;
  node.KeyLength = x.KeyLen;
  key.copy(node.Key, x.KeyLen);
  if (!WriteNode(x, node)) return false;
  if (CompareKeys(key, parent.key()) < 0) {
    parent.Left = node.NodeNum;
  } else {
    parent.Right = node.NodeNum;
  }
  if (!WriteNode(x, parent)) return false;
  x.Cur = node;
  return true;
}

bool DeleteNodeIn(Ind& x) {
  const Node d = x.Cur;
  const int32_t r = d.RecNum;
  if (DbRecCount() == 1) {
    x.anchor.FirstRec = 0;
    x.anchor.LastRec = 0;
    x.LowKey.assign(x.KeyLen, '\xFF');
    x.HighKey.assign(x.KeyLen, '\0');
  } else {
    int32_t step;
    if (r == x.anchor.FirstRec) {
      if (!NextIn(x, &step)) return false;
      x.anchor.FirstRec = step;
      x.LowKey.assign(x.Cur.key());
    }
    if (r == x.anchor.LastRec) {
      if (!PriorIn(x, &step)) return false;
      x.anchor.LastRec = step;
      x.HighKey.assign(x.Cur.key());
    }
  }
  x.Cur = d;
  Node changed = d;
  if (d.Left == 0 && d.Right == 0 && d.Parent != 0) {
    if (!ReadNode(x, d.Parent, "970")) return false;
    changed = x.Cur;
    if (changed.Right == d.NodeNum) {
      changed.Right = 0;
    } else if (changed.Left == d.NodeNum) {
      changed.Left = 0;
    } else {
      base::Fail(base::kErrInternal, "Error deleting node: " + x.FileName);
      return false;
    }
  } else {
    changed.RecNum = 0;
  }
  if (!WriteNode(x, changed)) return false;
  x.Cur = changed;
  return WriteAnchor(x);
}

void EndReplace() {
  IndexUnit().CurrentOrder = 1;
  IndexUnit().NoReposition = false;
}

}  // namespace

bool AppendIndexIn(Ind& x, std::string_view key) {
  const int32_t recno = DbRecNo();
  if (!DescendToLeaf(x, key) || !AddNode(x, key, recno)) return false;
  if (CompareKeys(key, x.HighKey) >= 0) {
    x.anchor.LastRec = recno;
    x.HighKey.assign(key);
  }
  // FirstRec 0: the index held no key (and a key of all 0xFF bytes is not
  // below the empty LowKey).
  if (CompareKeys(key, x.LowKey) < 0 || x.anchor.FirstRec == 0) {
    x.anchor.FirstRec = recno;
    x.LowKey.assign(key);
  }
  return WriteAnchor(x);
}

void AppendIndex(uint8_t order, std::string_view key) {
  Ind* x = OrderOf(order);
  if (!x) {
    base::Fail(base::kErrIndexNotOpen, "Index not open. (AppendIndex)");
    return;
  }
  AppendIndexIn(*x, key);
}

bool CanChangeKeys(bool appending) {
  const char* op = appending ? " (APPEND)" : " (REPLACE)";
  for (uint8_t o = 1; o <= kOrders; ++o) {
    Ind* x = OrderOf(o);
    if (!x) continue;
    if (x->OutOfStep) {
      base::Fail(base::kErrIndexCorrupt,
                 "Index " + x->FileName + " is out of step with its database and must be built again." + op);
      return false;
    }
    if (x->Writable || (!appending && x->KeyMaker() == x->Keystorage)) continue;
    base::Fail(x->WriteError, "Index file " + x->FileName + " cannot be written." + op);
    return false;
  }
  return true;
}

void CommitIndexes() {
  for (uint8_t o = 1; o <= kOrders; ++o)
    if (Ind* x = OrderOf(o); x && !EndChange(*x)) return;
}

namespace {

// Every order a change will update is marked, on disk, before the first of
// them is touched, and counts as out of step until its own update is done:
// an error part-way (a key length, a write) leaves the marks of the orders
// it did not finish.
bool MarkForChange(Ind* const* orders) {
  for (int i = 0; i < kOrders; ++i) {
    if (!orders[i]) continue;
    if (!BeginChange(*orders[i])) return false;
    orders[i]->OutOfStep = true;
  }
  return true;
}

}  // namespace

void AppendKeys() {
  Ind* orders[kOrders] = {};
  for (uint8_t o = 1; o <= kOrders; ++o) orders[o - 1] = OrderOf(o);
  if (!MarkForChange(orders)) return;
  for (Ind* x : orders) {
    if (!x) continue;
    const std::string key = x->KeyMaker();
    if (!CheckKeyLength(*x, key, false)) return;
    if (!AppendIndexIn(*x, key)) return;
    // A count read from a damaged file may stand at the top of the range.
    x->anchor.IndexedRecs = static_cast<int32_t>(static_cast<uint32_t>(x->anchor.IndexedRecs) + 1u);
    if (!WriteAnchor(*x)) return;
    x->OutOfStep = false;
  }
}

// After every move of the database: the states looked up once, not per
// order.
void SaveKeys() {
  const uint8_t area = Shared().CurrentArea;
  if (area < 1 || area > kWorkAreas) return;
  Ind* const* orders = IndexUnit().Orders[area - 1];
  for (uint8_t o = 1; o <= kOrders; ++o) {
    Ind* x = orders[o - 1];
    if (!x) continue;
    // Order 1's cursor stands on the current record's node after a move:
    // the key the index holds for the record is the one a REPLACE must
    // find it by, and taking it costs no key maker call.
    if (o == 1 && x->Cur.live() && x->Cur.RecNum == DbRecNo()) {
      x->Keystorage.resize(x->KeyLen);  // a move of the length alone after the first
      platform::CopyBytes(reinterpret_cast<uint8_t*>(x->Keystorage.data()), reinterpret_cast<const uint8_t*>(x->Cur.Key),
                x->KeyLen);
      continue;
    }
    std::string key = x->KeyMaker();
    if (!CheckKeyLength(*x, key, false)) return;
    x->Keystorage = std::move(key);
  }
}

void DeleteNode() {
  if (Ind* x = OrderOf(IndexUnit().CurrentOrder)) DeleteNodeIn(*x);
}

void ReplaceKeys() {
  IndexState& s = IndexUnit();
  // The orders whose key moves, with their new keys.
  Ind* moving[kOrders] = {};
  std::string keys[kOrders];
  for (uint8_t o = 1; o <= kOrders; ++o) {
    Ind* x = OrderOf(o);
    if (!x) continue;
    keys[o - 1] = x->KeyMaker();
    if (keys[o - 1] != x->Keystorage) moving[o - 1] = x;
  }
  if (!MarkForChange(moving)) return EndReplace();
  for (uint8_t o = 1; o <= kOrders; ++o) {
    Ind* x = OrderOf(o);
    if (!x) continue;
    const std::string& key = keys[o - 1];
    if (!CheckKeyLength(*x, key, false)) return EndReplace();
    if (!moving[o - 1]) continue;
    const std::string stored = x->Keystorage;
    const int32_t recno = DbRecNo();
    s.NoReposition = true;
    s.CurrentOrder = o;
    if (!FindIn(*x, stored)) return EndReplace();
    if (!s.Found) {
      base::Fail(base::kErrInternal, "Stored Key " + stored + " not found.");
      return EndReplace();
    }
    for (int64_t steps = 0; x->Cur.key() == stored; ++steps) {
      if (x->Cur.RecNum == recno || x->Cur.RecNum == x->anchor.LastRec) break;
      if (steps > WalkLimit(*x)) {
        LinkCycle(*x, "525");
        return EndReplace();
      }
      const int32_t at = x->Cur.NodeNum;
      int32_t r;
      if (!NextIn(*x, &r)) return EndReplace();
      if (x->Cur.NodeNum == at) break;
    }
    // The walk may have left the run of equal keys: the node must carry the
    // stored key as well, or another record's entry would be removed.
    if (x->Cur.RecNum != recno || x->Cur.key() != stored) {
      base::Fail(base::kErrInternal, "Record number " + std::to_string(recno) + " not found in index.");
      return EndReplace();
    }
    if (!DeleteNodeIn(*x) || !AppendIndexIn(*x, key)) return EndReplace();
    x->OutOfStep = false;
    EndReplace();
  }
}

}  // namespace korvelt::index
