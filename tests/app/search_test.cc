#include "app/search.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app_fixture.h"

namespace korvelt::app {
namespace {

// The record number of the status line.
std::string ShownRecord() { return platform::TextAt(10, 1, 4); }

TEST_F(AppTest, SearchFindsWholeFourCharacterNumbersInFileOrder) {
  struct Case {
    const char* keys;    // after S
    const char* record;  // the record current afterwards
    const char* row25;   // while the not-found message waits; "" when found
  } cases[] = {
      {"12{Enter}", "   3", ""},  // "12" is stored "12  ", never "  12"
      {"  12{Enter}", "   4", ""},
      {"{Enter}", "   1", ""},    // a blank key finds the first blank number
      {"7{Enter}", "   2", ""},   // the first of two records with 7
      {"ab{Enter}", "   6", ""},  // typed as AB: finds AB, never "ab"
      {"99{Enter}", "   5", "99   not found.  Press any key..."},
      {"cd{Enter}", "   5", "CD   not found.  Press any key..."},  // "cd" is stored small
      {"12{Esc}", "   5", ""},
      {"12{Ctrl-Q}", "   5", ""},
  };
  for (const Case& c : cases) {
    MakeDatabase("KORVELT.DBF", {"", "7", "12", "  12", "5", "AB", "7", "cd"});
    Then(
        [c] {
          if (c.row25[0]) {
            EXPECT_EQ(platform::ScreenRowText(24), c.row25) << c.keys;
            EXPECT_EQ(ShownRecord(), "   5") << "the position given back" << c.keys;
          }
        },
        "x");
    Then(
        [c] {
          EXPECT_EQ(ShownRecord(), c.record) << c.keys;
          EXPECT_EQ(platform::ScreenRowText(24), "") << "row 25 cleared " << c.keys;
        },
        "q");
    if (!c.row25[0]) Turns().pop_front();  // no message: no wait for it
    EXPECT_EQ(RunTurns(std::string("gg5{Enter}s") + c.keys), 0) << c.keys;
  }
}

TEST_F(AppTest, SearchOffersTheLastKeyAgain) {
  // clang-format off
  MakeDatabase("KORVELT.DBF", {"1", "2", "3"});
  Then([] { EXPECT_EQ(platform::ScreenRowText(24), " Enter MSG_NBR to locate:"); },
       "3{Enter}");
  Then([] { EXPECT_EQ(ShownRecord(), "   3"); }, "ts");
  Then([] { EXPECT_EQ(platform::ScreenRowText(24), " Enter MSG_NBR to locate: 3"); },
       "{Enter}");
  Then([] { EXPECT_EQ(ShownRecord(), "   3"); }, "s4{Enter}");
  Then(
      [] {
        EXPECT_EQ(platform::ScreenRowText(24), "4    not found.  Press any key...");
      },
      "x");
  Then([] { EXPECT_EQ(ShownRecord(), "   3"); }, "q");
  EXPECT_EQ(RunTurns("s"), 0);
  // clang-format on
}

TEST(RunningNumber, EndsAtColumn80WhenItWouldPassIt) {
  struct Case {
    int32_t n;
    int column;
  } cases[] = {{1, 75}, {999999, 75}, {1000000, 74}, {2147483647, 71}};
  for (const Case& c : cases) EXPECT_EQ(RunningNumberColumn(c.n), c.column) << c.n;
}

TEST_F(AppTest, GoOffersOneAndRefusesNumbersOutsideTheFile) {
  // clang-format off
  MakeDatabase("KORVELT.DBF", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
  Then([] { EXPECT_EQ(platform::ScreenRowText(24), " Enter record number:      1"); },
       "11{Enter}");
  Then(
      [] {
        EXPECT_EQ(platform::ScreenRowText(0), std::string(18, ' ') +
                                                  "Range = 1 to 10  Press any key...");
      },
      "x");
  Then(
      [] {
        EXPECT_EQ(platform::ScreenRowText(0), "") << "row 1 given back";
        EXPECT_EQ(platform::ScreenRowText(24), " Enter record number:     11") << "still open";
      },
      "10{Enter}");
  Then(
      [] {
        EXPECT_EQ(ShownRecord(), "  10");
        EXPECT_EQ(platform::ScreenRowText(24), "");
      },
      "g0{Enter}");
  Then([] { EXPECT_EQ(platform::ScreenRowText(0), std::string(18, ' ') +
                                                      "Range = 1 to 10  Press any key..."); },
       "x{Esc}");
  Then([] { EXPECT_EQ(ShownRecord(), "  10") << "Esc changes nothing"; }, "g4{Enter}");
  Then([] { EXPECT_EQ(ShownRecord(), "   4"); }, "q");
  EXPECT_EQ(RunTurns("g"), 0);
  // clang-format on
}

// Files of a million records and more: every record number can be typed.
TEST_F(AppTest, GoFieldIsAsWideAsTheRecordCountNeeds) {
  // clang-format off
  MakeDatabase("KORVELT.DBF", {"1"});
  {
    // The header says 1,234,567 records; the file is made that long
    // (sparse, so it costs no disk).
    std::vector<uint8_t> f = FileBytes("KORVELT.DBF");
    const uint32_t count = 1234567;
    for (int i = 0; i < 4; ++i) f[4 + i] = static_cast<uint8_t>(count >> (8 * i));
    FILE* out = std::fopen("KORVELT.DBF", "r+b");
    ASSERT_NE(out, nullptr);
    std::fwrite(f.data(), 1, 8, out);
    std::fclose(out);
    ASSERT_EQ(truncate("KORVELT.DBF", 865 + 481LL * count + 1), 0);
  }
  Then([] { EXPECT_EQ(platform::ScreenRowText(24), " Enter record number:       1"); },
       "1234567{Enter}");
  Then([] { EXPECT_EQ(platform::TextAt(1, 1, 28), "Record # 1234567 of 1234567 "); }, "q");
  EXPECT_EQ(RunTurns("g"), 0);
  // clang-format on
}

}  // namespace
}  // namespace korvelt::app
