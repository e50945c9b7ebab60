/*
 * Checks the base unit's shared state and its small text helpers. It covers how the COUNTRY
 * environment value becomes a layout number, and that StartBase resets each shared field the test
 * dirties while reading COUNTRY afresh. It also checks what TrimRight, CenturyStr, Cut,
 * RightAligned and IsDigit return. All tests share one global state reached through Shared(), so
 * each test that sets COUNTRY unsets it again.
 */
#include "base/base.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/clock.h"
#include "platform/headless.h"

namespace korvelt::base {
namespace {

// The table expects blanks to be skipped and only the first three digits to count, so "0 4 4" and
// "0445" both give 2. "49" and "04" have too few digits and give 0, as do codes with no layout
// such as "001" and "999".
TEST(CountryLayout, FromTheEnvironmentValue) {
  struct Case {
    const char* value;
    uint8_t layout;
  } cases[] = {
      {"", 0},    {"1", 0},     {"001", 0},  {"044", 2}, {"039", 3},   {"033", 4}, {"049", 5},
      {"034", 6}, {"0 4 4", 2}, {"0445", 2}, {"49", 0},  {"  049", 5}, {"999", 0}, {"04", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(CountryLayoutFrom(c.value), c.layout) << "COUNTRY=\"" << c.value << "\"";
}

// ReadCountry reads COUNTRY on each call, so removing the variable and calling again brings the
// layout back to 0, the same as an empty value.
TEST(CountryLayout, ReadCountryTakesTheVariable) {
  setenv("COUNTRY", "049", 1);
  ReadCountry();
  EXPECT_EQ(Shared().CountryLayout, 5);
  unsetenv("COUNTRY");
  ReadCountry();
  EXPECT_EQ(Shared().CountryLayout, 0);
}

// Every field is first set away from its start value, so each expectation below shows that
// StartBase wrote it rather than that it was already there.
TEST(BaseStartUp, EveryVariableAtItsStartValue) {
  Shared().ErrorCode = 99;
  Shared().ErrorText = "x";
  Shared().CurrentArea = 4;
  Shared().HaltOnError = false;
  Shared().Century = Shared().PackConfirm = Shared().HideDeleted = true;
  Shared().DateLayout = 3;
  Shared().RowColMode = true;
  Shared().IndexPresent = Shared().DbfPresent = true;
  // Hooks are given lambdas so the nullptr checks below prove StartBase clears them.
  Shared().IndexHooks.IndexActive = [] { return true; };
  Shared().DbfHooks.RecCount = [] { return int32_t{1}; };
  setenv("COUNTRY", "044", 1);
  StartBase();
  unsetenv("COUNTRY");
  const SharedState& s = Shared();
  EXPECT_EQ(s.ErrorCode, 0);
  EXPECT_EQ(s.ErrorText, "");
  EXPECT_EQ(s.CurrentArea, 1);
  EXPECT_TRUE(s.HaltOnError);
  EXPECT_FALSE(s.Century || s.PackConfirm || s.HideDeleted || s.RowColMode);
  EXPECT_FALSE(s.IndexPresent || s.DbfPresent);
  EXPECT_EQ(s.IndexHooks.IndexActive, nullptr);
  EXPECT_EQ(s.DbfHooks.RecCount, nullptr);
  EXPECT_EQ(s.DateLayout, 0) << "the clock copies the country layout later";
  EXPECT_EQ(s.CountryLayout, 2);
  EXPECT_EQ(s.SayColor, 7);
  EXPECT_EQ(s.GetColor, 112);
}

// TrimRight drops only trailing blanks and keeps leading ones. CenturyStr follows the platform
// clock's year (1989 gives "19", 2024 gives "20"), so the fake clock is set on a started headless
// platform and cleared at the end for the tests that follow.
TEST(TextRoutines, TrimRightAndCenturyStr) {
  EXPECT_EQ(TrimRight("     "), "");
  EXPECT_EQ(TrimRight("AB  "), "AB");
  EXPECT_EQ(TrimRight("  AB"), "  AB");
  EXPECT_EQ(TrimRight(""), "");
  platform::StartHeadless();
  platform::SetFakeClock({1989, 6, 1}, 0);
  EXPECT_EQ(CenturyStr(), "19");
  platform::SetFakeClock({2024, 6, 1}, 0);
  EXPECT_EQ(CenturyStr(), "20");
  platform::ClearFakeClock();
}

}  // namespace
}  // namespace korvelt::base

namespace korvelt::base {
namespace {

// A count of zero or less gives an empty cut and leaves RightAligned's text unpadded. RightAligned
// pads on the left ("57" at 4 is "  57") but never cuts, so "Hartford" at 4 stays whole.
TEST(TextPieces, CutAndRightAligned) {
  const struct {
    std::string_view s;
    int n;
    const char* cut;
    const char* right;
  } cases[] = {
      {"Hartford", 4, "Hart", "Hartford"},
      {"57", 4, "57", "  57"},
      {"", 3, "", "   "},
      {"abc", 0, "", "abc"},
      {"abc", -2, "", "abc"},
      {"abc", 3, "abc", "abc"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Cut(c.s, c.n), c.cut) << c.s << " " << c.n;
    EXPECT_EQ(RightAligned(c.s, c.n), c.right) << c.s << " " << c.n;
  }
  // Only '0' to '9' pass; '/' and ':', the characters just before and after them in ASCII, are
  // refused.
  EXPECT_TRUE(IsDigit('0') && IsDigit('9'));
  EXPECT_FALSE(IsDigit('/') || IsDigit(':') || IsDigit(' '));
}

}  // namespace
}  // namespace korvelt::base
