/*
 * Tests ConsoleGuard, an object that records the console parts named in its flags when built and
 * gives them back when its scope ends. Each test sets a known state, takes a snapshot with Now,
 * changes parts under a guard, and then compares snapshots part by part. SameParts returns the
 * same flags the guard takes, so one mask can both ask for a part and check it. The table test
 * checks both sides: named parts come back and the others keep the change. Further tests cover
 * early returns, a hidden cursor and a screen that changes size while the guard holds.
 */
#include "screen/console_guard.h"

#include <gtest/gtest.h>

#include "base/base.h"
#include "platform/console.h"
#include "platform/video.h"
#include "screen/cursor.h"
#include "screen/headless_fixture.h"
#include "screen/say.h"

namespace korvelt::screen {
namespace {

using korvelt::testing::HeadlessTest;
using Guard = ConsoleGuard;

// All seven part flags together. SameParts returns exactly this when two snapshots agree in every
// part.
constexpr unsigned kEveryPart = Guard::kWindow | Guard::kScreen | Guard::kRowColMode | Guard::kColours |
                                Guard::kTextAttr | Guard::kCursorAt | Guard::kCursorShape;

// Everything the guard can give back, as one value.
struct Console {
  platform::WindowRect window;
  ScreenImage cells;
  bool row_col_mode;
  ColorParts colours;
  uint8_t text_attr;
  // Compared together as kCursorAt. The window test expects col to equal the window's x1 minus 1
  // at the window's first cell.
  int col, row;
  // Shape and shown form kCursorShape together, so a hidden cursor differs from a shown one.
  uint16_t shape;
  bool shown;
};

// The brace initialiser leaves cells empty; SaveScreen then copies the whole screen into it.
Console Now() {
  Console c{platform::CurrentWindow(), {},
            base::Shared().RowColMode, GetColors(),
            platform::TextAttr(),      platform::CursorCol(),
            platform::CursorRow(),     platform::CursorShape(),
            CursorVisibleFlag()};
  SaveScreen(c.cells);
  return c;
}

// The parts in which two states agree.
unsigned SameParts(const Console& a, const Console& b) {
  unsigned same = 0;
  const auto& wa = a.window;
  const auto& wb = b.window;
  if (wa.x1 == wb.x1 && wa.y1 == wb.y1 && wa.x2 == wb.x2 && wa.y2 == wb.y2) same |= Guard::kWindow;
  // The sizes are compared first so the loop never indexes past the shorter image; a resized
  // screen never counts as the same.
  bool cells = a.cells.cells.size() == b.cells.cells.size();
  // A cell matches only when both its character and its attribute are equal.
  for (size_t i = 0; cells && i < a.cells.cells.size(); ++i) cells = testing::SameCells(a.cells[i], b.cells[i]);
  if (cells) same |= Guard::kScreen;
  if (a.row_col_mode == b.row_col_mode) same |= Guard::kRowColMode;
  const ColorParts& ca = a.colours;
  const ColorParts& cb = b.colours;
  if (ca.say_fore == cb.say_fore && ca.say_back == cb.say_back && ca.get_fore == cb.get_fore &&
      ca.get_back == cb.get_back)
    same |= Guard::kColours;
  if (a.text_attr == b.text_attr) same |= Guard::kTextAttr;
  if (a.col == b.col && a.row == b.row) same |= Guard::kCursorAt;
  if (a.shape == b.shape && a.shown == b.shown) same |= Guard::kCursorShape;
  return same;
}

class ConsoleGuardTest : public HeadlessTest {
 protected:
  // The state before: a window inside the screen, a pattern on it, the
  // cursor showing the insert shape, a text attribute that is not the SAY
  // colour.
  static void SetBefore() {
    platform::Window(3, 2, 70, 22);
    FillPattern();
    base::Shared().RowColMode = false;
    // The SAY colour set here is light cyan on blue; the colours case later expects the text
    // attribute to come back as exactly this pair.
    SetColors(ColorParts{kLightCyan, kBlue, kWhite, kRed});
    // Green on black is deliberately not the SAY colour, so a test can tell whether restoring the
    // colours rewrote the text attribute.
    platform::SetTextAttr(Attribute(kGreen, kBlack));
    platform::SetCursorPos(5, 6);
    // The insert shape makes step 6's CursorOff change both the shape and the shown flag.
    SetCursor(platform::cursor_shape::kInsert);
  }
  // Every part different from SetBefore, in as many steps as it has parts.
  static constexpr int kSteps = 7;
  // Step n changes one part: window, screen, RowColMode, colours, text attribute, cursor place,
  // then cursor shape.
  static void ChangeStep(int step) {
    switch (step) {
      case 0: platform::Window(10, 5, 60, 20); break;
      case 1:
        // The same '#' cell is written everywhere; FillPattern uses only 'a' to 'z', so every cell
        // differs from the one before.
        for (int i = 0; i < platform::ScreenCells(); ++i) platform::VideoMemory()[i] = {'#', 0x4F};
        break;
      case 2: base::Shared().RowColMode = true; break;
      case 3: SetColors(palette::kHelp); break;
      case 4: platform::SetTextAttr(Attribute(kYellow, kMagenta)); break;
      case 5: platform::SetCursorPos(40, 12); break;
      case 6: CursorOff(); break;
      default: break;
    }
  }
  // The order matters: step 4 overwrites the text attribute that SetColors in step 3 set, and step
  // 5 places the cursor after the window has moved.
  static void ChangeAll() {
    for (int step = 0; step < kSteps; ++step) ChangeStep(step);
  }
};

TEST_F(ConsoleGuardTest, GivesBackTheNamedPartsAndLeavesTheOthers) {
  struct Case {
    const char* name;
    unsigned parts;
    unsigned as_before;   // parts that must be as before the guard
    unsigned as_changed;  // parts that must keep the change made under it
  } cases[] = {
      // Giving the window back homes the cursor in it.
      {"window", Guard::kWindow, Guard::kWindow, kEveryPart & ~(Guard::kWindow | Guard::kCursorAt)},
      {"screen", Guard::kScreen, Guard::kScreen, kEveryPart & ~Guard::kScreen},
      {"RowColMode", Guard::kRowColMode, Guard::kRowColMode, kEveryPart & ~Guard::kRowColMode},
      // The colours set the text attribute to the SAY colour: neither the
      // one before nor the one changed.
      {"colours", Guard::kColours, Guard::kColours, kEveryPart & ~(Guard::kColours | Guard::kTextAttr)},
      {"text attribute", Guard::kTextAttr, Guard::kTextAttr, kEveryPart & ~Guard::kTextAttr},
      {"colours and text attribute", Guard::kColours | Guard::kTextAttr, Guard::kColours | Guard::kTextAttr,
       kEveryPart & ~(Guard::kColours | Guard::kTextAttr)},
      {"cursor place", Guard::kCursorAt, Guard::kCursorAt, kEveryPart & ~Guard::kCursorAt},
      {"cursor shape", Guard::kCursorShape, Guard::kCursorShape, kEveryPart & ~Guard::kCursorShape},
      {"everything", kEveryPart, kEveryPart, 0},
      {"help screen",
       Guard::kWindow | Guard::kScreen | Guard::kColours | Guard::kTextAttr | Guard::kCursorAt | Guard::kCursorShape,
       kEveryPart & ~Guard::kRowColMode, Guard::kRowColMode},
      {"browse", Guard::kWindow | Guard::kRowColMode | Guard::kColours | Guard::kCursorShape,
       Guard::kWindow | Guard::kRowColMode | Guard::kColours | Guard::kCursorShape, Guard::kScreen},
      {"pick list", Guard::kWindow | Guard::kRowColMode | Guard::kCursorAt,
       Guard::kWindow | Guard::kRowColMode | Guard::kCursorAt,
       Guard::kScreen | Guard::kColours | Guard::kTextAttr | Guard::kCursorShape},
      {"program", Guard::kScreen | Guard::kCursorAt | Guard::kTextAttr,
       Guard::kScreen | Guard::kCursorAt | Guard::kTextAttr,
       kEveryPart & ~(Guard::kScreen | Guard::kCursorAt | Guard::kTextAttr)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts again from the same state, so what one case leaves behind cannot leak into
    // the next.
    SetBefore();
    const Console before = Now();
    Console changed;
    {
      // The guard is destroyed at the closing brace, which comes before the after snapshot is
      // taken.
      const Guard guard(c.parts);
      ChangeAll();
      changed = Now();
    }
    // Without a change to every part, the as_before and as_changed checks could pass without
    // testing anything; ASSERT stops the test here.
    ASSERT_EQ(SameParts(before, changed), 0u) << "the change must touch every part";
    const Console after = Now();
    // Only the parts in the mask are checked; a part in neither mask, such as kCursorAt in the
    // window case, is checked by the extra checks below.
    EXPECT_EQ(SameParts(after, before) & c.as_before, c.as_before);
    EXPECT_EQ(SameParts(after, changed) & c.as_changed, c.as_changed);
    // Example: restoring the colours alone leaves the text attribute at light cyan on blue, which
    // is neither green on black from before nor yellow on magenta from the change.
    if ((c.parts & Guard::kColours) && !(c.parts & Guard::kTextAttr)) {
      EXPECT_EQ(after.text_attr, Attribute(kLightCyan, kBlue));
    }
    // Example: the window from SetBefore starts at (3, 2), so the cursor is expected at col 2 and
    // row 1, the window's first cell.
    if ((c.parts & Guard::kWindow) && !(c.parts & Guard::kCursorAt)) {
      EXPECT_EQ(after.col, before.window.x1 - 1);
      EXPECT_EQ(after.row, before.window.y1 - 1);
    }
  }
}

// A scope left at any point (a return half way through the changes, or
// after all of them) gives back everything as it was.
int LeaveAt(int leave_at) {
  // The guard covers every part and is destroyed on whichever return the loop takes.
  const Guard guard(kEveryPart);
  for (int step = 0; step < 7; ++step) {
    // The check comes before the step, so leave_at k returns after k changes. -1 never matches, so
    // all seven run and the function returns -1.
    if (step == leave_at) return step;
    switch (step) {
      case 0: platform::Window(10, 5, 60, 20); break;
      case 1: platform::ClrScr(); break;
      case 2: base::Shared().RowColMode = true; break;
      case 3: SetColors(palette::kBrowseQuestion); break;
      case 4: platform::SetTextAttr(0x5E); break;
      case 5: platform::SetCursorPos(40, 12); break;
      case 6: CursorOff(); break;
      default: break;
    }
  }
  return -1;
}

TEST_F(ConsoleGuardTest, EveryWayOutGivesTheStateBack) {
  // The range runs from leaving before any change (0) to after all of them (-1).
  for (int leave_at = -1; leave_at <= 6; ++leave_at) {
    SCOPED_TRACE(leave_at);
    SetBefore();
    const Console before = Now();
    // Checks the return value to confirm the exit point really taken.
    EXPECT_EQ(LeaveAt(leave_at), leave_at);
    EXPECT_EQ(SameParts(Now(), before), kEveryPart);
  }
}

TEST_F(ConsoleGuardTest, AHiddenCursorComesBackHidden) {
  // The cursor is already hidden when the guard records it.
  CursorOff();
  {
    const Guard guard(Guard::kCursorShape);
    SetCursor(platform::cursor_shape::kInsert);
  }
  EXPECT_FALSE(CursorVisibleFlag());
  // The restored shape is kHidden, not the insert shape set under the guard.
  EXPECT_EQ(platform::CursorShape(), platform::cursor_shape::kHidden);
}

TEST_F(ConsoleGuardTest, AWholeScreenWindowCoversTheScreenAtItsNewSize) {
  {
    const Guard guard(Guard::kWindow);
    // The window recorded here is the start-up whole-screen window; after the scope ends it is
    // expected to cover the new 100 by 30 screen, not the old size.
    platform::Window(10, 5, 60, 20);
    platform::SetScreenSize(100, 30);
  }
  const platform::WindowRect w = platform::CurrentWindow();
  EXPECT_EQ(w.x1, 1);
  EXPECT_EQ(w.y1, 1);
  EXPECT_EQ(w.x2, 100);
  EXPECT_EQ(w.y2, 30);

  // A smaller window keeps its place.
  platform::Window(10, 5, 60, 20);
  {
    const Guard guard(Guard::kWindow);
    platform::Window(1, 1, 100, 30);
    // A whole-screen window set inside the guard does not matter: the recorded window (10, 5, 60,
    // 20) fits on the 80 by 25 screen and comes back unchanged.
    platform::SetScreenSize(80, 25);
  }
  const platform::WindowRect inner = platform::CurrentWindow();
  EXPECT_EQ(inner.x1, 10);
  EXPECT_EQ(inner.y1, 5);
  EXPECT_EQ(inner.x2, 60);
  EXPECT_EQ(inner.y2, 20);
}

TEST_F(ConsoleGuardTest, ACursorPlaceNoLongerOnTheScreenIsNotTaken) {
  platform::SetScreenSize(100, 30);
  // (90, 28) lies only on the 100 by 30 screen; after it shrinks to 80 by 25 the guard leaves the
  // cursor at (3, 4).
  platform::SetCursorPos(90, 28);
  {
    const Guard guard(Guard::kCursorAt);
    platform::SetScreenSize(80, 25);
    platform::SetCursorPos(3, 4);
  }
  EXPECT_EQ(platform::CursorCol(), 3);
  EXPECT_EQ(platform::CursorRow(), 4);

  // One that is still there is.
  platform::SetCursorPos(70, 20);
  {
    const Guard guard(Guard::kCursorAt);
    platform::SetScreenSize(100, 30);
    // (70, 20) is still on the screen after it grows, so the guard puts the cursor back there.
    platform::SetCursorPos(95, 29);
  }
  EXPECT_EQ(platform::CursorCol(), 70);
  EXPECT_EQ(platform::CursorRow(), 20);
}

}  // namespace
}  // namespace korvelt::screen
