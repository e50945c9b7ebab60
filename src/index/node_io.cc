// Node input and output: the checked read, the write-through, the anchor,
// the node cache, and the calls into the database engine.
#include <cstring>
#include <string>
#include <utility>

#include "base/base.h"
#include "base/error.h"
#include "base/fault.h"
#include "index/ind.h"
#include "platform/file.h"
#include "platform/keyboard.h"

namespace korvelt::index {

namespace {

using base::Shared;

std::string Tagged(const std::string& text, const char* tag) { return text + " (L:" + tag + ")"; }

base::Fault WriteError(const Ind& x, int err) { return base::Failed(err, "Error writing index file: " + x.FileName); }

// Makes room for `records` records in the cache; false when the memory is
// not there (the cache then stops growing).
bool GrowCache(Ind& x, int64_t records) {
  const int64_t room = static_cast<int64_t>(x.Cache.size()) / x.NodeSize;
  if (records <= room) return true;
  int64_t cap = room < 64 ? 64 : room * 2;
  if (cap < records) cap = records;
  platform::OwnedArray<uint8_t> grown;
  if (!grown.Allocate(static_cast<size_t>(cap * x.NodeSize))) return false;
  if (x.Cached > 0) std::memcpy(grown.get(), x.Cache.get(), static_cast<size_t>(x.Cached * x.NodeSize));
  x.Cache = std::move(grown);
  return true;
}

// Mirrors a record just written (or read) at n into the cache.
void CacheStore(Ind& x, int64_t n, const uint8_t* raw) {
  if (!x.CacheOn) return;
  if (n < x.Cached) {
    std::memcpy(x.Cache.get() + n * x.NodeSize, raw, static_cast<size_t>(x.NodeSize));
  } else if (n == x.Cached) {
    if (!GrowCache(x, n + 1)) {
      x.CacheOn = false;  // nodes from here on come from the file
      DropSequence(x);
      return;
    }
    std::memcpy(x.Cache.get() + n * x.NodeSize, raw, static_cast<size_t>(x.NodeSize));
    x.Cached = n + 1;
  }
}

}  // namespace

std::string Padded(int64_t value, int width) { return base::RightAligned(std::to_string(value), width); }

base::Fault Corrupt(const Ind& x, const std::string& what, const char* tag) {
  return base::Failed(base::kErrIndexCorrupt, Tagged("Corrupted index " + x.FileName + " (" + what + ")", tag));
}

base::Fault LinkCycle(const Ind& x, const char* tag) { return Corrupt(x, "Link cycle", tag); }

base::Fault ReadNodeFromFile(Ind& x, int32_t n, const char* tag, Via via, int32_t from) {
  if (n == -1 && via == Via::kAny) {  // never through a link read from the file
    x.Cur = x.Spare;
    return {};
  }
  if (n == 0) {
    return base::Failed(base::kErrInternal, Tagged("Invalid Node Number (0) in DBF Area " + std::to_string(x.Area) +
                                                       ", Order " + std::to_string(x.Order),
                                                   tag));
  }
  if (n < 0 || n >= x.Records) return Corrupt(x, "Invalid node number " + std::to_string(n), tag);
  uint8_t buffer[kMaxNodeSize];
  const uint8_t* raw;
  if (x.CacheOn && n < x.Cached) {
    raw = x.Cache.get() + int64_t{n} * x.NodeSize;
  } else {
    size_t got = 0;
    if (int err = platform::ReadAt(x.File.fd(), static_cast<uint64_t>(n) * static_cast<uint64_t>(x.NodeSize), buffer,
                                   static_cast<size_t>(x.NodeSize), &got))
      return base::Failed(err, Tagged("Error reading index file: " + x.FileName, tag));
    if (got < static_cast<size_t>(x.NodeSize)) return Corrupt(x, "Truncated node " + std::to_string(n), tag);
    raw = buffer;
  }
  // With the link checks, what a walk can reach is a tree. Checked on the
  // bytes, so that only a good node reaches the cursor.
  if (!NodeBytesOk(x, raw, n, via, from)) {
    const bool node_ok = NodeBytesOk(x, raw, n, Via::kAny, 0);
    return Corrupt(x, (node_ok ? "Invalid link to node " : "Invalid node ") + std::to_string(n), tag);
  }
  if (raw == buffer) CacheStore(x, n, buffer);
  DecodeNode(raw, x.KeyLen, &x.Cur);
  return {};
}

base::Fault WriteNode(Ind& x, const Node& node) {
  uint8_t raw[kMaxNodeSize];
  EncodeNode(node, x.KeyLen, raw);
  const int64_t n = node.NodeNum;
  if (n < 1 || n > x.Records) return Corrupt(x, "Invalid node number " + std::to_string(n), "write");
  if (base::Fault f = BeginChange(x)) return f;
  DropSequence(x);
  if (int err = platform::WriteAt(x.File.fd(), static_cast<uint64_t>(n) * static_cast<uint64_t>(x.NodeSize), raw,
                                  static_cast<size_t>(x.NodeSize))) {
    x.OutOfStep = true;
    return WriteError(x, err);
  }
  if (n == x.Records) ++x.Records;
  CacheStore(x, n, raw);
  return {};
}

base::Fault WriteAnchor(Ind& x) {
  uint8_t raw[kAnchorSize];
  EncodeAnchor(x.anchor, raw);
  if (std::memcmp(raw, x.Written, kAnchorSize) == 0) return {};
  if (int err = platform::WriteAt(x.File.fd(), 0, raw, kAnchorSize)) {
    x.OutOfStep = true;
    return WriteError(x, err);
  }
  std::memcpy(x.Written, raw, kAnchorSize);
  return {};
}

base::Fault BeginChange(Ind& x) {
  if (x.Changing) return {};
  if (!x.Writable) return base::Failed(x.WriteError, "Index file " + x.FileName + " cannot be written.");
  std::memcpy(x.anchor.Unused, kChangingMark, sizeof kChangingMark);
  // From the first byte written on, the file may hold the mark.
  x.Changing = true;
  if (base::Fault f = WriteAnchor(x)) return f;
  if (int err = platform::SyncFile(x.File.fd())) {
    x.OutOfStep = true;
    return WriteError(x, err);
  }
  return {};
}

base::Fault EndChange(Ind& x) {
  if (!x.Changing || x.OutOfStep) return {};
  if (int err = platform::SyncFile(x.File.fd())) return WriteError(x, err);
  std::memcpy(x.anchor.Unused, x.UnusedAsFound, sizeof x.UnusedAsFound);
  if (base::Fault f = WriteAnchor(x)) return f;
  x.Changing = false;
  return {};
}

namespace {

struct CacheOffer {
  std::string path;
  platform::OwnedArray<uint8_t> image;
  int64_t records = 0;
  int32_t node_size = 0;
};

CacheOffer& Offered() {
  static CacheOffer offer;
  return offer;
}

}  // namespace

void OfferCache(const std::string& path, platform::OwnedArray<uint8_t> image, int64_t records, int32_t node_size) {
  Offered() = CacheOffer{path, std::move(image), records, node_size};
}

void WithdrawCacheOffer() { Offered() = CacheOffer{}; }

void LoadCache(Ind& x) {
  x.CacheOn = false;
  x.Cached = 0;
  CacheOffer& offer = Offered();
  if (offer.image && offer.path == x.FileName && offer.records == x.Records && offer.node_size == x.NodeSize &&
      !x.Cache) {
    x.Cache = std::move(offer.image);
    x.Cached = x.Records;
    x.CacheOn = true;
    WithdrawCacheOffer();
    return;
  }
  if (x.Records <= 0 || !GrowCache(x, x.Records)) return;
  size_t got = 0;
  const auto bytes = static_cast<size_t>(x.Records * x.NodeSize);
  if (platform::ReadAt(x.File.fd(), 0, x.Cache.get(), bytes, &got) != 0 || got < bytes)
    return;  // nodes come from the file
  x.Cached = x.Records;
  x.CacheOn = true;
}

base::Fault CheckKeyLength(uint8_t key_len, const std::string& key, bool open_text) {
  if (key.size() == key_len) return {};
  if (open_text) {
    return base::Failed(base::kErrInvalidSize,
                        "Incorrect key length returned by user defined key maker.\r\nExpected Length = " +
                            Padded(key_len, 3) + "\r\nKey = [" + key + "]");
  }
  return base::Failed(base::kErrInvalidSize,
                      "Incorrect keylength returned by user defined key maker.\r\nExpected Length=" +
                          Padded(key_len, 3) + "\r\nKey=[" + key + "]");
}

void EnterSpare(Ind& x) {
  x.Spare = Node{};
  x.Spare.NodeNum = -1;
  x.Spare.Parent = x.Cur.NodeNum;
  x.Cur = x.Spare;
}

int32_t DbRecNo() {
  const auto& h = Shared().DbfHooks;
  if (!Shared().DbfPresent || !h.RecNo) return 0;
  // The engine's RecNo clears ErrorCode first; an error the engine recorded
  // before it called a hook must survive the hook.
  const int16_t earlier = Shared().ErrorCode;
  const int32_t n = h.RecNo();
  if (Shared().ErrorCode == 0) Shared().ErrorCode = earlier;
  return n;
}

int32_t DbRecCount() {
  const auto& h = Shared().DbfHooks;
  return Shared().DbfPresent && h.RecCount ? h.RecCount() : 0;
}

base::Fault DbGoPhysical(int32_t n) {
  const auto& h = Shared().DbfHooks;
  if (Shared().DbfPresent && h.GoPhysical) h.GoPhysical(n);
  if (Shared().ErrorCode != 0) return base::CodeOnly(Shared().ErrorCode);
  return {};
}

bool DbRecVisible() {
  const auto& h = Shared().DbfHooks;
  return Shared().DbfPresent && h.RecVisible ? h.RecVisible() : true;
}

std::string DbName() {
  const auto& h = Shared().DbfHooks;
  return Shared().DbfPresent && h.DBF ? h.DBF() : std::string();
}

void DbTick() {
  const auto& h = Shared().DbfHooks;
  if (Shared().DbfPresent && h.DiskActivityTick) h.DiskActivityTick();
  // Long work that looks at the keyboard is seen on the terminal as it
  // goes (the spinner, what the caller wrote before the build); no key is
  // taken.
  platform::KeyPressed();
}

}  // namespace korvelt::index
