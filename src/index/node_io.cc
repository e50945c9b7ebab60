// Node input and output: the checked read, the write-through, the anchor,
// the node cache, and the calls into the database engine.
#include <cstring>
#include <string>

#include "base/base.h"
#include "base/error.h"
#include "index/ind.h"
#include "platform/file.h"
#include "platform/keyboard.h"
#include "platform/memory.h"

namespace korvelt::index {

namespace {

using base::Shared;

std::string Tagged(const std::string& text, const char* tag) { return text + " (L:" + tag + ")"; }

void Corrupt(Ind& x, const std::string& what, const char* tag) {
  base::Fail(base::kErrIndexCorrupt, Tagged("Corrupted index " + x.FileName + " (" + what + ")", tag));
}

// Makes room for `records` records in the cache; false when the memory is
// not there (the cache then stops growing).
bool GrowCache(Ind& x, int64_t records) {
  if (records <= x.CacheCap) return true;
  int64_t cap = x.CacheCap < 64 ? 64 : x.CacheCap * 2;
  if (cap < records) cap = records;
  auto* block = static_cast<uint8_t*>(platform::TryAllocate(static_cast<size_t>(cap * x.NodeSize)));
  if (!block) return false;
  if (x.Cache) std::memcpy(block, x.Cache, static_cast<size_t>(x.Cached * x.NodeSize));
  platform::Release(x.Cache);
  x.Cache = block;
  x.CacheCap = cap;
  return true;
}

// Mirrors a record just written (or read) at n into the cache.
void CacheStore(Ind& x, int64_t n, const uint8_t* raw) {
  if (!x.CacheOn) return;
  if (n < x.Cached) {
    std::memcpy(x.Cache + n * x.NodeSize, raw, static_cast<size_t>(x.NodeSize));
  } else if (n == x.Cached) {
    if (!GrowCache(x, n + 1)) {
      x.CacheOn = false;  // nodes from here on come from the file
      DropSequence(x);
      return;
    }
    std::memcpy(x.Cache + n * x.NodeSize, raw, static_cast<size_t>(x.NodeSize));
    x.Cached = n + 1;
  }
}

}  // namespace

std::string Padded(int64_t value, int width) { return base::RightAligned(std::to_string(value), width); }

bool ReadNode(Ind& x, int32_t n, const char* tag, Via via, int32_t from) {
  if (n == -1 && via == Via::kAny) {  // never through a link read from the file
    x.Cur = x.Spare;
    return true;
  }
  if (n == 0) {
    base::Fail(base::kErrInternal, Tagged("Invalid Node Number (0) in DBF Area " + std::to_string(x.Area) +
                                              ", Order " + std::to_string(x.Order),
                                          tag));
    return false;
  }
  if (n < 0 || n >= x.Records) {
    Corrupt(x, "Invalid node number " + std::to_string(n), tag);
    return false;
  }
  uint8_t buffer[kMaxNodeSize];
  const uint8_t* raw;
  if (x.CacheOn && n < x.Cached) {
    raw = x.Cache + int64_t{n} * x.NodeSize;
  } else {
    size_t got = 0;
    if (int err = platform::ReadAt(x.Fd, static_cast<uint64_t>(n) * static_cast<uint64_t>(x.NodeSize), buffer,
                                   static_cast<size_t>(x.NodeSize), &got)) {
      base::Fail(static_cast<int16_t>(err), Tagged("Error reading index file: " + x.FileName, tag));
      return false;
    }
    if (got < static_cast<size_t>(x.NodeSize)) {
      Corrupt(x, "Truncated node " + std::to_string(n), tag);
      return false;
    }
    raw = buffer;
  }
  // With the link checks, what a walk can reach is a tree. Checked on the
  // bytes, so that only a good node reaches the cursor.
  if (!NodeBytesOk(x, raw, n, via, from)) {
    const bool node_ok = NodeBytesOk(x, raw, n, Via::kAny, 0);
    Corrupt(x, (node_ok ? "Invalid link to node " : "Invalid node ") + std::to_string(n), tag);
    return false;
  }
  if (raw == buffer) CacheStore(x, n, buffer);
  DecodeNode(raw, x.KeyLen, &x.Cur);
  return true;
}

bool WriteNode(Ind& x, const Node& node) {
  uint8_t raw[kMaxNodeSize];
  EncodeNode(node, x.KeyLen, raw);
  const int64_t n = node.NodeNum;
  if (n < 1 || n > x.Records) {
    Corrupt(x, "Invalid node number " + std::to_string(n), "write");
    return false;
  }
  if (!BeginChange(x)) return false;
  DropSequence(x);
  if (int err = platform::WriteAt(x.Fd, static_cast<uint64_t>(n) * static_cast<uint64_t>(x.NodeSize), raw,
                                  static_cast<size_t>(x.NodeSize))) {
    x.OutOfStep = true;
    base::Fail(static_cast<int16_t>(err), "Error writing index file: " + x.FileName);
    return false;
  }
  if (n == x.Records) ++x.Records;
  CacheStore(x, n, raw);
  return true;
}

bool WriteAnchor(Ind& x) {
  uint8_t raw[kAnchorSize];
  EncodeAnchor(x.anchor, raw);
  if (std::memcmp(raw, x.Written, kAnchorSize) == 0) return true;
  if (int err = platform::WriteAt(x.Fd, 0, raw, kAnchorSize)) {
    x.OutOfStep = true;
    base::Fail(static_cast<int16_t>(err), "Error writing index file: " + x.FileName);
    return false;
  }
  std::memcpy(x.Written, raw, kAnchorSize);
  return true;
}

bool BeginChange(Ind& x) {
  if (x.Changing) return true;
  if (!x.Writable) {
    base::Fail(x.WriteError, "Index file " + x.FileName + " cannot be written.");
    return false;
  }
  std::memcpy(x.anchor.Unused, kChangingMark, sizeof kChangingMark);
  // From the first byte written on, the file may hold the mark.
  x.Changing = true;
  if (!WriteAnchor(x)) return false;
  if (int err = platform::SyncFile(x.Fd)) {
    x.OutOfStep = true;
    base::Fail(static_cast<int16_t>(err), "Error writing index file: " + x.FileName);
    return false;
  }
  return true;
}

bool EndChange(Ind& x) {
  if (!x.Changing || x.OutOfStep) return true;
  if (int err = platform::SyncFile(x.Fd)) {
    base::Fail(static_cast<int16_t>(err), "Error writing index file: " + x.FileName);
    return false;
  }
  std::memcpy(x.anchor.Unused, x.UnusedAsFound, sizeof x.UnusedAsFound);
  if (!WriteAnchor(x)) return false;
  x.Changing = false;
  return true;
}

void LinkCycle(Ind& x, const char* tag) { Corrupt(x, "Link cycle", tag); }

namespace {

struct CacheOffer {
  std::string path;
  uint8_t* image = nullptr;
  int64_t records = 0;
  int32_t node_size = 0;
};

CacheOffer& Offered() {
  static CacheOffer offer;
  return offer;
}

}  // namespace

void OfferCache(const std::string& path, uint8_t* image, int64_t records, int32_t node_size) {
  WithdrawCacheOffer();
  Offered() = CacheOffer{path, image, records, node_size};
}

void WithdrawCacheOffer() {
  CacheOffer& offer = Offered();
  platform::Release(offer.image);
  offer = CacheOffer{};
}

void LoadCache(Ind& x) {
  x.CacheOn = false;
  x.Cached = 0;
  CacheOffer& offer = Offered();
  if (offer.image && offer.path == x.FileName && offer.records == x.Records && offer.node_size == x.NodeSize &&
      !x.Cache) {
    x.Cache = offer.image;
    x.CacheCap = x.Cached = x.Records;
    x.CacheOn = true;
    offer.image = nullptr;
    WithdrawCacheOffer();
    return;
  }
  if (x.Records <= 0 || !GrowCache(x, x.Records)) return;
  size_t got = 0;
  const auto bytes = static_cast<size_t>(x.Records * x.NodeSize);
  if (platform::ReadAt(x.Fd, 0, x.Cache, bytes, &got) != 0 || got < bytes) return;  // nodes come from the file
  x.Cached = x.Records;
  x.CacheOn = true;
}

void FreeCache(Ind& x) {
  DropSequence(x);
  platform::Release(x.Cache);
  x.Cache = nullptr;
  x.Cached = x.CacheCap = 0;
  x.CacheOn = false;
}

void DestroyInd(Ind* x) {
  if (!x) return;
  FreeCache(*x);
  if (x->Fd >= 0) platform::CloseFile(x->Fd);
  platform::Delete(x);
}

bool CheckKeyLength(const Ind& x, const std::string& key, bool open_text) {
  if (key.size() == x.KeyLen) return true;
  if (open_text) {
    base::Fail(base::kErrInvalidSize, "Incorrect key length returned by user defined key maker.\r\nExpected Length = " +
                                          Padded(x.KeyLen, 3) + "\r\nKey = [" + key + "]");
  } else {
    base::Fail(base::kErrInvalidSize, "Incorrect keylength returned by user defined key maker.\r\nExpected Length=" +
                                          Padded(x.KeyLen, 3) + "\r\nKey=[" + key + "]");
  }
  return false;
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

void DbGoPhysical(int32_t n) {
  const auto& h = Shared().DbfHooks;
  if (Shared().DbfPresent && h.GoPhysical) h.GoPhysical(n);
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
