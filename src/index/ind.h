// The control record of one open order, and the node primitives every other
// piece of the unit works through.
#ifndef KORVELT_INDEX_IND_H_
#define KORVELT_INDEX_IND_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "base/base.h"
#include "platform/bytes.h"
#include "index/ind_format.h"
#include "index/index.h"

namespace korvelt::index {

// One open order. Owned by IndexState::Orders; callers never keep pointers
// into it across calls that may close it.
struct Ind {
  Ind() { Spare.NodeNum = -1; }
  Ind(const Ind&) = delete;
  Ind& operator=(const Ind&) = delete;

  int Fd = -1;
  bool Writable = true;      // opened for update (a read-only file is read only)
  int16_t WriteError = 0;    // why it is not: the error of the open for update
  // The anchor carries kChangingMark, made durable before the first write
  // of a change; it goes at the commit (or close) after the writes are on
  // disk.
  bool Changing = false;
  // A change of this order did not finish (an error part-way): it no
  // longer agrees with the records. Its mark stays, and it takes no more
  // changes.
  bool OutOfStep = false;
  uint8_t UnusedAsFound[4] = {};  // the anchor's unused bytes as opened
  std::string FileName;      // as opened, at most 79 characters
  uint8_t KeyLen = 0;
  int32_t NodeSize = kNodeHeader;  // KeyLen + 21
  std::string LowKey;        // lowest key held; KeyLen x 0xFF when empty
  std::string HighKey;       // highest key held; KeyLen x 0x00 when empty
  base::KeyMaker KeyMaker = nullptr;
  Anchor anchor;             // AtBOF / AtEOF are the order's live flags
  uint8_t Written[kAnchorSize] = {};  // the anchor bytes last in the file
  Node Cur;                  // the current node (the cursor)
  Node Spare;                // the order's virtual node after the last key
  std::string Keystorage;    // the current record's key when last stored
  int64_t Records = 0;       // records in the file, the anchor included
  // Write-through node cache: records 0 .. Cached-1 at n * NodeSize.
  uint8_t* Cache = nullptr;
  int64_t Cached = 0;
  int64_t CacheCap = 0;      // records room
  bool CacheOn = false;
  // The live nodes in key order, made from the cache once a walk has taken
  // enough steps since the last change, so that a step of a long walk is a
  // look-up: Sequence[i] is a node, Place[node] its i (-1: not live).
  // 8 bytes per record of the file; dropped at every write.
  int32_t* Sequence = nullptr;
  int32_t* Place = nullptr;
  int32_t SequenceCount = 0;
  int32_t SequenceAt = -1;   // where the cursor was last put by it
  int64_t PlaceSize = 0;     // nodes Place covers
  int64_t SlowSteps = 0;     // steps taken by links since the last change
  uint8_t Area = 1;          // workarea 1..10
  uint8_t Order = 1;         // 1..7
};

// The order in s of workarea `area`, nullptr when it is closed or out of
// range.
inline Ind* OrderIn(IndexState& s, uint8_t area, uint8_t order) {
  if (area < 1 || area > kWorkAreas || order < 1 || order > kOrders) return nullptr;
  return s.Orders[area - 1][order - 1];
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

// Makes node n the order's current node. -1 is the order's virtual end
// node (only with Via::kAny: no link in a file leads there). 0: 254
// "Invalid Node Number (0) ..."; a node outside the file, with a wrong
// NodeNum or key length byte, or that does not match the link it was
// reached by: 222. The tag is quoted in the error text only. False on an
// error; the cursor is then unchanged.
bool ReadNode(Ind& x, int32_t n, const char* tag, Via via = Via::kAny, int32_t from = 0);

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
// checks; nullptr otherwise (ReadNode then reads it, or reports what is
// wrong with it).
inline const uint8_t* CheckedCachedNode(const Ind& x, int32_t n, Via via, int32_t from) {
  if (n < 1 || n >= x.Cached || !x.CacheOn) return nullptr;
  const uint8_t* raw = x.Cache + int64_t{n} * x.NodeSize;
  return NodeBytesOk(x, raw, n, via, from) ? raw : nullptr;
}
// Writes node n (its NodeNum) to the file and the cache. A node at the end
// of the file grows it. False on an error ("Error writing index file: ").
bool WriteNode(Ind& x, const Node& node);
// Writes the 21 anchor bytes through the open file when they differ from
// what is there.
bool WriteAnchor(Ind& x);
// Before the first write of a change: the mark in the anchor, on disk.
// False, with the error recorded (and the order out of step when the mark
// may have reached the file), when it cannot be.
bool BeginChange(Ind& x);
// The order's writes on disk, then the mark cleared (a commit, a close).
// An order out of step keeps its mark. False on an error (recorded).
bool EndChange(Ind& x);
// The walk limit: no walk over the tree visits more nodes than this.
inline int64_t WalkLimit(const Ind& x) { return x.Records + 2; }
// 222 for a walk that went past WalkLimit (a cycle in a damaged file).
void LinkCycle(Ind& x, const char* tag);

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
void FreeCache(Ind& x);
// A build offers the image of the file it has just put in place (records
// of node_size bytes, from platform::TryAllocate; ownership passes) to the
// open that follows, which need not read the file back. WithdrawCacheOffer
// frees an image nobody took.
void OfferCache(const std::string& path, uint8_t* image, int64_t records, int32_t node_size);
void WithdrawCacheOffer();

// Releases an order: cache, file handle, memory. Writes nothing.
void DestroyInd(Ind* x);

// The key maker's result must be KeyLen long; otherwise 216 with the text
// of the open (open_text) or of the update operations.
bool CheckKeyLength(const Ind& x, const std::string& key, bool open_text);

// The node made current by FIND's miss without NoReposition and by
// SyncIndex past the end: zero-filled, NodeNum -1, Parent the current node.
void EnterSpare(Ind& x);

// The database engine, through DbfHooks.
int32_t DbRecNo();
int32_t DbRecCount();
void DbGoPhysical(int32_t n);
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

// Walk primitives over every node (deleted ones too), by links; false on an
// error. *found is false when there is no such node; the cursor is then
// anywhere on the way (NextLive and PriorLive put it back).
bool Successor(Ind& x, bool* found);
bool Predecessor(Ind& x, bool* found);
// The same, to the next (prior) live node; with none, the cursor is back
// where it started.
bool NextLive(Ind& x, bool* found);
bool PriorLive(Ind& x, bool* found);
// The cursor to the lowest (highest) live node; unmoved and *found false
// when there is none.
bool FirstLive(Ind& x, bool* found);
bool LastLive(Ind& x, bool* found);

// The search and walks on one order (the public ones use CurrentOrder);
// the bool forms are false on an error.
bool FindIn(Ind& x, std::string_view key);
bool NextIn(Ind& x, int32_t* result);
bool PriorIn(Ind& x, int32_t* result);
// FindFirstRec / FindLastRec; *found false when no live key is held.
bool EndIn(Ind& x, bool last, bool* found);
int32_t FindNextIn(Ind& x);
int32_t FindPriorIn(Ind& x);
int32_t FindLastIn(Ind& x);
int32_t FindFirstIn(Ind& x);

bool AppendIndexIn(Ind& x, std::string_view key);

// Removes what killed builds of index_path left beside it (the file a
// chain of symbolic links ends at): regular files under a new file's
// temporary name (platform/new_file.h) or the form builds used before,
// "<name>.<pid>-<n>~", whose process no longer runs.
void RemoveBuildLeftovers(const std::string& index_path);

// Right-aligned decimal in width columns.
std::string Padded(int64_t value, int width);

}  // namespace korvelt::index

#endif  // KORVELT_INDEX_IND_H_
