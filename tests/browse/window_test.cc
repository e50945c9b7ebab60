/*
 * Checks the browse window's box: the default of the whole 80 by 25 screen without a frame, the
 * inner area left once a frame or title takes its rows and columns, boxes clamped or refused for
 * lacking room for a table, the mode that counts rows and columns from zero, and colours chosen by
 * video mode. A refused SetBrowseWindow leaves the earlier window in place, which several tests
 * use to detect the refusal.
 */
#include "browse/window.h"

#include <gtest/gtest.h>

#include "base/base.h"
#include "platform/headless.h"

namespace korvelt::browse {
namespace {

class BrowseWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::StartHeadless();
    base::StartBase();
    StartBrowse();
  }
};

TEST_F(BrowseWindowTest, DefaultIsTheWholeScreenWithoutFrame) {
  const BrowseWindow& w = CurrentBrowseWindow();
  EXPECT_EQ(w.x1, 1);
  EXPECT_EQ(w.y1, 1);
  EXPECT_EQ(w.x2, 80);
  EXPECT_EQ(w.y2, 25);
  EXPECT_EQ(w.frame, 0);
  const InnerArea a = BrowseInnerArea();
  EXPECT_EQ(a.x1, 1);
  EXPECT_EQ(a.y2, 25);
}

TEST_F(BrowseWindowTest, TheApplicationsWindowHasItsInnerArea) {
  SetBrowseWindow(15, 5, 75, 19, 2, "");
  const InnerArea a = BrowseInnerArea();
  // A frame of 2 takes one column and one row from each side: columns 15 to 75 become 16 to 74,
  // rows 5 to 19 become 6 to 18.
  EXPECT_EQ(a.x1, 16);
  EXPECT_EQ(a.y1, 6);
  EXPECT_EQ(a.x2, 74);
  EXPECT_EQ(a.y2, 18);
}

TEST_F(BrowseWindowTest, RefusedAndClampedBoxes) {
  SetBrowseWindow(10, 10, 20, 13, 1, "");  // Y2 < Y1 + 4: ignored
  SetBrowseWindow(10, 10, 10, 20, 1, "");  // X1 == X2: ignored
  EXPECT_EQ(CurrentBrowseWindow().x1, 1);
  EXPECT_EQ(CurrentBrowseWindow().frame, 0);
  // Coordinates outside the screen are held to it: -3 and 0 become 1, and 99 becomes 80.
  SetBrowseWindow(-3, 0, 99, 14, 1, "");
  EXPECT_EQ(CurrentBrowseWindow().x1, 1);
  EXPECT_EQ(CurrentBrowseWindow().y1, 1);
  EXPECT_EQ(CurrentBrowseWindow().x2, 80);
  EXPECT_EQ(CurrentBrowseWindow().y2, 14);
}

TEST_F(BrowseWindowTest, WindowsWithoutRoomForATableAreIgnored) {
  SetBrowseWindow(10, 20, 70, 40, 0, "");  // Y2 held to 25
  EXPECT_EQ(CurrentBrowseWindow().y2, 25);
  EXPECT_EQ(CurrentBrowseWindow().y1, 20);
  struct Case {
    int x1, y1, x2, y2;
    uint8_t frame;
    const char* title;
  } refused[] = {
      {10, 22, 70, 40, 0, ""},   // Y2 held to 25 leaves 4 rows
      {10, 10, 70, 14, 1, ""},   // a frame leaves 3 inner rows: no data row
      {10, 10, 70, 14, 0, "T"},  // so does a title without a frame
      {70, 10, 10, 20, 0, ""},   // inverted
      {85, 10, 90, 20, 0, ""},   // X1 past the screen
      {10, 10, 12, 20, 1, ""},   // an inner area one column wide
      {-5, -5, 0, 0, 0, ""},
  };
  for (const Case& c : refused) {
    SetBrowseWindow(c.x1, c.y1, c.x2, c.y2, c.frame, c.title);
    // Each refused box leaves the window set just above, so y1 stays 20.
    EXPECT_EQ(CurrentBrowseWindow().y1, 20) << c.x1 << "," << c.y1;
  }
  SetBrowseWindow(10, 10, 70, 16, 1, "");  // legend, headings, one data row, status, prompt
  EXPECT_EQ(CurrentBrowseWindow().y1, 10);
  // Columns 10 to 13 with a frame leave the two inner columns 11 and 12; that is accepted, where
  // one inner column was refused.
  SetBrowseWindow(10, 10, 13, 16, 1, "");  // two inner columns
  EXPECT_EQ(CurrentBrowseWindow().x2, 13);
}

TEST_F(BrowseWindowTest, TitleWithoutFrameMovesTheInnerAreaDown) {
  SetBrowseWindow(1, 1, 80, 25, 0, "  ");
  EXPECT_EQ(BrowseInnerArea().y1, 1) << "a blank title takes no row";
  SetBrowseWindow(1, 1, 80, 25, 0, "Messages");
  EXPECT_EQ(BrowseInnerArea().y1, 2);
  SetBrowseWindow(1, 1, 80, 25, 0, std::string(100, 'T'));
  EXPECT_EQ(CurrentBrowseWindow().title.size(), 80u);
}

TEST_F(BrowseWindowTest, RowColModeTakesRowsAndColumnsFromZero) {
  base::Shared().RowColMode = true;
  // In this mode the arguments are top row, left column, bottom row, right column, counted from
  // zero: 4 and 14 give y1 5 and x1 15, 18 gives y2 19, and 90 is held to column 80.
  SetBrowseWindow(4, 14, 18, 90, 2, "");  // rows 4..18, columns 14..79 from 0
  const BrowseWindow& w = CurrentBrowseWindow();
  EXPECT_EQ(w.x1, 15);
  EXPECT_EQ(w.y1, 5);
  EXPECT_EQ(w.x2, 80);
  EXPECT_EQ(w.y2, 19);
}

TEST_F(BrowseWindowTest, ColoursFollowTheVideoMode) {
  EXPECT_EQ(Colours().deleted_cell, 0x40);
  EXPECT_EQ(Colours().deleted_cursor_cell, 0x4E);
  EXPECT_EQ(Colours().heading, 0x70);
  EXPECT_EQ(Colours().legend, 0x0E);
  // StartBrowse runs again after the switch to monochrome; only the colours of deleted cells
  // change.
  platform::SetHeadlessMonochrome(true);
  StartBrowse();
  EXPECT_EQ(Colours().deleted_cell, 0x08);
  EXPECT_EQ(Colours().deleted_cursor_cell, 0x07);
  EXPECT_EQ(Colours().heading, 0x70);
  EXPECT_EQ(Colours().legend, 0x0E);
}

}  // namespace
}  // namespace korvelt::browse
