// The control record of one open order, and the node primitives every other
// piece of the unit works through.
//
// The steps below return a fault and record nothing: each public operation
// (index.h) records its outcome once (base::Report), after its last step.
#ifndef KORVELT_INDEX_IND_H_
#define KORVELT_INDEX_IND_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "base/base.h"
#include "base/fault.h"
#include "index/ind_format.h"
#include "index/index.h"
#include "platform/bytes.h"
#include "platform/owned.h"

namespace korvelt::index {

// One open order, with its file handle and node cache. Owned by
// IndexState::Orders; callers never keep pointers into it across calls that
// may close it.
struct Ind {
  Ind() { Spare.NodeNum = -1; }
  Ind(const Ind&) = delete;
  Ind& operator=(const Ind&) = delete;

  platform::FileHandle File;
  bool Writable = true;    // opened for update (a read-only file is read only)
  int16_t WriteError = 0;  // why it is not: the error of the open for update
  // The anchor carries kChangingMark, made durable before the first write
  // of a change; it goes at the commit (or close) after the writes are on
  // disk.
  bool Changing = false;
  // A change of this order did not finish (an error part-way): it no
  // longer agrees with the records. Its mark stays, and it takes no more
  // changes.
  bool OutOfStep = false;
  uint8_t UnusedAsFound[4] = {};  // the anchor's unused bytes as opened
  std::string FileName;           // as opened, at most 79 characters
  uint8_t KeyLen = 0;
  int32_t NodeSize = kNodeHeader;  // KeyLen + 21
  std::string LowKey;              // lowest key held; KeyLen x 0xFF when empty
  std::string HighKey;             // highest key held; KeyLen x 0x00 when empty
  base::KeyMaker KeyMaker = nullptr;
  Anchor anchor;                      // AtBOF / AtEOF are the order's live flags
  uint8_t Written[kAnchorSize] = {};  // the anchor bytes last in the file
  Node Cur;                           // the current node (the cursor)
  Node Spare;                         // the order's virtual node after the last key
  std::string Keystorage;             // the current record's key when last stored
  int64_t Records = 0;                // records in the file, the anchor included
  // Write-through node cache: records 0 .. Cached-1 at n * NodeSize, room
  // for Cache.size() / NodeSize.
  platform::OwnedArray<uint8_t> Cache;
  int64_t Cached = 0;
  bool CacheOn = false;
  // The live nodes in key order, made from the cache once a walk has taken
  // enough steps since the last change, so that a step of a long walk is a
  // look-up: Sequence[i] is a node, Place[node] its i (-1: not live; Place
  // covers the nodes below Place.size()). 8 bytes per record of the file;
  // dropped at every write.
  platform::OwnedArray<int32_t> Sequence;
  platform::OwnedArray<int32_t> Place;
  int32_t SequenceCount = 0;
  int32_t SequenceAt = -1;  // where the cursor was last put by it
  int64_t SlowSteps = 0;    // steps taken by links since the last change
  uint8_t Area = 1;         // workarea 1..10
  uint8_t Order = 1;        // 1..7
};

// The order in s of workarea `area`, nullptr when it is closed or out of
// range.
inline Ind* OrderIn(IndexState& s, uint8_t area, uint8_t order) {
  if (area < 1 || area > kWorkAreas || order < 1 || order > kOrders) return nullptr;
  return s.Orders[area - 1][order - 1].get();
}
// The same in the current workarea. Inline: a walk asks it at every step.
inline Ind* OrderOf(uint8_t order) { return OrderIn(IndexUnit(), base::Shared().CurrentArea, order); }

// How the node about to be read was reached; the read checks the link
// against the node's own fields, so a damaged tree cannot send a walk round
// in circles.
enum class Via {
  kAny,     // a node already read once (or the spare's link to the last key)
  kRoot,    // node 1: its Parent must be 0
  kChild,   // a Left/Right link of node `from`: its Parent must be `from`
  kParent,  // the Parent link of node `from`: it must link down to `from`
};

// The checks ReadNode makes of node n's bytes: it names itself, its length
// byte is L, its two children are two nodes, and it matches the link it
// was reached by.
inline bool NodeBytesOk(const Ind& x, const uint8_t* raw, int32_t n, Via via, int32_t from) {
  const int32_t right = platform::GetI32(raw + 8);
  const int32_t left = platform::GetI32(raw + 12);
  if (platform::GetI32(raw + 4) != n || raw[20] != x.KeyLen || (left != 0 && left == right)) return false;
  switch (via) {
    case Via::kAny: return true;
    case Via::kRoot: return platform::GetI32(raw + 16) == 0;
    case Via::kChild: return platform::GetI32(raw + 16) == from;
    case Via::kParent: return left == from || right == from;
  }
  return false;
}
// Node n's bytes where the order's cache holds them and they pass the
// checks; nullptr otherwise (ReadNode then reads it, or says what is wrong
// with it).
inline const uint8_t* CheckedCachedNode(const Ind& x, int32_t n, Via via, int32_t from) {
  if (n < 1 || n >= x.Cached || !x.CacheOn) return nullptr;
  const uint8_t* raw = x.Cache.get() + int64_t{n} * x.NodeSize;
  return NodeBytesOk(x, raw, n, via, from) ? raw : nullptr;
}

// ReadNode for what its cached bytes do not settle: the virtual end node, a
// read from the file, and every fault.
base::Fault ReadNodeFromFile(Ind& x, int32_t n, const char* tag, Via via, int32_t from);
// Makes node n the order's current node. -1 is the order's virtual end
// node (only with Via::kAny: no link in a file leads there). 0: 254
// "Invalid Node Number (0) ..."; a node outside the file, with a wrong
// NodeNum or key length byte, or that does not match the link it was
// reached by: 222. The tag is quoted in the error text only. On a fault
// the cursor is unchanged. Inline: a walk reads a node at every step, and
// most come from the cache.
inline base::Fault ReadNode(Ind& x, int32_t n, const char* tag, Via via = Via::kAny, int32_t from = 0) {
  if (const uint8_t* raw = CheckedCachedNode(x, n, via, from)) {
    DecodeNode(raw, x.KeyLen, &x.Cur);
    return {};
  }
  return ReadNodeFromFile(x, n, tag, via, from);
}

// Writes node n (its NodeNum) to the file and the cache. A node at the end
// of the file grows it. Faults: "Error writing index file: ".
base::Fault WriteNode(Ind& x, const Node& node);
// Writes the 21 anchor bytes through the open file when they differ from
// what is there.
base::Fault WriteAnchor(Ind& x);
// Before the first write of a change: the mark in the anchor, on disk. A
// fault when it cannot be (and the order out of step when the mark may
// have reached the file).
base::Fault BeginChange(Ind& x);
// The order's writes on disk, then the mark cleared (a commit, a close).
// An order out of step keeps its mark.
base::Fault EndChange(Ind& x);
// The walk limit: no walk over the tree visits more nodes than this.
inline int64_t WalkLimit(const Ind& x) { return x.Records + 2; }
// 222 for a walk that went past WalkLimit (a cycle in a damaged file).
base::Fault LinkCycle(const Ind& x, const char* tag);
// 222 "Corrupted index NAME (what) (L:tag)".
base::Fault Corrupt(const Ind& x, const std::string& what, const char* tag);

// The key-order sequence: dropped by every write; taken by NextIn and
// PriorIn when the cursor is on a live node of it (true: the step is done,
// as the walk by links would have done it).
void DropSequence(Ind& x);
bool SequenceStep(Ind& x, bool forward, int32_t* result);
// Counts a step taken by links, and makes the sequence once a walk has
// taken enough of them (a sixteenth of the file, at least 64) since the
// last change: what making it costs is then at most what those steps cost.
void CountSlowStep(Ind& x);

// Loads the whole file into the cache (x.CacheOn when that worked). An
// image offered for the file's name and size is taken instead of reading.
void LoadCache(Ind& x);
// A build offers the image of the file it has just put in place (records
// of node_size bytes) to the open that follows, which need not read the
// file back. WithdrawCacheOffer frees an image nobody took.
void OfferCache(const std::string& path, platform::OwnedArray<uint8_t> image, int64_t records, int32_t node_size);
void WithdrawCacheOffer();

// The key maker's result must be key_len long; otherwise 216 with the text
// of the open (open_text) or of the update operations.
base::Fault CheckKeyLength(uint8_t key_len, const std::string& key, bool open_text);

// The node made current by FIND's miss without NoReposition and by
// SyncIndex past the end: zero-filled, NodeNum -1, Parent the current node.
void EnterSpare(Ind& x);

// The database engine, through DbfHooks. The engine records the outcome of
// its own move: a failure comes back as a fault with its number alone
// (recording that again leaves the engine's text), and a caller for whom
// the move is no step of its own may let it go.
int32_t DbRecNo();
int32_t DbRecCount();
base::Fault DbGoPhysical(int32_t n);
bool DbRecVisible();
std::string DbName();
void DbTick();

// Long work calls Step once per piece of it and ticks (DbTick, or the
// function given) at the first piece and then once per `every` pieces:
// often enough for the spinner and the terminal, next to nothing per piece.
class Ticker {
 public:
  explicit Ticker(int32_t every, void (*tick)() = DbTick) : every_(every), tick_(tick) {}
  void Step(int32_t pieces = 1) {
    left_ -= pieces;
    if (left_ <= 0) {
      left_ = every_;
      tick_();
    }
  }

