// Keeping the open orders in step with the records: insertion of a leaf at
// the search position, deletion by unlinking a leaf or turning a node into a
// deleted routing node. Nothing is rebalanced and no file space is reused.
#include <climits>
#include <string>
#include <utility>

#include "base/base.h"
#include "base/error.h"
#include "base/fault.h"
#include "index/ind.h"
#include "platform/bytes.h"
#include "platform/error_numbers.h"

namespace korvelt::index {

namespace {

using base::Shared;

// The parent of a new key: the node where the search for it ends.
base::Fault DescendToLeaf(Ind& x, std::string_view key) {
  if (base::Fault f = ReadNode(x, 1, "353", Via::kRoot)) return f;
  for (int64_t steps = 0;; ++steps) {
    if (steps > WalkLimit(x)) return LinkCycle(x, "353");
    if (CompareKeys(key, x.Cur.key()) < 0) {
      if (x.Cur.Left == 0) return {};
      if (base::Fault f = ReadNode(x, x.Cur.Left, "368", Via::kChild, x.Cur.NodeNum)) return f;
    } else {
      if (x.Cur.Right == 0) return {};
      if (base::Fault f = ReadNode(x, x.Cur.Right, "360", Via::kChild, x.Cur.NodeNum)) return f;
    }
  }
}

// Appends the new node for the current record under the current node. The
// node is written before the link to it, so a failed write never leaves a
// link to a node that is not in the file.
base::Fault AddNode(Ind& x, std::string_view key, int32_t recno) {
  Node parent = x.Cur;
  // Node numbers are 32-bit: a file of that many records takes no more,
  // as a full disk would not.
  if (x.Records >= INT32_MAX) return base::Failed(platform::kErrDiskWrite, "Error writing index file: " + x.FileName);
  Node node;
  node.RecNum = recno;
  node.NodeNum = static_cast<int32_t>(x.Records);
  node.Parent = parent.NodeNum;
  node.KeyLength = x.KeyLen;
  key.copy(node.Key, x.KeyLen);
  if (base::Fault f = WriteNode(x, node)) return f;
  if (CompareKeys(key, parent.key()) < 0) {
    parent.Left = node.NodeNum;
  } else {
    parent.Right = node.NodeNum;
  }
  if (base::Fault f = WriteNode(x, parent)) return f;
  x.Cur = node;
  return {};
}

base::Fault DeleteNodeIn(Ind& x) {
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
      if (base::Fault f = NextIn(x, &step)) return f;
      x.anchor.FirstRec = step;
      x.LowKey.assign(x.Cur.key());
    }
    if (r == x.anchor.LastRec) {
      if (base::Fault f = PriorIn(x, &step)) return f;
      x.anchor.LastRec = step;
      x.HighKey.assign(x.Cur.key());
    }
  }
  x.Cur = d;
  Node changed = d;
  if (d.Left == 0 && d.Right == 0 && d.Parent != 0) {
    if (base::Fault f = ReadNode(x, d.Parent, "970")) return f;
    changed = x.Cur;
    if (changed.Right == d.NodeNum) {
      changed.Right = 0;
    } else if (changed.Left == d.NodeNum) {
      changed.Left = 0;
    } else {
      return base::Failed(base::kErrInternal, "Error deleting node: " + x.FileName);
    }
  } else {
    changed.RecNum = 0;
  }
  if (base::Fault f = WriteNode(x, changed)) return f;
  x.Cur = changed;
  return WriteAnchor(x);
}

// Every order a change will update is marked, on disk, before the first of
// them is touched, and counts as out of step until its own update is done:
// a fault part-way (a key length, a write) leaves the marks of the orders
// it did not finish.
base::Fault MarkForChange(Ind* const* orders) {
  for (int i = 0; i < kOrders; ++i) {
    if (!orders[i]) continue;
    if (base::Fault f = BeginChange(*orders[i])) return f;
    orders[i]->OutOfStep = true;
  }
  return {};
}

base::Fault AppendKeysIn() {
  Ind* orders[kOrders] = {};
  for (uint8_t o = 1; o <= kOrders; ++o) orders[o - 1] = OrderOf(o);
  if (base::Fault f = MarkForChange(orders)) return f;
  for (Ind* x : orders) {
    if (!x) continue;
    const std::string key = x->KeyMaker();
    if (base::Fault f = CheckKeyLength(x->KeyLen, key, false)) return f;
    if (base::Fault f = AppendIndexIn(*x, key)) return f;
    // A count read from a damaged file may stand at the top of the range.
    x->anchor.IndexedRecs = static_cast<int32_t>(static_cast<uint32_t>(x->anchor.IndexedRecs) + 1u);
    if (base::Fault f = WriteAnchor(*x)) return f;
    x->OutOfStep = false;
  }
  return {};
}

