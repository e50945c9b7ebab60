// The console state an operation that takes over the screen changes and
// must give back: the parts it names are taken when the guard is made and
// put back when it goes, on every way out of the scope.
#ifndef KORVELT_SCREEN_CONSOLE_GUARD_H_
#define KORVELT_SCREEN_CONSOLE_GUARD_H_

#include <cstdint>

#include "platform/console.h"
#include "screen/colours.h"
#include "screen/window_stack.h"

namespace korvelt::screen {

class ConsoleGuard {
 public:
  // The parts, put back in this order (none moves another).
  enum Part : unsigned {
    // The console window. One over the whole screen covers the whole
    // screen again, whatever size the screen has taken meanwhile.
    kWindow = 1u << 0,
    kScreen = 1u << 1,      // every cell, characters and attributes
    kRowColMode = 1u << 2,  // the coordinate mode of Say and friends
    kColours = 1u << 3,     // SAY and GET colours; the text attribute becomes SAY
    kTextAttr = 1u << 4,    // the console's text attribute, after the colours
    // The cursor's place, when that place is still on the screen (it is
    // left where it is otherwise).
    kCursorAt = 1u << 5,
    kCursorShape = 1u << 6,  // the shape and whether the cursor shows
  };

  explicit ConsoleGuard(unsigned parts);
  ~ConsoleGuard();
  ConsoleGuard(const ConsoleGuard&) = delete;
  ConsoleGuard& operator=(const ConsoleGuard&) = delete;

 private:
  bool Has(Part part) const { return (parts_ & part) != 0; }

  unsigned parts_;
  platform::WindowRect window_{};
  bool whole_screen_ = false;
  ScreenImage cells_;
  bool row_col_mode_ = false;
  ColorParts colours_{};
  uint8_t text_attr_ = 0;
  int cursor_col_ = 0, cursor_row_ = 0;
  uint16_t cursor_shape_ = 0;
  bool cursor_shown_ = true;
};

}  // namespace korvelt::screen

#endif  // KORVELT_SCREEN_CONSOLE_GUARD_H_
