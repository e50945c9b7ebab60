// The screen's size: 80 x 25 from the start, another one set or asked for
// and taken, and the console and the cursor at each size.
#include "platform/video.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "platform/headless.h"
#include "platform/keyboard.h"

namespace korvelt::platform {
namespace {

class VideoTest : public ::testing::Test {
 protected:
  void SetUp() override { StartHeadless(); }
};

TEST_F(VideoTest, SizesAreHeldBetweenThePcScreenAndWhatAWindowCoordinateNames) {
  struct Case {
    int cols, rows, want_cols, want_rows;
  } cases[] = {
      {80, 25, 80, 25}, {132, 43, 132, 43},   {200, 60, 200, 60},   {79, 24, 80, 25},
      {0, -3, 80, 25},  {254, 254, 254, 254}, {255, 300, 254, 254}, {81, 26, 81, 26},
  };
  for (const Case& c : cases) {
    SetScreenSize(c.cols, c.rows);
    EXPECT_EQ(ScreenCols(), c.want_cols) << c.cols << "x" << c.rows;
    EXPECT_EQ(ScreenRows(), c.want_rows) << c.cols << "x" << c.rows;
    EXPECT_EQ(ScreenCells(), c.want_cols * c.want_rows);
    EXPECT_EQ(ScreenRow(c.want_rows - 1).size(), static_cast<size_t>(c.want_cols));
    EXPECT_FALSE(ScreenResizePending()) << "a size set is no size asked for";
  }
  StartHeadless();
  EXPECT_EQ(ScreenCols(), 80) << "the machine starts as the PC's screen";
  EXPECT_EQ(ScreenRows(), 25);
}

// The cells both sizes share stay where they were, row for row; the rest
// is blank; the whole-screen console window is the whole new screen.
TEST_F(VideoTest, ANewSizeKeepsTheTopLeftCellsAndTheWholeScreenWindow) {
  for (int y = 0; y < 25; ++y)
    for (int x = 0; x < 80; ++x) VideoCell(x, y) = Cell{static_cast<uint8_t>('a' + (x + y) % 26), 0x1E};
  SetScreenSize(132, 43);
  EXPECT_EQ(TextAt(0, 0, 3), "abc");
  EXPECT_EQ(TextAt(78, 24, 4), "yz  ") << "the old row ends at column 80";
  EXPECT_EQ(AttrAt(79, 24), 0x1E);
  EXPECT_EQ(AttrAt(80, 24), 0x07) << "new cells are blanks in attribute 7";
  EXPECT_EQ(ScreenRowText(42), "");
  const WindowRect w = CurrentWindow();
  EXPECT_EQ(w.x2, 132);
  EXPECT_EQ(w.y2, 43);
  SetScreenSize(100, 30);
  EXPECT_EQ(TextAt(0, 1, 3), "bcd");
  EXPECT_EQ(CurrentWindow().x2, 100);
  EXPECT_EQ(CurrentWindow().y2, 30);
}

TEST_F(VideoTest, AWindowAndTheCursorStayOnAScreenThatShrinks) {
  SetScreenSize(200, 60);
  Window(10, 20, 150, 50);
  GotoXY(100, 25);
  EXPECT_EQ(CursorCol(), 108);
  SetScreenSize(120, 40);
  const WindowRect w = CurrentWindow();
  EXPECT_EQ(w.x1, 10);
  EXPECT_EQ(w.y1, 20);
  EXPECT_EQ(w.x2, 120);
  EXPECT_EQ(w.y2, 40);
  EXPECT_EQ(CursorCol(), 108);
  EXPECT_EQ(CursorRow(), 39) << "held on the screen";
  Write("xyz");  // inside the window and the screen, wherever the cursor was
  EXPECT_EQ(ScreenRowText(39).substr(108), "xyz");

  SetScreenSize(200, 60);
  Window(150, 50, 190, 55);  // wholly beyond what is left after the shrink
  SetScreenSize(80, 25);
  EXPECT_EQ(CurrentWindow().x1, 1);
  EXPECT_EQ(CurrentWindow().x2, 80);
  EXPECT_EQ(CurrentWindow().y2, 25);
  EXPECT_LT(CursorCol(), 80);
  EXPECT_LT(CursorRow(), 25);
}

// A size asked for is taken only when the program says so.
TEST_F(VideoTest, ASizeAskedForWaitsUntilItIsAdopted) {
  EXPECT_FALSE(AdoptScreenSize());
  PushScript("{Size 132x43}a");
  EXPECT_EQ(ReadKey(), 'a') << "a reader of keys passes over the size";
  EXPECT_EQ(ScreenCols(), 80) << "and the screen keeps its size";
  EXPECT_TRUE(ScreenResizePending());
  EXPECT_TRUE(AdoptScreenSize());
  EXPECT_EQ(ScreenCols(), 132);
  EXPECT_EQ(ScreenRows(), 43);
  EXPECT_FALSE(ScreenResizePending());
  EXPECT_FALSE(AdoptScreenSize());
  PushScript("{Size 20x10}b");  // a terminal smaller than the PC's screen
  EXPECT_EQ(ReadKey(), 'b');
  EXPECT_TRUE(AdoptScreenSize());
  EXPECT_EQ(ScreenCols(), 80);
  EXPECT_EQ(ScreenRows(), 25);
}

TEST_F(VideoTest, ConsoleOutputUsesTheWholeWideScreen) {
  SetScreenSize(132, 43);
  Window(1, 1, 132, 43);
  EXPECT_EQ(CurrentWindow().x2, 132) << "a window as wide as the screen is valid";
  Window(1, 1, 133, 43);
  EXPECT_EQ(CurrentWindow().x2, 132) << "one wider is not";
  GotoXY(130, 43);
  Write("ABCDE");  // wraps at column 132 and scrolls the screen
  EXPECT_EQ(TextAt(129, 41, 3), "ABC");
  EXPECT_EQ(ScreenRowText(42), "DE");
  GotoXY(1, 1);
  Write(std::string(132, 'x'));
  EXPECT_EQ(WhereY(), 2) << "the 132nd character ends the row";
  ScrollRect(1, 1, 200, 100, 1, 0x07);  // held to the screen
  EXPECT_EQ(TextAt(129, 40, 3), "ABC");
  EXPECT_EQ(ScreenRowText(41), "DE");
  EXPECT_EQ(ScreenRowText(42), "");
}

}  // namespace
}  // namespace korvelt::platform