 private:
  int32_t every_;
  void (*tick_)();
  int32_t left_ = 1;
};

// Walk primitives over every node (deleted ones too), by links. *found is
// false when there is no such node; the cursor is then anywhere on the way
// (NextLive and PriorLive put it back).
base::Fault Successor(Ind& x, bool* found);
base::Fault Predecessor(Ind& x, bool* found);
// The same, to the next (prior) live node; with none, the cursor is back
// where it started.
base::Fault NextLive(Ind& x, bool* found);
base::Fault PriorLive(Ind& x, bool* found);
// The cursor to the lowest (highest) live node; unmoved and *found false
// when there is none.
base::Fault FirstLive(Ind& x, bool* found);
base::Fault LastLive(Ind& x, bool* found);

// The search and walks on one order (the public ones use CurrentOrder).
base::Fault FindIn(Ind& x, std::string_view key);
// The next (prior) live key: *result its record number, the order's flags
// set. A fault puts the order at its end (its start), so that a caller
// looping until EOF (BOF) stops even with HaltOnError off.
base::Fault NextIn(Ind& x, int32_t* result);
base::Fault PriorIn(Ind& x, int32_t* result);
// FindFirstRec / FindLastRec; *found false when no live key is held.
base::Fault EndIn(Ind& x, bool last, bool* found);

base::Fault AppendIndexIn(Ind& x, std::string_view key);
// SaveKeys for the orders of the current workarea.
base::Fault SaveKeysIn();

// Right-aligned decimal in width columns.
std::string Padded(int64_t value, int width);

}  // namespace korvelt::index

#endif  // KORVELT_INDEX_IND_H_
