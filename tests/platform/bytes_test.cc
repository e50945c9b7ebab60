#include "platform/bytes.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvelt::platform {
namespace {

// Every length a field, key or node may have, at every offset in a word:
// the eight-byte steps and the overlapping last one copy exactly n bytes.
TEST(Bytes, CopyBytesCopiesExactlyTheBytesAsked) {
  std::vector<uint8_t> from(64);
  for (size_t i = 0; i < from.size(); ++i) from[i] = static_cast<uint8_t>(i * 7 + 1);
  for (size_t n = 0; n <= 40; ++n) {
    for (size_t at = 0; at < 8; ++at) {
      std::vector<uint8_t> to(64, 0xEE);
      CopyBytes(to.data() + at, from.data(), n);
      for (size_t i = 0; i < to.size(); ++i) {
        const bool inside = i >= at && i < at + n;
        ASSERT_EQ(to[i], inside ? from[i - at] : 0xEE) << "n " << n << " at " << at << " byte " << i;
      }
    }
  }
}

TEST(Bytes, LittleEndianBothWays) {
  uint8_t b[4];
  PutU32(b, 0x80000003u);
  EXPECT_EQ(b[0], 0x03);
  EXPECT_EQ(b[3], 0x80);
  EXPECT_EQ(GetU32(b), 0x80000003u);
  EXPECT_EQ(GetI32(b), static_cast<int32_t>(0x80000003u)) << "the sign comes from the top byte";
  PutI32(b, -2);
  EXPECT_EQ(GetU32(b), 0xFFFFFFFEu);
  PutU16(b, 0xE101);
  EXPECT_EQ(b[0], 0x01);
  EXPECT_EQ(b[1], 0xE1);
  EXPECT_EQ(GetU16(b), 0xE101);
}

}  // namespace
}  // namespace korvelt::platform
