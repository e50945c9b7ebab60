// The .IND file, byte for byte. One index per file: a sequence of records of
// R = L + 21 bytes (L = key length, 0..100); record 0 is the anchor, records
// 1, 2, ... are the nodes of an unbalanced binary search tree, node n at byte
// n * R. Integers are little-endian; a link of 0 means no node; node 1 is the
// root.
//
//   anchor (record 0; bytes 21 .. R-1 are filler, never read)
//   off size field
//    0   2   Version      0x5431 (bytes 0x31 0x54)
//    2   4   FirstRec     record number of the lowest key; 0 when empty
//    6   4   LastRec      record number of the highest key; 0 when empty
//   10   1   KeyLen       L
//   11   1   AtBOF        the order's flags when last written; never read
//   12   1   AtEOF
//   13   4   IndexedRecs  database records this index covers
//   17   4   (unused)     "CHG!" while a change is not yet on disk: an index
//                         opened with it there was cut off in a change and
//                         must be built again; otherwise kept as found
//
//   node (records 1 and up)
//    0   4   RecNum       database record; 0 marks a deleted routing node
//    4   4   NodeNum      this node's own number
//    8   4   Right        subtree of keys >= this key
//   12   4   Left         subtree of keys < this key
//   16   4   Parent       0 for the root
//   20 1+L   Key          length byte (always L), then L characters
//
// Keys compare as unsigned byte strings. Equal keys go right, so an ordered
// walk meets them in the order they were inserted. The empty index is the
// anchor and a deleted root of L zero bytes.
#ifndef KORVELT_INDEX_IND_FORMAT_H_
#define KORVELT_INDEX_IND_FORMAT_H_

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/bytes.h"

namespace korvelt::index {

inline constexpr uint16_t kIndexVersion = 0x5431;
inline constexpr int kAnchorSize = 21;
inline constexpr int kNodeHeader = 21;  // R = L + kNodeHeader
inline constexpr int kMaxKeyLen = 100;
inline constexpr int kMaxNodeSize = kMaxKeyLen + kNodeHeader;  // 121
inline constexpr size_t kFileNameMax = 79;
// The anchor's unused bytes while the index is being changed.
inline constexpr uint8_t kChangingMark[4] = {'C', 'H', 'G', '!'};

struct Anchor {
  uint16_t Version = kIndexVersion;
  int32_t FirstRec = 0;
  int32_t LastRec = 0;
  uint8_t KeyLen = 0;
  uint8_t AtBOF = 0;
  uint8_t AtEOF = 0;
  int32_t IndexedRecs = 0;
  uint8_t Unused[4] = {};  // kept as read, written back unchanged
};

struct Node {
  int32_t RecNum = 0;
  int32_t NodeNum = 0;
  int32_t Right = 0;
  int32_t Left = 0;
  int32_t Parent = 0;
  uint8_t KeyLength = 0;  // L of the order (at most kMaxKeyLen)
  char Key[kMaxKeyLen] = {};

  std::string_view key() const { return {Key, KeyLength}; }
  bool live() const { return RecNum > 0; }
};

// 21 bytes.
void EncodeAnchor(const Anchor& a, uint8_t* out);
Anchor DecodeAnchor(const uint8_t* in);

// R = L + 21 bytes; the key is written with length byte L, padded with zero
// bytes or cut to L.
void EncodeNode(const Node& n, uint8_t key_len, uint8_t* out);
// Reads R = L + 21 bytes; the node's key is the L characters. Returns the
// stored length byte, for the caller to check against L. Inline: a walk
// decodes a node at every step.
inline uint8_t DecodeNode(const uint8_t* in, uint8_t key_len, Node* out);

// Unsigned byte-string comparison: < 0, 0, > 0.
inline int CompareKeys(std::string_view a, std::string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  const int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
  if (c != 0) return c;
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// n bytes at p as a big-endian number (n <= 8): for two strings of the same
// length, the order of these numbers is their unsigned byte order.
inline uint64_t BigEndian(const uint8_t* p, size_t n) {
  if (n == 8) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    return v;
  }
  uint64_t v = 0;
  for (size_t i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}

// Unsigned byte order of two strings of n bytes each: < 0, 0, > 0. Eight
// bytes at a time; the last eight overlap the ones before, which are equal
// by then. Reads nothing outside the n bytes.
inline int CompareFixed(const uint8_t* a, const uint8_t* b, size_t n) {
  if (n < 8) {
    const uint64_t x = BigEndian(a, n);
    const uint64_t y = BigEndian(b, n);
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  const size_t last = n - 8;
  for (size_t at = 0;; at += 8) {
    if (at > last) at = last;
    const uint64_t x = BigEndian(a + at, 8);
    const uint64_t y = BigEndian(b + at, 8);
    if (x != y) return x < y ? -1 : 1;
    if (at == last) return 0;
  }
}

inline uint8_t DecodeNode(const uint8_t* in, uint8_t key_len, Node* out) {
  out->RecNum = platform::GetI32(in);
  out->NodeNum = platform::GetI32(in + 4);
  out->Right = platform::GetI32(in + 8);
  out->Left = platform::GetI32(in + 12);
  out->Parent = platform::GetI32(in + 16);
  out->KeyLength = key_len;
  platform::CopyBytes(reinterpret_cast<uint8_t*>(out->Key), in + 21, key_len);
  return in[20];
}

// The file a name stands for: a name whose last path component has no "."
// loses its trailing blanks and gets ".IND"; any other name is used as
// given.
std::string IndexPathFor(std::string_view file_name);

// The directory part of a path ("." for a bare name, "/" for one at the
// root) and its last component.
std::string DirectoryOf(std::string_view path);
std::string LastComponent(std::string_view path);

}  // namespace korvelt::index

#endif  // KORVELT_INDEX_IND_FORMAT_H_
