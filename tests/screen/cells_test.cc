// The cell writers at the screen's ends, on the PC's screen and a larger
// one: what lies on the screen is written, nothing else, and a run goes on
// from the last column to the next row.
#include "screen/cells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "platform/code_page.h"
#include "platform/headless.h"
#include "screen/headless_fixture.h"

namespace korvelt::screen {
namespace {

using korvelt::testing::HeadlessTest;

// Tests the screen's cell writers, which put runs of bytes, code-page bytes, characters or
// attributes at a linear cell index, and the cursor placer. Each case refills the screen with the
// pattern Written checks for, writes one run, then reads back which cells changed. The same cases
// run at 80x25 and 132x43, so clipping must follow the current screen size, not a fixed one. A run
// that starts before cell 0 loses its leading part, one past the last cell loses its tail, and one
// from the last column continues on the next row.
class CellsTest : public HeadlessTest {
 protected:
  // The cells that are no longer the pattern, as "index:character" pairs.
  static std::string Written() {
    std::string out;
    for (int i = 0; i < platform::ScreenCells(); ++i) {
      const platform::Cell c = platform::VideoMemory()[i];
      // A cell counts as written if its character or its attribute differs; index 27, for example,
      // must hold 'b' in attribute 2.
      if (c.ch != 'a' + i % 26 || c.attr != 1 + i % 13)
        out += (out.empty() ? "" : " ") + std::to_string(i) + ":" + static_cast<char>(c.ch);
    }
    return out;
  }
};

TEST_F(CellsTest, RunsAreClippedToTheScreenAtBothEnds) {
  for (auto [cols, rows] : {std::pair{80, 25}, {132, 43}}) {
    // For 80x25 this is 1999, so "ABCD" at 1998 keeps only A and B.
    const int last = cols * rows - 1;
    const std::string end = std::to_string(last);
    struct Case {
      int at;
      const char* text;
      std::string written;
    } cases[] = {
        {0, "AB", "0:A 1:B"}, {-2, "ABCD", "0:C 1:D"},
        {-5, "ABC", ""},      {last - 1, "ABCD", std::to_string(last - 1) + ":A " + end + ":B"},
        {last + 1, "AB", ""}, {cols - 1, "AB", std::to_string(cols - 1) + ":A " + std::to_string(cols) + ":B"},
        {7, "", ""},          {-1000000, "AB", ""},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(cols) + " columns, at " + std::to_string(c.at));
      platform::SetScreenSize(cols, rows);
      FillPattern();
      WriteCellsAt(c.at, c.text, 0x70);
      EXPECT_EQ(Written(), c.written);
      FillPattern();
      const platform::CharTable page(platform::CodePage::k1252);
      WriteCellsAt(c.at, c.text, 0x70, &page);
      EXPECT_EQ(Written(), c.written) << "through a code page";
      FillPattern();
      std::u32string chars;
      for (const char* p = c.text; *p; ++p) chars += static_cast<char32_t>(*p);
      WriteCharsAt(c.at, chars, 0x70);
      EXPECT_EQ(Written(), c.written) << "characters";
      FillPattern();
      // Attribute runs use the text's length as their count, so the cells set must match the
      // number of index:character pairs expected.
      SetAttrsAt(c.at, static_cast<int>(std::string(c.text).size()), 0x70);
      int attrs = 0;
      for (int i = 0; i < platform::ScreenCells(); ++i) attrs += platform::VideoMemory()[i].attr == 0x70;
      EXPECT_EQ(attrs, static_cast<int>(std::count(c.written.begin(), c.written.end(), ':'))) << "attributes";
    }
  }
  FillPattern();
  // A negative count must leave every cell alone rather than being read as a large run.
  SetAttrsAt(10, -3, 0x70);
  EXPECT_EQ(Written(), "") << "a negative count sets nothing";
}

TEST_F(CellsTest, TheCursorIsPlacedOnTheScreen) {
  for (auto [cols, rows] : {std::pair{80, 25}, {200, 60}}) {
    platform::SetScreenSize(cols, rows);
    PlaceCursorAt(CellIndex(3, cols));
    EXPECT_EQ(platform::CursorCol(), cols - 1);
    EXPECT_EQ(platform::CursorRow(), 2);
    // Indexes before the screen clamp to the top-left cell, and those past it clamp to the
    // bottom-right cell.
    PlaceCursorAt(-7);
    EXPECT_EQ(platform::CursorCol(), 0);
    EXPECT_EQ(platform::CursorRow(), 0);
    PlaceCursorAt(cols * rows + 5);
    EXPECT_EQ(platform::CursorCol(), cols - 1);
    EXPECT_EQ(platform::CursorRow(), rows - 1);
  }
}

}  // namespace
}  // namespace korvelt::screen
