/*
 * Tests PushWindow and PopWindow, which save a screen rectangle and write it back in
 * last-in-first-out order, along with their error screens for an empty stack and a failed
 * allocation. They also test StartWindowStack, whole-screen SaveScreen and RestoreScreen across
 * changed screen sizes, and DrawBox frames and titles. The fixture helpers snapshot the screen,
 * compare it cell by cell, and overwrite it so that anything left unrestored shows.
 */
#include "screen/window_stack.h"

#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/headless.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "screen/headless_fixture.h"
#include "screen/say.h"

namespace korvelt::screen {
namespace {

using korvelt::testing::HeadlessTest;
using korvelt::testing::SameCells;
using platform::TextAt;

class WindowStackTest : public HeadlessTest {
 protected:
  static ScreenImage Snapshot() {
    ScreenImage image;
    SaveScreen(image);
    return image;
  }
  // The image must match the current screen size, and every cell must match in both character and
  // attribute. The first mismatch stops the test and reports its cell index.
  static void ExpectScreen(const ScreenImage& image) {
    ASSERT_EQ(image.cols, platform::ScreenCols());
    ASSERT_EQ(image.rows, platform::ScreenRows());
    for (int i = 0; i < platform::ScreenCells(); ++i) {
      ASSERT_EQ(platform::VideoMemory()[i].ch, image[i].ch) << "cell " << i;
      ASSERT_EQ(platform::VideoMemory()[i].attr, image[i].attr) << "cell " << i;
    }
  }
  // The 0x4F attribute and the given character mark every cell, so any cell not written back stays
  // visibly changed.
  static void Scribble(uint8_t ch) {
    for (int i = 0; i < platform::ScreenCells(); ++i) platform::VideoMemory()[i] = {ch, 0x4F};
  }
};

TEST_F(WindowStackTest, FullScreenPushAndPopRestoresEveryCell) {
  FillPattern();
  const ScreenImage before = Snapshot();
  const int col = platform::CursorCol();
  // Coordinates are 1-based and inclusive, so 1,1 to 80,25 covers the whole 80 by 25 screen.
  PushWindow(1, 1, 80, 25);
  EXPECT_EQ(WindowDepth(), 1u);
  ExpectScreen(before);  // pushing draws nothing
  Scribble('#');
  PopWindow();
  ExpectScreen(before);
  EXPECT_EQ(WindowDepth(), 0u);
  // Popping also puts the cursor column back.
  EXPECT_EQ(platform::CursorCol(), col);
}

TEST_F(WindowStackTest, OverlappingWindowsComeBackInReverseOrder) {
  FillPattern();
  const ScreenImage before = Snapshot();
  PushWindow(10, 5, 40, 15);
  DrawBox(10, 5, 40, 15, 1, "one");
  const ScreenImage after_first = Snapshot();
  PushWindow(30, 10, 60, 20);
  DrawBox(30, 10, 60, 20, 2, "two");
  PopWindow();
  ExpectScreen(after_first);
  PopWindow();
  ExpectScreen(before);
}

TEST_F(WindowStackTest, ConsoleWindowIsPushedFor255) {
  FillPattern();
  platform::Window(5, 3, 20, 8);
  // Window 255 ignores the other arguments and saves the current console window instead. Its
  // 1-based corners 5,3 and 20,8 become 0-based columns 4 to 19 and rows 2 to 7.
  PushWindow(255, 1, 1, 1);
  Scribble('#');
  PopWindow();
  for (int row = 0; row < 25; ++row)
    for (int col = 0; col < 80; ++col) {
      const bool inside = col >= 4 && col <= 19 && row >= 2 && row <= 7;
      EXPECT_EQ(platform::CharAt(col, row) == '#', !inside) << col << "," << row;
    }
}

TEST_F(WindowStackTest, EmptyStackShowsError218AndWaitsForOneWholeKey) {
  FillPattern();
  platform::SetTextAttr(0x1E);
  // The script answers the error prompt with F5, which arrives as two key codes, and then leaves
  // 'x' to be read.
  platform::PushScript("{F5}x");
  PopWindow();
  EXPECT_EQ(platform::ScreenRowText(0), "Error # 218 Empty Window Stack (PopWindow) Press any key...");
  EXPECT_EQ(platform::AttrAt(79, 0), 0x1E);  // the row cleared in the console colour
  EXPECT_EQ(platform::BellCount(), 1u);
  EXPECT_EQ(platform::ReadKey(), 'x');               // both codes of F5 were taken
  // FillPattern puts 'a' + index % 26 in each cell, so cell (0,1), at index 80, must still hold
  // that pattern character. The message touched only row 0.
  EXPECT_EQ(platform::CharAt(0, 1), 'a' + 80 % 26);  // the next row is as it was
}

TEST_F(WindowStackTest, NoMemoryForTheNodeShowsError217) {
  // The first allocation, which is the stack node, fails. The "k" answers the prompt, and -1 lifts
  // the failure afterwards.
  platform::FailAllocationsAfter(0);
  platform::PushScript("k");
  PushWindow(1, 1, 10, 10);
  platform::FailAllocationsAfter(-1);
  EXPECT_EQ(WindowDepth(), 0u);
  EXPECT_EQ(platform::ScreenRowText(0), "Error # 217 Insufficient Memory (PushWindow) Press any key...");
}

TEST_F(WindowStackTest, NoMemoryForTheCellsPushesNothingAndSaysNothing) {
  FillPattern();
  const ScreenImage before = Snapshot();
  PushWindow(1, 1, 5, 5);
  platform::FailAllocationsAfter(1);  // the node, not its cells
  PushWindow(1, 1, 80, 25);
  platform::FailAllocationsAfter(-1);
  ExpectScreen(before);
  EXPECT_EQ(WindowDepth(), 1u);
  Scribble('#');
  PopWindow();  // the window pushed before comes back
  // The 5 by 5 window writes back columns 0 to 4 of row 0, while column 5 lies outside it and
  // keeps the scribble.
  EXPECT_EQ(platform::TextAt(0, 0, 5), "abcde");
  EXPECT_EQ(platform::CharAt(5, 0), '#');
}

// Start-up drops what an earlier run left, however deep the stack, and
// restores nothing of it.
TEST_F(WindowStackTest, StartUpDropsADeepStackWithoutRestoringIt) {
  FillPattern();
  PushWindow(1, 1, 80, 25);
  for (int i = 0; i < 200000; ++i) PushWindow(3, 2, 3, 2);
  ASSERT_EQ(WindowDepth(), 200001u);
  Scribble('#');
  StartWindowStack();
  EXPECT_EQ(WindowDepth(), 0u);
  // Both (0,0) and (2,1) lie inside pushed windows, so their '#' shows that nothing was written
  // back.
  EXPECT_EQ(platform::CharAt(0, 0), '#');
  EXPECT_EQ(platform::CharAt(2, 1), '#');
}

TEST_F(WindowStackTest, SaveAndRestoreScreenAreExact) {
  FillPattern();
  const ScreenImage before = Snapshot();
  Scribble(' ');
  RestoreScreen(before);
  ExpectScreen(before);
}

TEST_F(WindowStackTest, DrawBoxDoubleFrameWithCentredTitle) {
  SetColors(14, 1, 0, 7);
  const int col = platform::CursorCol(), row = platform::CursorRow();
  DrawBox(1, 1, 20, 5, 2, "Test");
  std::string seven;
  for (int i = 0; i < 7; ++i) seven += "═";
  EXPECT_EQ(platform::TextAt(0, 0, 20), "╔" + seven + "Test" + seven + "╗");
  EXPECT_EQ(platform::TextAt(8, 0, 4), "Test");  // column 1 + 1 + (19 - 4) / 2 = 9
  EXPECT_EQ(platform::TextAt(0, 2, 20), "║                  ║");
  std::string eighteen;
  for (int i = 0; i < 18; ++i) eighteen += "═";
  EXPECT_EQ(platform::TextAt(0, 4, 20), "╚" + eighteen + "╝");
  // An attribute of 30 is foreground 14 on background 1 (1 * 16 + 14). The frame and the inside
  // both use it.
  EXPECT_EQ(platform::AttrAt(5, 2), 30);
  EXPECT_EQ(platform::AttrAt(0, 0), 30);
  // DrawBox leaves the cursor where it found it.
  EXPECT_EQ(platform::CursorCol(), col);
  EXPECT_EQ(platform::CursorRow(), row);
}

TEST_F(WindowStackTest, DrawBoxSingleFrameAndFrameZero) {
  FillPattern();
  DrawBox(3, 2, 8, 4, 1, "");
  EXPECT_EQ(platform::TextAt(2, 1, 6), "┌────┐");
  EXPECT_EQ(platform::TextAt(2, 2, 6), "│    │");
  EXPECT_EQ(platform::TextAt(2, 3, 6), "└────┘");
  // A pattern cell just outside the box's top-left corner.
  EXPECT_EQ(platform::CharAt(1, 1), 'a' + (80 + 1) % 26);  // outside untouched
  DrawBox(11, 2, 16, 4, 0, "A long title");
  EXPECT_EQ(platform::TextAt(10, 1, 6), " A lon");  // cut to x2 - x1 = 5
  EXPECT_EQ(platform::TextAt(10, 2, 6), "      ");
  DrawBox(21, 2, 26, 4, 7, "");  // an unknown frame draws none
  EXPECT_EQ(platform::TextAt(20, 1, 6), "      ");
}

TEST_F(WindowStackTest, DrawBoxInRowColModeAndInsideAConsoleWindow) {
  base::Shared().RowColMode = true;
  DrawBox(3, 59, 21, 78, 2, "");  // rows 4..22, columns 60..79
  EXPECT_EQ(platform::TextAt(59, 3, 1), "╔");
  EXPECT_EQ(platform::TextAt(78, 21, 1), "╝");
  base::Shared().RowColMode = false;
  FillPattern();
  platform::Window(11, 6, 70, 20);
  // Coordinates are taken relative to the console window at 11,6, so the box starts at 0-based
  // column 10 and row 5.
  DrawBox(1, 1, 5, 3, 0, "");  // cleared at the window's origin
  EXPECT_EQ(platform::TextAt(10, 5, 5), "     ");
  // Column 15 lies just past the five cleared columns 10 to 14.
  EXPECT_EQ(platform::CharAt(15, 5), 'a' + (5 * 80 + 15) % 26);
  // DrawBox leaves the console window as it was.
  EXPECT_EQ(platform::CurrentWindow().x1, 11);
}

// On a screen larger than the PC's, rectangles and whole screens are kept
// as exactly; after the screen shrank, only the cells it still has are
// written back.
TEST_F(WindowStackTest, WindowsOfALargerScreenAndOfOneThatShrank) {
  platform::SetScreenSize(132, 43);
  FillPattern();
  const ScreenImage before = Snapshot();
  EXPECT_EQ(before.cells.size(), 132u * 43u);
  PushWindow(1, 1, 132, 43);
  PushWindow(100, 30, 132, 43);
  Scribble('#');
  PopWindow();
  // The inner window covers 0-based columns 99 and up and rows 29 and up, so column 98 on row 29
  // stays scribbled.
  EXPECT_EQ(platform::CharAt(99, 29), before[29 * 132 + 99].ch);
  EXPECT_EQ(platform::CharAt(98, 29), '#');
  PopWindow();
  ExpectScreen(before);

  platform::SetScreenSize(200, 60);
  FillPattern();
  // The rectangle is saved at 200 cells a row. After the shrink, only its part inside 80 by 25 is
  // written back: columns 59 to 79 of rows 19 to 24.
  PushWindow(60, 20, 200, 60);  // reaches past the screen it will shrink to
  Scribble('#');
  platform::SetScreenSize(80, 25);
  PopWindow();
  for (int row = 0; row < 25; ++row)
    for (int col = 0; col < 80; ++col) {
      const bool saved = col >= 59 && row >= 19;
      ASSERT_EQ(platform::CharAt(col, row) == '#', !saved) << col << "," << row;
    }
  EXPECT_EQ(platform::CharAt(59, 19), 'a' + (19 * 200 + 59) % 26) << "saved at 200 cells a row";
}

TEST_F(WindowStackTest, AScreenSavedAtOneSizeIsRestoredOnAnother) {
  platform::SetScreenSize(132, 43);
  FillPattern();
  const ScreenImage wide = Snapshot();
  platform::SetScreenSize(80, 25);
  Scribble('#');
  RestoreScreen(wide);  // its top left 80 x 25
  for (int row = 0; row < 25; ++row)
    for (int col = 0; col < 80; ++col)
      ASSERT_TRUE(SameCells(CellAt(col, row), wide[row * 132 + col])) << col << "," << row;

  const ScreenImage narrow = Snapshot();
  platform::SetScreenSize(132, 43);
  Scribble('#');
  RestoreScreen(narrow);
  for (int row = 0; row < 43; ++row)
    for (int col = 0; col < 132; ++col) {
      // Cells beyond the 80 by 25 image keep the scribble.
      const platform::Cell want = col < 80 && row < 25 ? narrow[row * 80 + col] : platform::Cell{'#', 0x4F};
      ASSERT_TRUE(SameCells(CellAt(col, row), want)) << col << "," << row;
    }
  // A default-constructed image that was never filled by SaveScreen.
  const ScreenImage never;
  RestoreScreen(never);
  EXPECT_EQ(platform::CharAt(0, 0), narrow[0].ch) << "an image never saved restores nothing";
}

TEST_F(WindowStackTest, DrawBoxAtTheEdgeOfAWideScreenWrapsNothing) {
  platform::SetScreenSize(132, 43);
  FillPattern();
  DrawBox(120, 40, 132, 43, 1, "Edge");
  // The title starts at 1-based column 120 + 1 + (12 - 4) / 2 = 125, which is 0-based 124, after
  // four frame characters.
  EXPECT_EQ(platform::TextAt(119, 39, 13), "┌────Edge───┐");
  EXPECT_EQ(platform::TextAt(119, 42, 13), "└───────────┘");
  // The box reaches past column 132, so only its on-screen part is drawn. Row 10 shows the left
  // side and blank inside, with no right side.
  DrawBox(125, 10, 140, 12, 2, "");  // past the right edge: what is on the screen
  EXPECT_EQ(platform::TextAt(124, 10, 8), "║       ");
  // If the top and bottom edges had overflowed, the overflow would land at column 0 of the next
  // row. Those cells must keep the pattern instead.
  for (int row : {10, 12})
    EXPECT_EQ(platform::CharAt(0, row), 'a' + (row * 132) % 26) << "nothing wrapped to row " << row + 1;
}

}  // namespace
}  // namespace korvelt::screen
