/*
 * Tests the string helpers: padding, trimming, case mapping, number parsing and formatting, and a
 * file check. Several tests call Restart with a country layout, which changes how some bytes are
 * upper-cased and whether the point or the comma is the decimal sign. The expected values cap
 * string results at 255 characters.
 */
#include "screen/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "screen/headless_fixture.h"
#include "test_dir.h"

namespace korvelt::screen {
namespace {

using korvelt::testing::HeadlessTest;

class TextTest : public HeadlessTest {};

TEST_F(TextTest, ReplicateAndSpacesLimits) {
  // A zero or negative count gives an empty string, and Replicate stops at 255 characters.
  EXPECT_EQ(Spaces(0), "");
  EXPECT_EQ(Spaces(-3), "");
  EXPECT_EQ(Spaces(3), "   ");
  EXPECT_EQ(Replicate('x', 300), std::string(255, 'x'));
  EXPECT_EQ(Replicate('-', 255).size(), 255u);
}

TEST_F(TextTest, Trimming) {
  EXPECT_EQ(TrimRight("     "), "");
  EXPECT_EQ(TrimRight("  ab  "), "  ab");
  EXPECT_EQ(TrimLeft("  ab  "), "ab  ");
  EXPECT_EQ(TrimLeft(""), "");
}

TEST_F(TextTest, UpperCharCodePagePairs) {
  struct Case {
    uint8_t in, out;
  } cases[] = {{'a', 'A'}, {'z', 'Z'}, {'A', 'A'}, {'1', '1'}, {129, 154}, {130, 144}, {132, 142}, {134, 143},
               {135, 128}, {145, 146}, {148, 153}, {164, 165}, {131, 131}, {225, 225}, {'{', '{'}};
  // Each byte is mapped through UpperChar and compared with its pair; bytes with no pair and
  // non-letters come back unchanged.
  for (const Case& c : cases) EXPECT_EQ(static_cast<uint8_t>(UpperChar(static_cast<char>(c.in))), c.out) << int(c.in);
}

TEST_F(TextTest, UpperCaseSharpSOnlyInLayout5) {
  // The literal is split so the hex escape ends at E1; written as one piece, "\xE1e" would be read
  // as a single longer escape.
  const std::string word =
      "stra\xE1"
      "e";
  EXPECT_EQ(UpperCase(word),
            "STRA\xE1"
            "E");
  Restart(5);
  EXPECT_EQ(UpperCase(word), "STRASSE");
  // 200 bytes that each expand to two letters would give 400 characters; the result is cut to 255.
  EXPECT_EQ(UpperCase(std::string(200, '\xE1')).size(), 255u);
}

TEST_F(TextTest, StrToIntTable) {
  struct Case {
    const char* text;
    int16_t value;
  } cases[] = {
      {"1,234", 1234}, {"  +12 34", 12}, {"99999", 32767},  {"-99999", -32768}, {"", 0},    {"abc", 0},
      {"-", 0},        {"12-3", 0},      {"  -42xyz", -42}, {"+ 7", 7},         {"1.5", 1}, {"007", 7},
  };
  // The expected values show results clamped to the int16 range, leading blanks and a blank after
  // the sign skipped, commas passed over, and the number cut at a point or a blank.
  for (const Case& c : cases) EXPECT_EQ(StrToInt(c.text), c.value) << '"' << c.text << '"';
}

TEST_F(TextTest, StrToIntDropsPointsInCommaLayouts) {
  // Layout 3 drops points as thousands separators.
  Restart(3);
  EXPECT_EQ(StrToInt("1.234"), 1234);
  EXPECT_EQ(StrToInt("1,234"), 1);  // the comma is no digit: cut there
}

TEST_F(TextTest, StrToRealTable) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"12.", 12}, {".5", 0.5},  {"- .5", -0.5}, {"-.5", -0.5}, {"1,234.5", 1234.5}, {"  + 3.25", 3.25}, {"", 0},
      {"-", 0},    {"1.2.3", 0}, {"12 34", 12},  {"7e3", 7},    {"-0012.50", -12.5}, {"3-4", 3},
  };
  // Expected: the exponent is not read ("7e3" gives 7), a second point gives 0, and a blank ends
  // the number.
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(StrToReal(c.text), c.value) << '"' << c.text << '"';
}

TEST_F(TextTest, StrToRealWithDecimalComma) {
  // Layout 5 reads the comma as the decimal sign and drops points.
  Restart(5);
  EXPECT_DOUBLE_EQ(StrToReal("-,5"), -0.5);
  EXPECT_DOUBLE_EQ(StrToReal("1.234,5"), 1234.5);
  EXPECT_DOUBLE_EQ(StrToReal("2,5"), 2.5);
}

TEST_F(TextTest, StrToLongLimitsAndCuts) {
  // Results clamp to the int32 range, and the fraction is cut off ("-7.9" gives -7).
  EXPECT_EQ(StrToLong("99999999999"), 2147483647);
  EXPECT_EQ(StrToLong("-99999999999"), -2147483647 - 1);
  EXPECT_EQ(StrToLong("-7.9"), -7);
  EXPECT_EQ(StrToLong("123456"), 123456);
}

TEST_F(TextTest, RealToStrAndLongToStr) {
  // The value is right-aligned to the given width with the given decimals; a number that needs
  // more room makes the field wider instead of being cut.
  EXPECT_EQ(RealToStr(3.14159, 6, 2), "  3.14");
  EXPECT_EQ(RealToStr(12.5, 2, 2), "12.50");  // wider when it needs more
  EXPECT_EQ(RealToStr(2.5, 4, 0), "   2");
  EXPECT_EQ(LongToStr(-42, 5), "  -42");
  EXPECT_EQ(LongToStr(123456, 3), "123456");
  // Layouts 3 and 5 both write a decimal comma.
  for (const uint8_t layout : std::initializer_list<uint8_t>{3, 5}) {
    Restart(layout);
    EXPECT_EQ(RealToStr(3.14159, 6, 2), "  3,14") << int(layout);
    EXPECT_EQ(RealToStr(3.0, 3, 0), "  3");
  }
}

TEST_F(TextTest, FileExistsOpensForReading) {
  const TestDir dir("text");
  const std::string path = dir / "file_exists_probe.txt";
  EXPECT_FALSE(FileExists(path));
  { std::ofstream(path) << "x"; }
  EXPECT_TRUE(FileExists(path));
  std::remove(path.c_str());
  // A path in a missing directory gives false.
  EXPECT_FALSE(FileExists("/nonexistent-dir/x"));
}

}  // namespace
}  // namespace korvelt::screen
