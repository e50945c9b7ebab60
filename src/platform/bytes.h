// The byte-level pieces every file format here uses: little-endian
// integers in file bytes, and short copies of bytes.
#ifndef KORVELT_PLATFORM_BYTES_H_
#define KORVELT_PLATFORM_BYTES_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace korvelt::platform {

inline uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
inline int32_t GetI32(const uint8_t* p) { return static_cast<int32_t>(GetU32(p)); }

inline void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void PutI32(uint8_t* p, int32_t v) { PutU32(p, static_cast<uint32_t>(v)); }

// Copies n bytes between places that do not overlap, eight at a time (the
// last eight overlapping the ones before). Fields, keys, nodes and sort
// records are short and many: this beats memcpy, which GCC expands to a
// slow string instruction when it can tell the length is small.
inline void CopyBytes(uint8_t* to, const uint8_t* from, size_t n) {
  if (n < 8) {
    for (size_t i = 0; i < n; ++i) to[i] = from[i];
    return;
  }
  const size_t last = n - 8;
  for (size_t at = 0;; at += 8) {
    if (at > last) at = last;
    uint64_t v;
    std::memcpy(&v, from + at, 8);
    std::memcpy(to + at, &v, 8);
    if (at == last) return;
  }
}

}  // namespace korvelt::platform

#endif  // KORVELT_PLATFORM_BYTES_H_
