// Index_On: every record's key through the key sort, then a balanced tree
// written in one pass.
//
// Node numbering: the root is node 1; a node takes the middle place of its
// range (moved left to the first of a run of equal keys, so equal keys all
// lie to its right), and hands out the numbers of its left and then its
// right child when it is written; the left subtree is written completely
// before the right one. Nodes are built in memory and the file is written
// as a platform::NewFile (unnamed where the file system allows), forced to
// disk and given the index's name only when complete, so a kill at any
// instant leaves the old file or the whole new one, and nothing beside it
// that the next build or open does not remove.
#include <cstring>
#include <string>
#include <utility>

#include "base/base.h"
#include "base/error.h"
#include "base/fault.h"
#include "index/ind.h"
#include "index/key_sort.h"
#include "platform/bytes.h"
#include "platform/console.h"
#include "platform/file.h"
#include "platform/keyboard.h"
#include "platform/new_file.h"
#include "platform/owned.h"

namespace korvelt::index {

namespace {

// The file being built: its records in memory when there is room, else
// written one by one. A platform::NewFile: unnamed (or under its temporary
// name) until Commit forces it to disk and gives it the index's name.
class BuildFile {
 public:
  BuildFile(const std::string& index_name, uint8_t key_len)
      : name_(index_name), key_len_(key_len), node_size_(key_len + kNodeHeader) {}
  BuildFile(const BuildFile&) = delete;
  BuildFile& operator=(const BuildFile&) = delete;
  ~BuildFile() { Abandon(); }

  // Starts the new file for the index's name (for a symbolic link, for the
  // file the link ends at, so the link stays a link), which removes the
  // leftovers of killed builds. 0 or the error.
  int Create() {
    const std::string target = platform::ResolveLinks(name_);
    if (int err = file_.Begin(target)) return err;
    IndexUnit().Building = &file_;
    int old = -1;
    if (platform::OpenFile(target, platform::OpenMode::kRead, &old) == 0) {
      const platform::FileHandle old_file(old);
      platform::CopyFileAccess(old_file.fd(), file_.fd());  // the rebuilt index keeps its access rights
    }
    return 0;
  }
  // What has the new file's temporary name when Create or Commit failed
  // because of it ("" otherwise).
  const std::string& InTheWay() const { return file_.InTheWay(); }

  // Room for the anchor and `nodes` nodes in memory (else nodes go straight
  // to the file).
  void Reserve(int64_t nodes) {
    records_ = nodes + 1;
    if (!image_.Allocate(static_cast<size_t>(records_ * node_size_))) image_.reset();
  }

  int WriteRecord(int64_t n, const uint8_t* raw, size_t size) {
    if (image_ && n < records_) {
      std::memcpy(image_.get() + n * node_size_, raw, size);
      return 0;
    }
    uint8_t padded[kMaxNodeSize] = {};
    std::memcpy(padded, raw, size);
    return platform::WriteAt(file_.fd(), static_cast<uint64_t>(n) * static_cast<uint64_t>(node_size_), padded,
                             static_cast<size_t>(node_size_));
  }

  int WriteNode(const Node& node) {
    uint8_t raw[kMaxNodeSize];
    EncodeNode(node, key_len_, raw);
    return WriteRecord(node.NodeNum, raw, static_cast<size_t>(node_size_));
  }

  // Node n of the tree with the L key bytes at key, encoded in place when
  // it is held in memory.
  int WriteNode(int32_t n, int32_t rec, int32_t right, int32_t left, int32_t parent, const uint8_t* key) {
    uint8_t raw[kMaxNodeSize];
    uint8_t* out = image_ && n < records_ ? image_.get() + int64_t{n} * node_size_ : raw;
    platform::PutI32(out, rec);
    platform::PutI32(out + 4, n);
    platform::PutI32(out + 8, right);
    platform::PutI32(out + 12, left);
    platform::PutI32(out + 16, parent);
    out[20] = key_len_;
    platform::CopyBytes(out + 21, key, key_len_);
    if (out != raw) return 0;
    return platform::WriteAt(file_.fd(), static_cast<uint64_t>(n) * static_cast<uint64_t>(node_size_), raw,
                             static_cast<size_t>(node_size_));
  }

  int WriteAnchor(const Anchor& a) {
    uint8_t raw[kAnchorSize];
    EncodeAnchor(a, raw);
    if (image_) {
      std::memcpy(image_.get(), raw, kAnchorSize);
      return 0;
    }
    return platform::WriteAt(file_.fd(), 0, raw, kAnchorSize);
  }

  // The image of the whole file, when it is held in memory (empty
  // otherwise).
  platform::OwnedArray<uint8_t> TakeImage() { return std::move(image_); }
  int64_t records() const { return records_; }
  int32_t node_size() const { return node_size_; }

  // The nodes held in memory to the file.
  int Flush() {
    if (!image_) return 0;
    return platform::WriteAt(file_.fd(), 0, image_.get(), static_cast<size_t>(records_ * node_size_));
  }

