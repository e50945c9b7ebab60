/*
 * Tests a text console on a headless screen. Window sets a rectangle in 1-based, inclusive screen
 * coordinates, and Write, WriteLn, GotoXY, ClrScr, ClrEol, InsLine and DelLine work inside it.
 * WhereX and WhereY report positions relative to the window. CharAt, AttrAt, TextAt, VideoCell,
 * CursorCol and CursorRow use 0-based screen columns and rows.
 */
#include "platform/console.h"

#include <gtest/gtest.h>

#include "platform/headless.h"
#include "platform/video.h"

namespace korvelt::platform {
namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  // Each test starts from StartHeadless, so the cursor starts at the top-left and cells start
  // blank with attribute 0x07, as the later expectations assume.
  void SetUp() override { StartHeadless(); }
};

TEST_F(ConsoleTest, WriteWrapsAtTheWindowEdgeAndScrollsOnlyTheWindow) {
  // A marker outside the window must survive the scroll.
  VideoCell(0, 0) = Cell{'M', 0x4F};
  // On screen this is columns 9 to 13 and rows 4 to 6 when counted from 0, which is how TextAt and
  // AttrAt are addressed below.
  Window(10, 5, 14, 7);  // 5 columns x 3 rows
  SetTextAttr(0x1E);
  // ABCDE, FGHIJ and KLMNO fill the three rows, and P wraps past the bottom, so the window scrolls
  // up once and ABCDE is lost. PQ then sits on the last row, with the cursor after Q at window
  // column 3.
  Write("ABCDEFGHIJKLMNOPQ");  // 17 characters: 3 full rows + 2, one scroll
  EXPECT_EQ(TextAt(9, 4, 5), "FGHIJ");
  EXPECT_EQ(TextAt(9, 5, 5), "KLMNO");
  EXPECT_EQ(TextAt(9, 6, 5), "PQ   ");
  EXPECT_EQ(AttrAt(9, 6), 0x1E);
  EXPECT_EQ(AttrAt(11, 6), 0x1E) << "the uncovered row takes the text attribute";
  EXPECT_EQ(WhereX(), 3);
  EXPECT_EQ(WhereY(), 3);
  EXPECT_EQ(CharAt(0, 0), 'M');
  EXPECT_EQ(AttrAt(0, 0), 0x4F);
  EXPECT_EQ(CharAt(8, 4), ' ') << "nothing left of the window";
  EXPECT_EQ(CharAt(14, 4), ' ') << "nothing right of the window";
}

TEST_F(ConsoleTest, ControlCharactersActAsOnThePc) {
  Write("AB\bC");  // backspace moves left without erasing
  EXPECT_EQ(TextAt(0, 0, 3), "AC ");
  Write("\rX");  // carriage return: back to column 1
  EXPECT_EQ(TextAt(0, 0, 2), "XC");
  Write("\nY");  // line feed alone keeps the column
  EXPECT_EQ(CharAt(1, 1), 'Y');
  const unsigned long bells = BellCount();
  Write("\a");  // bell: no cell, no move
  EXPECT_EQ(BellCount(), bells + 1);
  // Y went to screen column 1 of the second row, so after it the cursor is at window column 3, and
  // the bell did not move it.
  EXPECT_EQ(WhereX(), 3);
  GotoXY(1, 1);
  Write("\b");  // at the left edge backspace stays
  EXPECT_EQ(WhereX(), 1);
}

TEST_F(ConsoleTest, WriteLnAtTheBottomRowScrollsTheScreen) {
  GotoXY(1, 25);
  Write("last");
  WriteLn();
  // The scroll moved "last" up from screen row 24 to row 23 when counted from 0.
  EXPECT_EQ(ScreenRowText(23), "last");
  EXPECT_EQ(ScreenRowText(24), "");
  EXPECT_EQ(WhereY(), 25);
  EXPECT_EQ(WhereX(), 1);
}

TEST_F(ConsoleTest, WritingTheLastCellOfTheScreenScrollsAtOnce) {
  GotoXY(80, 25);
  Write("Z");
  // Row 24, counted from 0, is the bottom row; Z was scrolled up from it at once, without waiting
  // for the next character.
  EXPECT_EQ(CharAt(79, 23), 'Z');
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 25);
}

