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
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include "base/base.h"
#include "platform/bytes.h"
#include "base/error.h"
#include "index/ind.h"
#include "index/key_sort.h"
#include "platform/console.h"
#include "platform/file.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/new_file.h"

namespace korvelt::index {

namespace {

using base::Shared;

// Regular files an earlier form of the build left beside the index when it
// was killed ("<target>.<pid>-<n>~") whose process no longer runs. Quiet:
// what cannot be removed stays.
void RemoveEarlierLeftovers(const std::string& target) {
  const std::string base = LastComponent(target);
  DIR* d = opendir(DirectoryOf(target).c_str());
  if (!d) return;
  while (const dirent* e = readdir(d)) {
    const std::string entry = e->d_name;
    if (entry.size() < base.size() + 5 || entry.compare(0, base.size(), base) != 0 || entry[base.size()] != '.' ||
        entry.back() != '~')
      continue;
    const std::string middle = entry.substr(base.size() + 1, entry.size() - base.size() - 2);
    const size_t dash = middle.find('-');
    if (dash == 0 || dash == std::string::npos || dash + 1 == middle.size() || dash > 9 ||
        middle.find_first_not_of("0123456789-") != std::string::npos || middle.find('-', dash + 1) != std::string::npos)
      continue;
    const long pid = std::stol(middle.substr(0, dash));
    if (pid <= 0 || pid == static_cast<long>(getpid()) || kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
      continue;
    const std::string path = target.substr(0, target.size() - base.size()) + entry;
    if (platform::KindOf(path) == platform::PathKind::kRegular) platform::RemoveFile(path);
  }
  closedir(d);
}

}  // namespace

void RemoveBuildLeftovers(const std::string& index_path) {
  const std::string target = platform::ResolveLinks(index_path);
  platform::RemoveLeftovers(target);
  RemoveEarlierLeftovers(target);
}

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
  ~BuildFile() {
    platform::Release(image_);
    Abandon();
  }