  // To disk and into place under the index's name.
  int Commit() {
    if (int err = file_.Commit()) return err;
    IndexUnit().Building = nullptr;
    return platform::CloseFile(file_.Release());
  }

  // Gives up a build that did not finish: nothing of it stays.
  void Abandon() {
    file_.Abandon();
    if (IndexUnit().Building == &file_) IndexUnit().Building = nullptr;
  }

 private:
  std::string name_;
  uint8_t key_len_;
  int32_t node_size_;
  platform::NewFile file_;
  platform::OwnedArray<uint8_t> image_;
  int64_t records_ = 0;
};

void Progress(std::string_view text, bool line) {
  if (!IndexUnit().ShowBuildProgress) return;
  if (line) {
    platform::WriteLn(text);
  } else {
    platform::Write(text);
  }
}

void ProgressLineAbove(std::string_view text) {
  if (!IndexUnit().ShowBuildProgress) return;
  platform::GotoXY(1, platform::WhereY() - 1);
  platform::WriteLn(text);
}

// Sort records with the same key (the record-number suffix aside).
bool SameKey(const uint8_t* a, const uint8_t* b, uint8_t key_len) { return CompareFixed(a + 5, b + 5, key_len) == 0; }

// Records per look at the keyboard during key generation, nodes per tick
// while the tree is written: a few hundred of each for the largest build.
constexpr int32_t kRecordsPerLook = 64;
constexpr int32_t kNodesPerTick = 64;

struct Task {
  int32_t lo, hi, node, parent;
};

// The tree from the sorted places 1..n.
base::Fault WriteTree(KeySort& sort, BuildFile& file, int32_t n, uint8_t key_len, const std::string& name) {
  platform::OwnedArray<Task> stack;
  if (!stack.Allocate(static_cast<size_t>(n) + 2))
    return base::Failed(base::kErrMemory, "Stack too small for building index " + name + ". (Index_On)");
  const bool show = IndexUnit().ShowBuildProgress;
  const auto rec_size = static_cast<size_t>(key_len) + 7;
  uint8_t mid[kMaxKeyLen + 7];
  Ticker tick(kNodesPerTick);
  int32_t next_node = 1;
  int top = 0;
  stack[top++] = {1, n, 1, 0};
  while (top > 0) {
    const Task t = stack[--top];
    if (t.lo > t.hi) continue;
    int32_t m = (t.lo + t.hi) / 2;
    const uint8_t* at;
    if (base::Fault f = sort.Sorted(m, &at)) return f;
    platform::CopyBytes(mid, at, rec_size);
    // The first place of the run of keys equal to the middle one: the
    // middle one itself unless the place before holds the same key; then a
    // binary search (the key at hi is always the middle one's).
    if (m > t.lo) {
      if (base::Fault f = sort.Sorted(m - 1, &at)) return f;
      if (SameKey(at, mid, key_len)) {
        int32_t lo = t.lo;
        int32_t hi = m - 1;
        while (lo < hi) {
          const int32_t p = lo + (hi - lo) / 2;
          if (base::Fault f = sort.Sorted(p, &at)) return f;
          if (SameKey(at, mid, key_len)) {
            hi = p;
          } else {
            lo = p + 1;
          }
        }
        m = lo;
        if (base::Fault f = sort.Sorted(m, &at)) return f;
        platform::CopyBytes(mid, at, rec_size);
      }
    }
    const int32_t left = m - 1 < t.lo ? 0 : ++next_node;
    const int32_t right = m + 1 > t.hi ? 0 : ++next_node;
    if (int err = file.WriteNode(t.node, platform::GetI32(mid), right, left, t.parent, mid + 5))
      return base::Failed(err, "Error writing Index File " + name + ". (Index_On)");
    tick.Step();
    if (show) Progress("\r" + Padded(t.node, 5), false);
    stack[top++] = {m + 1, t.hi, right, t.node};
    stack[top++] = {t.lo, m - 1, left, t.node};
  }
  return {};
}

// Sort and tree for more than one record. The anchor's first and last get
// the record numbers of the lowest and highest places (the ends of the
// tree).
base::Fault SortAndBuild(base::KeyMaker maker, BuildFile& file, int32_t count, uint8_t key_len, const std::string& name,
                         Anchor* anchor) {
  IndexState& s = IndexUnit();
  KeySort sort;
  const base::Fault fault = [&]() -> base::Fault {
    if (base::Fault f = sort.SetUp(key_len + 7, s.SortMemory, name)) return f;
    Progress("Generating keys...", true);
    // As DbTick does: the terminal follows the build.
    Ticker look(kRecordsPerLook, [] { platform::KeyPressed(); });
    for (int32_t r = 1; r <= count; ++r) {
      if (base::Fault f = DbGoPhysical(r)) return f;
      const std::string key = maker();
      if (base::Fault f = CheckKeyLength(key_len, key, false)) return f;
      if (base::Fault f = sort.AddKey(r, key)) return f;
      if (s.ShowBuildProgress) Progress("\r" + std::to_string(r), false);
      look.Step();
    }
    Progress("\r      ", false);
    ProgressLineAbove("Sorting keys...   ");
    if (base::Fault f = sort.Sort()) return f;
    ProgressLineAbove("Creating Index File...");
    uint8_t rec[kMaxKeyLen + 7];
    if (base::Fault f = sort.GetSorted(1, rec)) return f;
    anchor->FirstRec = platform::GetI32(rec);
    if (base::Fault f = sort.GetSorted(count, rec)) return f;
    anchor->LastRec = platform::GetI32(rec);
    return WriteTree(sort, file, count, key_len, name);
  }();
  s.LastSort =
      SortReport{sort.temp_file_used(), sort.pages_written(), sort.pages_read(), sort.slots(), sort.records_per_page()};
  return fault;
}

// The index file of the current workarea's records, complete, on disk and
// under its name, with its image offered to the open that follows. On a
// fault nothing of it stays, and the file that had the name is as it was.
base::Fault WriteIndexFile(base::KeyMaker maker, const std::string& name, uint8_t key_len) {
  const int32_t count = DbRecCount();
  BuildFile file(name, key_len);
  auto in_the_way = [&] { return file.InTheWay().empty() ? "" : " (" + file.InTheWay() + " is in the way)"; };
  if (int err = file.Create()) return base::Failed(err, "Error creating index file: " + name + in_the_way());
  file.Reserve(count < 1 ? 1 : (count > kMaxSortRecords ? kMaxSortRecords : count));
  Anchor anchor;
  anchor.KeyLen = key_len;
  anchor.IndexedRecs = count;
  if (int err = file.WriteAnchor(anchor)) return base::Failed(err, "Error writing anchor to index file: " + name);
  if (count <= 1) {
    Node root;
    root.NodeNum = 1;
    root.KeyLength = key_len;
    if (count == 1) {
      // From record 1 itself: the current record may be the blank one past
      // the end.
      if (base::Fault f = DbGoPhysical(1)) return f;
      const std::string key = maker();
      if (base::Fault f = CheckKeyLength(key_len, key, false)) return f;
      root.RecNum = 1;
      key.copy(root.Key, key_len);
      anchor.FirstRec = anchor.LastRec = 1;
    }
    if (int err = file.WriteNode(root)) return base::Failed(err, "Error writing Index File " + name + ". (Index_On)");
  } else if (base::Fault f = SortAndBuild(maker, file, count, key_len, name, &anchor)) {
    return f;
  }
  int err = file.WriteAnchor(anchor);
  if (!err) err = file.Flush();
  if (!err) err = file.Commit();
  if (err) return base::Failed(err, "Error writing index file: " + name + in_the_way());
  // The open takes the file's image as its cache instead of reading it back.
  if (platform::OwnedArray<uint8_t> image = file.TakeImage())
    OfferCache(name, std::move(image), file.records(), file.node_size());
  return {};
}

// Index_On's steps. Closing the orders and opening the new one are
// CloseIndexes and SetIndex, which record their own outcome; the first
// fault of the others is the one returned.
base::Fault IndexOn(base::KeyMaker maker, std::string_view file_name) {
  if (base::TrimRight(file_name).empty())
    return base::Failed(base::kErrParameter, "Index filename not specified. (Index_On)");
  const std::string name = IndexPathFor(file_name);
  if (name.size() > kFileNameMax)
    return base::Failed(base::kErrParameter, "Index filename longer than 79 characters: " + name + ". (Index_On)");
  if (!maker) return base::Failed(base::kErrParameter, "Attempted to open an index with NIL KeyMaker");
  if (DbName().empty())
    return base::Failed(base::kErrNoDatabase, "Database not open attempting to index to " + name + ". (Index_On)");
  const std::string k0 = maker();
  if (k0.size() > kMaxKeyLen)
    return base::Failed(base::kErrInvalidSize,
                        "Key longer than 100 characters returned by user defined key maker. (Index_On)");
  CloseIndexes();
  if (base::Fault f = WriteIndexFile(maker, name, static_cast<uint8_t>(k0.size()))) return f;

  SetIndex(maker, name, 1);
  WithdrawCacheOffer();
  Ind* x = OrderOf(1);
  if (!x) return {};
  // Without records there is no record to pass over (what the engine
  // reports as visible is then the last record read before a pack, and no
  // step of the empty index reaches its end).
  for (int64_t steps = 0; DbRecCount() > 0 && !DbRecVisible() && !x->anchor.AtEOF; ++steps) {
    if (steps > WalkLimit(*x)) return LinkCycle(*x, "525");
    int32_t r;
    if (base::Fault f = NextIn(*x, &r)) return f;
    // A record that cannot be read is the engine's to report; the walk
    // goes on.
    if (r > 0) [[maybe_unused]]
      const base::Fault moved = DbGoPhysical(r);
  }
  return SaveKeysIn();
}

}  // namespace

void Index_On(base::KeyMaker maker, std::string_view file_name) { base::Report(IndexOn(maker, file_name)); }

}  // namespace korvelt::index