TEST_F(ConsoleTest, ClearingUsesTheTextAttributeInsideTheWindowOnly) {
  Write("outside");
  Window(3, 2, 6, 3);
  SetTextAttr(0x47);
  ClrScr();
  EXPECT_EQ(ScreenRowText(0), "outside");
  EXPECT_EQ(AttrAt(2, 1), 0x47);
  EXPECT_EQ(AttrAt(5, 2), 0x47);
  EXPECT_EQ(AttrAt(6, 2), 0x07);
  EXPECT_EQ(AttrAt(1, 1), 0x07);
  // ClrScr homed the cursor, so abcd fills screen columns 2 to 5 of row 1. GotoXY(2, 1) then puts
  // the cursor on the b, and ClrEol blanks from there to the window's right edge.
  Write("abcd");
  GotoXY(2, 1);
  SetTextAttr(0x1E);
  ClrEol();
  EXPECT_EQ(TextAt(2, 1, 4), "a   ");
  EXPECT_EQ(AttrAt(3, 1), 0x1E);
  EXPECT_EQ(AttrAt(6, 1), 0x07) << "ClrEol stops at the window's edge";
  EXPECT_EQ(WhereX(), 2) << "ClrEol leaves the cursor";
}

TEST_F(ConsoleTest, GotoXYOutsideTheWindowIsIgnored) {
  Window(11, 6, 20, 10);
  GotoXY(3, 2);
  // Window column 3 is screen column 11 + 3 - 1 = 13 counted from 1, which is 12 counted from 0.
  // Row 2 likewise becomes 6.
  EXPECT_EQ(CursorCol(), 12);
  EXPECT_EQ(CursorRow(), 6);
  GotoXY(11, 1);  // the window is 10 wide
  GotoXY(1, 6);   // and 5 high
  GotoXY(0, 1);
  EXPECT_EQ(WhereX(), 3);
  EXPECT_EQ(WhereY(), 2);
}

TEST_F(ConsoleTest, InvalidWindowsAreIgnored) {
  Window(5, 5, 10, 10);
  for (auto [x1, y1, x2, y2] :
       {std::tuple{0, 1, 10, 10}, {1, 1, 81, 25}, {1, 1, 80, 26}, {10, 1, 9, 25}, {1, 10, 80, 9}}) {
    Window(x1, y1, x2, y2);
    const WindowRect w = CurrentWindow();
    EXPECT_EQ(w.x1, 5);
    EXPECT_EQ(w.y2, 10);
  }
}

TEST_F(ConsoleTest, InsLineAndDelLineMoveOnlyTheRowsBelowTheCursor) {
  Window(1, 1, 10, 4);
  Write("1111111111222222222233333333334444444444");  // fills the 4 rows exactly: last wraps
  // The write of the 40th character scrolled once: rows now 2,3,4,blank.
  EXPECT_EQ(ScreenRowText(0), "2222222222");
  GotoXY(1, 2);
  // The blank row opens at row 2 of the window and pushes 3333333333 and 4444444444 down, and the
  // blank bottom row falls out. The first DelLine removes that inserted row again, and the second
  // removes 3333333333.
  InsLine();
  EXPECT_EQ(ScreenRowText(0), "2222222222");
  EXPECT_EQ(ScreenRowText(1), "");
  EXPECT_EQ(ScreenRowText(2), "3333333333");
  EXPECT_EQ(ScreenRowText(3), "4444444444");
  DelLine();
  DelLine();
  EXPECT_EQ(ScreenRowText(1), "4444444444");
  EXPECT_EQ(ScreenRowText(2), "");
  EXPECT_EQ(ScreenRowText(4), "") << "row 5 lies outside the window";
}

TEST_F(ConsoleTest, ScrollRectMovesUpAndDownAndClears) {
  for (int y = 0; y < 5; ++y) VideoCell(0, y) = Cell{static_cast<uint8_t>('a' + y), 7};
  // A positive count moves the column's contents up by that many rows, here c, d and e to the top,
  // and fills the freed rows with the given attribute.
  ScrollRect(1, 1, 1, 5, 2, 0x70);
  EXPECT_EQ(CharAt(0, 0), 'c');
  EXPECT_EQ(CharAt(0, 2), 'e');
  EXPECT_EQ(CharAt(0, 3), ' ');
  EXPECT_EQ(AttrAt(0, 4), 0x70);
  // A negative count moves the contents down: c goes from row 0 to row 1, and row 0 is blanked.
  ScrollRect(1, 1, 1, 5, -1, 0x07);
  EXPECT_EQ(CharAt(0, 0), ' ');
  EXPECT_EQ(CharAt(0, 1), 'c');
  // A count of zero blanks the whole rectangle with the given attribute.
  ScrollRect(1, 1, 1, 5, 0, 0x17);
  for (int y = 0; y < 5; ++y) EXPECT_EQ(VideoCell(0, y).ch, ' ');
  EXPECT_EQ(AttrAt(0, 2), 0x17);
}

}  // namespace
}  // namespace korvelt::platform