  // Starts the new file for the index's name (for a symbolic link, for the
  // file the link ends at, so the link stays a link). 0 or the error.
  int Create() {
    const std::string target = platform::ResolveLinks(name_);
    RemoveEarlierLeftovers(target);
    if (int err = file_.Begin(target)) return err;  // which removes the leftovers of killed builds
    IndexUnit().Building = &file_;
    int old = -1;
    if (platform::OpenFile(target, platform::OpenMode::kRead, &old) == 0) {
      platform::CopyFileAccess(old, file_.fd());  // the rebuilt index keeps its access rights
      platform::CloseFile(old);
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
    image_ = static_cast<uint8_t*>(platform::TryAllocate(static_cast<size_t>(records_ * node_size_)));
    if (image_) std::memset(image_, 0, static_cast<size_t>(records_ * node_size_));
  }

  int WriteRecord(int64_t n, const uint8_t* raw, size_t size) {
    if (image_ && n < records_) {
      std::memcpy(image_ + n * node_size_, raw, size);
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
    uint8_t* out = image_ && n < records_ ? image_ + int64_t{n} * node_size_ : raw;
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
      std::memcpy(image_, raw, kAnchorSize);
      return 0;
    }
    return platform::WriteAt(file_.fd(), 0, raw, kAnchorSize);
  }

  // The image of the whole file, when it is held in memory (ownership
  // passes to the caller); nullptr otherwise.
  uint8_t* TakeImage() {
    uint8_t* image = image_;
    image_ = nullptr;
    return image;
  }
  int64_t records() const { return records_; }
  int32_t node_size() const { return node_size_; }

  // The nodes held in memory to the file.
  int Flush() {
    if (!image_) return 0;
    return platform::WriteAt(file_.fd(), 0, image_, static_cast<size_t>(records_ * node_size_));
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
  uint8_t* image_ = nullptr;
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

// The tree from the sorted places 1..n. False on an error (reported).
bool WriteTree(KeySort& sort, BuildFile& file, int32_t n, uint8_t key_len, const std::string& name) {
  auto* stack = static_cast<Task*>(platform::TryAllocate(sizeof(Task) * (static_cast<size_t>(n) + 2)));
  if (!stack) {
    base::Fail(base::kErrMemory, "Stack too small for building index " + name + ". (Index_On)");
    return false;
  }
  const bool show = IndexUnit().ShowBuildProgress;
  const auto rec_size = static_cast<size_t>(key_len) + 7;
  uint8_t mid[kMaxKeyLen + 7];
  Ticker tick(kNodesPerTick);
  int32_t next_node = 1;
  int top = 0;
  stack[top++] = {1, n, 1, 0};
  bool ok = true;
  while (ok && top > 0) {
    const Task t = stack[--top];
    if (t.lo > t.hi) continue;
    int32_t m = (t.lo + t.hi) / 2;
    const uint8_t* at = sort.Sorted(m);
    if (!at) {
      ok = false;
      break;
    }
    platform::CopyBytes(mid, at, rec_size);
    // The first place of the run of keys equal to the middle one: the
    // middle one itself unless the place before holds the same key; then a
    // binary search (the key at hi is always the middle one's).
    if (m > t.lo) {
      if (!(at = sort.Sorted(m - 1))) {
        ok = false;
        break;
      }
      if (SameKey(at, mid, key_len)) {
        int32_t lo = t.lo;
        int32_t hi = m - 1;
        while (lo < hi) {
          const int32_t p = lo + (hi - lo) / 2;
          if (!(at = sort.Sorted(p))) {
            ok = false;
            break;
          }
          if (SameKey(at, mid, key_len)) {
            hi = p;
          } else {
            lo = p + 1;
          }
        }
        if (!ok) break;
        m = lo;
        if (!(at = sort.Sorted(m))) {
          ok = false;
          break;
        }
        platform::CopyBytes(mid, at, rec_size);
      }
    }
    const int32_t left = m - 1 < t.lo ? 0 : ++next_node;
    const int32_t right = m + 1 > t.hi ? 0 : ++next_node;
    if (int err = file.WriteNode(t.node, platform::GetI32(mid), right, left, t.parent, mid + 5)) {
      base::Fail(static_cast<int16_t>(err), "Error writing Index File " + name + ". (Index_On)");
      ok = false;
      break;
    }
    tick.Step();
    if (show) Progress("\r" + Padded(t.node, 5), false);
    stack[top++] = {m + 1, t.hi, right, t.node};
    stack[top++] = {t.lo, m - 1, left, t.node};
  }
  platform::Release(stack);
  return ok;
}

// Sort and tree for more than one record. First and last get the record
// numbers of the lowest and highest places (the ends of the tree).
bool SortAndBuild(base::KeyMaker maker, BuildFile& file, int32_t count, uint8_t key_len, const std::string& name,
                  Anchor* anchor) {
  IndexState& s = IndexUnit();
  KeySort sort;
  const bool ok = [&] {
    if (sort.SetUp(key_len + 7, s.SortMemory, name)) return false;
    Progress("Generating keys...", true);
    Ind probe;  // for the key length check's text
    probe.KeyLen = key_len;
    // As DbTick does: the terminal follows the build.
    Ticker look(kRecordsPerLook, [] { platform::KeyPressed(); });
    for (int32_t r = 1; r <= count; ++r) {
      DbGoPhysical(r);
      if (Shared().ErrorCode != 0) return false;
      const std::string key = maker();
      if (!CheckKeyLength(probe, key, false)) return false;
      if (sort.AddKey(r, key)) return false;
      if (s.ShowBuildProgress) Progress("\r" + std::to_string(r), false);
      look.Step();
    }
    Progress("\r      ", false);
    ProgressLineAbove("Sorting keys...   ");
    if (sort.Sort()) return false;
    ProgressLineAbove("Creating Index File...");
    uint8_t rec[kMaxKeyLen + 7];
    if (sort.GetSorted(1, rec)) return false;
    anchor->FirstRec = platform::GetI32(rec);
    if (sort.GetSorted(count, rec)) return false;
    anchor->LastRec = platform::GetI32(rec);
    return WriteTree(sort, file, count, key_len, name);
  }();
  s.LastSort = SortReport{sort.temp_file_used(), sort.pages_written(), sort.pages_read(), sort.slots(),
                          sort.records_per_page()};
  sort.Release();
  return ok;
}

}  // namespace

void Index_On(base::KeyMaker maker, std::string_view file_name) {
  if (base::TrimRight(file_name).empty()) {
    base::Fail(base::kErrParameter, "Index filename not specified. (Index_On)");
    return;
  }
  const std::string name = IndexPathFor(file_name);
  if (name.size() > kFileNameMax) {
    base::Fail(base::kErrParameter, "Index filename longer than 79 characters: " + name + ". (Index_On)");
    return;
  }
  if (!maker) {
    base::Fail(base::kErrParameter, "Attempted to open an index with NIL KeyMaker");
    return;
  }
  if (DbName().empty()) {
    base::Fail(base::kErrNoDatabase, "Database not open attempting to index to " + name + ". (Index_On)");
    return;
  }
  const std::string k0 = maker();
  if (k0.size() > kMaxKeyLen) {
    base::Fail(base::kErrInvalidSize, "Key longer than 100 characters returned by user defined key maker. (Index_On)");
    return;
  }
  const auto key_len = static_cast<uint8_t>(k0.size());
  CloseIndexes();
  const int32_t count = DbRecCount();

  BuildFile file(name, key_len);
  auto in_the_way = [&] { return file.InTheWay().empty() ? "" : " (" + file.InTheWay() + " is in the way)"; };
  if (int err = file.Create()) {
    base::Fail(static_cast<int16_t>(err), "Error creating index file: " + name + in_the_way());
    return;
  }
  file.Reserve(count < 1 ? 1 : (count > kMaxSortRecords ? kMaxSortRecords : count));
  Anchor anchor;
  anchor.KeyLen = key_len;
  anchor.IndexedRecs = count;
  if (int err = file.WriteAnchor(anchor)) {
    base::Fail(static_cast<int16_t>(err), "Error writing anchor to index file: " + name);
    return;
  }
  Node root;
  root.NodeNum = 1;
  root.KeyLength = key_len;
  if (count <= 1) {
    if (count == 1) {
      // From record 1 itself: the current record may be the blank one past
      // the end.
      DbGoPhysical(1);
      if (Shared().ErrorCode != 0) return;
      const std::string key = maker();
      Ind probe;
      probe.KeyLen = key_len;
      if (!CheckKeyLength(probe, key, false)) return;
      root.RecNum = 1;
      key.copy(root.Key, key_len);
      anchor.FirstRec = anchor.LastRec = 1;
    }
    if (int err = file.WriteNode(root)) {
      base::Fail(static_cast<int16_t>(err), "Error writing Index File " + name + ". (Index_On)");
      return;
    }
  } else if (!SortAndBuild(maker, file, count, key_len, name, &anchor)) {
    // The first error is the one that says what went wrong (212 "Too many
    // records to sort", a key length, a disk full): it stands.
    if (Shared().ErrorCode == 0) base::Fail(base::kErrInternal, "Failure during key sort for " + name + ". (Index_On)");
    return;
  }
  int err = file.WriteAnchor(anchor);
  if (!err) err = file.Flush();
  if (!err) err = file.Commit();
  if (err) {
    base::Fail(static_cast<int16_t>(err), "Error writing index file: " + name + in_the_way());
    return;
  }

  // The open takes the file's image as its cache instead of reading it back.
  if (uint8_t* image = file.TakeImage()) OfferCache(name, image, file.records(), file.node_size());
  SetIndex(maker, name, 1);
  WithdrawCacheOffer();
  Ind* x = OrderOf(1);
  if (!x) return;
  // Without records there is no record to pass over (what the engine
  // reports as visible is then the last record read before a pack, and no
  // step of the empty index reaches its end).
  for (int64_t steps = 0; DbRecCount() > 0 && !DbRecVisible() && !x->anchor.AtEOF; ++steps) {
    if (steps > WalkLimit(*x)) {
      LinkCycle(*x, "525");
      return;
    }
    int32_t r;
    if (!NextIn(*x, &r)) return;
    if (r > 0) DbGoPhysical(r);
  }
  SaveKeys();
}

}  // namespace korvelt::index