// The entry of the current record in order o moves from its stored key to
// key.
base::Fault MoveKey(Ind& x, uint8_t o, const std::string& key) {
  IndexState& s = IndexUnit();
  const std::string stored = x.Keystorage;
  const int32_t recno = DbRecNo();
  s.NoReposition = true;
  s.CurrentOrder = o;
  if (base::Fault f = FindIn(x, stored)) return f;
  if (!s.Found) return base::Failed(base::kErrInternal, "Stored Key " + stored + " not found.");
  for (int64_t steps = 0; x.Cur.key() == stored; ++steps) {
    if (x.Cur.RecNum == recno || x.Cur.RecNum == x.anchor.LastRec) break;
    if (steps > WalkLimit(x)) return LinkCycle(x, "525");
    const int32_t at = x.Cur.NodeNum;
    int32_t r;
    if (base::Fault f = NextIn(x, &r)) return f;
    if (x.Cur.NodeNum == at) break;
  }
  // The walk may have left the run of equal keys: the node must carry the
  // stored key as well, or another record's entry would be removed.
  if (x.Cur.RecNum != recno || x.Cur.key() != stored)
    return base::Failed(base::kErrInternal, "Record number " + std::to_string(recno) + " not found in index.");
  if (base::Fault f = DeleteNodeIn(x)) return f;
  return AppendIndexIn(x, key);
}

// What a replacement leaves behind once it ends, on any way out.
void EndReplace() {
  IndexUnit().CurrentOrder = 1;
  IndexUnit().NoReposition = false;
}

base::Fault ReplaceKeysIn() {
  // The orders whose key moves, with their new keys.
  Ind* moving[kOrders] = {};
  std::string keys[kOrders];
  for (uint8_t o = 1; o <= kOrders; ++o) {
    Ind* x = OrderOf(o);
    if (!x) continue;
    keys[o - 1] = x->KeyMaker();
    if (keys[o - 1] != x->Keystorage) moving[o - 1] = x;
  }
  if (base::Fault f = MarkForChange(moving)) return f;
  for (uint8_t o = 1; o <= kOrders; ++o) {
    Ind* x = OrderOf(o);
    if (!x) continue;
    if (base::Fault f = CheckKeyLength(x->KeyLen, keys[o - 1], false)) return f;
    if (!moving[o - 1]) continue;
    if (base::Fault f = MoveKey(*x, o, keys[o - 1])) return f;
    x->OutOfStep = false;
    EndReplace();
  }
  return {};
}

}  // namespace

base::Fault AppendIndexIn(Ind& x, std::string_view key) {
  const int32_t recno = DbRecNo();
  if (base::Fault f = DescendToLeaf(x, key)) return f;
  if (base::Fault f = AddNode(x, key, recno)) return f;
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
  if (!x) return base::Report(base::Failed(base::kErrIndexNotOpen, "Index not open. (AppendIndex)"));
  base::Report(AppendIndexIn(*x, key));
}

bool CanChangeKeys(bool appending) {
  const char* op = appending ? " (APPEND)" : " (REPLACE)";
  base::Fault refused;
  for (uint8_t o = 1; o <= kOrders && !refused; ++o) {
    Ind* x = OrderOf(o);
    if (!x) continue;
    if (x->OutOfStep) {
      refused =
          base::Failed(base::kErrIndexCorrupt,
                       "Index " + x->FileName + " is out of step with its database and must be built again." + op);
    } else if (!x->Writable && (appending || x->KeyMaker() != x->Keystorage)) {
      refused = base::Failed(x->WriteError, "Index file " + x->FileName + " cannot be written." + op);
    }
  }
  base::Report(refused);
  return !refused;
}

void CommitIndexes() {
  base::Fault fault;
  for (uint8_t o = 1; o <= kOrders && !fault; ++o)
    if (Ind* x = OrderOf(o)) fault = EndChange(*x);
  base::Report(fault);
}

void AppendKeys() { base::Report(AppendKeysIn()); }

base::Fault SaveKeysIn() {
  const uint8_t area = Shared().CurrentArea;
  if (area < 1 || area > kWorkAreas) return {};
  // The states looked up once, not per order: this runs after every move.
  const platform::OwnedArray<Ind>* orders = IndexUnit().Orders[area - 1];
  for (uint8_t o = 1; o <= kOrders; ++o) {
    Ind* x = orders[o - 1].get();
    if (!x) continue;
    // Order 1's cursor stands on the current record's node after a move:
    // the key the index holds for the record is the one a REPLACE must
    // find it by, and taking it costs no key maker call.
    if (o == 1 && x->Cur.live() && x->Cur.RecNum == DbRecNo()) {
      x->Keystorage.resize(x->KeyLen);  // a move of the length alone after the first
      platform::CopyBytes(reinterpret_cast<uint8_t*>(x->Keystorage.data()),
                          reinterpret_cast<const uint8_t*>(x->Cur.Key), x->KeyLen);
      continue;
    }
    std::string key = x->KeyMaker();
    if (base::Fault f = CheckKeyLength(x->KeyLen, key, false)) return f;
    x->Keystorage = std::move(key);
  }
  return {};
}

void SaveKeys() { base::Report(SaveKeysIn()); }

void DeleteNode() {
  if (Ind* x = OrderOf(IndexUnit().CurrentOrder)) base::Report(DeleteNodeIn(*x));
}

void ReplaceKeys() {
  const base::Fault fault = ReplaceKeysIn();
  if (fault) EndReplace();
  base::Report(fault);
}

}  // namespace korvelt::index
