/*
 * Tests Say, ClearEol, ColorArea and the colour settings on the headless screen. Cells are read
 * through TextAt and AttrAt, which take a 0-based column and row, while the routines take 1-based,
 * window-relative positions unless RowColMode is on. An attribute is the foreground plus 16 times
 * the background.
 */
#include "screen/say.h"

#include <gtest/gtest.h>

#include <utility>

#include "platform/console.h"
#include "platform/headless.h"
#include "screen/headless_fixture.h"

namespace korvelt::screen {
namespace {

using korvelt::testing::HeadlessTest;
using platform::AttrAt;
using platform::TextAt;

class SayTest : public HeadlessTest {};

TEST_F(SayTest, SayWritesInSayColourAndMovesTheCursorBehind) {
  SetColors(14, 1, 4, 7);
  // Say(3, 23) fills 0-based columns 2 to 6 of row 22. After it, WhereX is expected at 9 and
  // WhereY stays at 23.
  Say(3, 23, "Hello");
  EXPECT_EQ(TextAt(2, 22, 5), "Hello");
  EXPECT_EQ(AttrAt(2, 22), 14 + 16 * 1);
  EXPECT_EQ(AttrAt(6, 22), 14 + 16 * 1);
  EXPECT_EQ(AttrAt(7, 22), 7);  // untouched after the text
  EXPECT_EQ(platform::WhereX(), 3 + 5 + 1);
  EXPECT_EQ(platform::WhereY(), 23);
}

TEST_F(SayTest, RowZeroIsRowOneAndPositionsAreWindowRelative) {
  Say(5, 0, "top");
  EXPECT_EQ(TextAt(4, 0, 3), "top");
  // Inside the window from (11, 6), position (2, 3) maps to 0-based screen column 11, row 7.
  platform::Window(11, 6, 70, 20);
  Say(2, 3, "in");
  EXPECT_EQ(TextAt(11, 7, 2), "in");
}

TEST_F(SayTest, TextPastTheLastColumnContinuesOnTheNextRow) {
  for (auto [cols, rows] : {std::pair{80, 25}, {132, 43}}) {
    platform::SetScreenSize(cols, rows);
    // The text starts three columns from the right edge, so "abc" fills the end of row index 1 and
    // "de" goes on at column 0 of row index 2; this is checked for both 80 and 132 columns.
    Say(cols - 2, 2, "abcde");
    EXPECT_EQ(TextAt(cols - 3, 1, 3), "abc") << cols;
    EXPECT_EQ(TextAt(0, 2, 2), "de") << cols;
  }
}

TEST_F(SayTest, WritingPastTheLastCellIsDropped) {
  for (auto [cols, rows] : {std::pair{80, 25}, {200, 60}}) {
    platform::SetScreenSize(cols, rows);
    FillPattern();
    // On the last row, "abc" fills the final three cells and the rest is dropped. Cell (0, 0)
    // keeps FillPattern's 'a'.
    Say(cols - 2, rows, "abcdefgh");
    EXPECT_EQ(TextAt(cols - 3, rows - 1, 3), "abc") << cols;
    EXPECT_EQ(platform::CharAt(0, 0), 'a') << "nothing wrapped round to the top";
  }
}

TEST_F(SayTest, RowColModeTakesRowThenColumnFromZero) {
  base::Shared().RowColMode = true;
  // In RowColMode, ClearEol(4, 75) blanks 0-based columns 75 to 79 of row 4, and ColorArea takes
  // the row and column first too, giving 15 + 16 * 4.
  Say(4, 10, "rc");  // row 4, column 10 from 0
  EXPECT_EQ(TextAt(10, 4, 2), "rc");
  ClearEol(4, 75);
  EXPECT_EQ(TextAt(75, 4, 5), "     ");
  ColorArea(0, 0, 2, 15, 4);
  EXPECT_EQ(AttrAt(0, 0), 15 + 64);
}

TEST_F(SayTest, ClearEolBlanksToTheRightMargin) {
  FillPattern();
  SetColors(7, 1, 0, 7);
  // Blanks 0-based columns 74 to 79 of row 2 in the SAY colour, 7 + 16; the cursor is left at the
  // given position (75, 3).
  ClearEol(75, 3);
  EXPECT_EQ(TextAt(74, 2, 6), "      ");
  EXPECT_EQ(AttrAt(79, 2), 7 + 16);
  EXPECT_NE(platform::CharAt(73, 2), ' ');
  EXPECT_NE(platform::CharAt(0, 3), ' ');  // the next row is untouched
  EXPECT_EQ(platform::WhereX(), 75);
  EXPECT_EQ(platform::WhereY(), 3);
}

TEST_F(SayTest, ColorAreaKeepsCharacters) {
  Say(1, 1, "colour");
  // Three cells from column 2 of row 1 get 14 on 1, which is 30; the characters and the cells on
  // either side keep their values.
  ColorArea(2, 1, 3, 14, 1);
  EXPECT_EQ(TextAt(0, 0, 6), "colour");
  EXPECT_EQ(AttrAt(0, 0), 7);
  EXPECT_EQ(AttrAt(1, 0), 30);
  EXPECT_EQ(AttrAt(3, 0), 30);
  EXPECT_EQ(AttrAt(4, 0), 7);
}

TEST_F(SayTest, SetColorsAndGetColors) {
  // The SAY colour is 14 + 16 = 30 and the GET colour is 4 + 16 * 7 = 116; the text attribute is
  // set to the SAY colour.
  SetColors(14, 1, 4, 7);
  EXPECT_EQ(base::Shared().SayColor, 30);
  EXPECT_EQ(base::Shared().GetColor, 4 + 112);
  EXPECT_EQ(platform::TextAttr(), 30);
  const ColorParts c = GetColors();
  EXPECT_EQ(c.say_fore, 14);
  EXPECT_EQ(c.say_back, 1);
  EXPECT_EQ(c.get_fore, 4);
  EXPECT_EQ(c.get_back, 7);
}

}  // namespace
}  // namespace korvelt::screen
