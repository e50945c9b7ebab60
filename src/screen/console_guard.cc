/*
 * Takes the console parts named in the bitmask when the guard is made and puts them back when it
 * goes, each part only when its bit is set. For the window it also records whether that window
 * covered the whole screen, so the restore can span the screen's current size. The cursor shape
 * goes back through SetCursor or CursorOff, so the visible flag kept in cursor.cc agrees with the
 * shape.
 */
#include "screen/console_guard.h"

#include "base/base.h"
#include "platform/video.h"
#include "screen/cursor.h"
#include "screen/say.h"

namespace korvelt::screen {

namespace {

// Compared with the screen's size at the moment of the call, in the console's 1-based window
// coordinates.
bool CoversScreen(const platform::WindowRect& w) {
  return w.x1 == 1 && w.y1 == 1 && w.x2 == platform::ScreenCols() && w.y2 == platform::ScreenRows();
}

}  // namespace

ConsoleGuard::ConsoleGuard(unsigned parts) : parts_(parts) {
  if (Has(kWindow)) {
    window_ = platform::CurrentWindow();
    whole_screen_ = CoversScreen(window_);
  }
  if (Has(kScreen)) SaveScreen(cells_);
  if (Has(kRowColMode)) row_col_mode_ = base::Shared().RowColMode;
  if (Has(kColours)) colours_ = GetColors();
  if (Has(kTextAttr)) text_attr_ = platform::TextAttr();
  if (Has(kCursorAt)) {
    cursor_col_ = platform::CursorCol();
    cursor_row_ = platform::CursorRow();
  }
  if (Has(kCursorShape)) {
    cursor_shape_ = ReadCursorShape();
    cursor_shown_ = CursorVisibleFlag();
  }
}

ConsoleGuard::~ConsoleGuard() {
  if (Has(kWindow)) {
    // A window saved over an 80 x 25 screen becomes 1, 1, 120, 40 if the screen has grown to 120 x
    // 40 meanwhile.
    if (whole_screen_) {
      platform::Window(1, 1, platform::ScreenCols(), platform::ScreenRows());
    } else {
      platform::Window(window_.x1, window_.y1, window_.x2, window_.y2);
    }
  }
  if (Has(kScreen)) RestoreScreen(cells_);
  if (Has(kRowColMode)) base::Shared().RowColMode = row_col_mode_;
  if (Has(kColours)) SetColors(colours_);
  if (Has(kTextAttr)) platform::SetTextAttr(text_attr_);
  // Positions are from 0, so only the upper bounds are tested: a saved column 100 after the screen
  // shrank to 80 columns leaves the cursor where it is.
  if (Has(kCursorAt) && cursor_col_ < platform::ScreenCols() && cursor_row_ < platform::ScreenRows())
    platform::SetCursorPos(cursor_col_, cursor_row_);
  if (Has(kCursorShape)) {
    // SetCursor also sets the visible flag, and CursorOff hides the cursor and clears that flag.
    if (cursor_shown_) {
      SetCursor(cursor_shape_);
    } else {
      CursorOff();
    }
  }
}

}  // namespace korvelt::screen
