/*
 * Maps position pairs, (column, row) from 1 or, in RowColMode, (row, column) from 0, onto window
 * cells through FromRowCol, then writes text, blanks or attributes there; the SAY and GET colours
 * live in the shared state, packed as fore + 16 x back.
 */
#include "screen/say.h"

#include <string>

#include "base/base.h"
#include "platform/console.h"
#include "screen/cells.h"

namespace korvelt::screen {

void FromRowCol(int a, int b, int* x, int* y) {
  if (base::Shared().RowColMode) {
    *x = b + 1;
    *y = a + 1;
  } else {
    *x = a;
    *y = b;
  }
}

void Say(int a, int b, std::string_view text) {
  int x, y;
  FromRowCol(a, b, &x, &y);
  // Only a plain-mode row of 0 reaches this; in RowColMode a = 0 already yields y = 1.
  if (y == 0) y = 1;
  WriteCellsAt(WindowCellIndex(x, y), text, base::Shared().SayColor);
  platform::GotoXY(x + static_cast<int>(text.size()) + 1, y);
}

void ClearEol(int a, int b) {
  int x, y;
  FromRowCol(a, b, &x, &y);
  // x = 75 blanks 6 cells, 75..80; an x above 80 blanks nothing, but the cursor still moves.
  int count = kRightMargin - x + 1;
  if (count > 80) count = 80;
  if (count > 0)
    WriteCellsAt(WindowCellIndex(x, y), std::string(static_cast<size_t>(count), ' '), base::Shared().SayColor);
  platform::GotoXY(x, y);
}

void ColorArea(int a, int b, int count, uint8_t fore, uint8_t back) {
  int x, y;
  FromRowCol(a, b, &x, &y);
  SetAttrsAt(WindowCellIndex(x, y), count, static_cast<uint8_t>(fore + 16 * back));
}

void SetColors(uint8_t say_fore, uint8_t say_back, uint8_t get_fore, uint8_t get_back) {
  base::SharedState& s = base::Shared();
  s.SayColor = static_cast<uint8_t>(say_fore + 16 * say_back);
  s.GetColor = static_cast<uint8_t>(get_fore + 16 * get_back);
  platform::SetTextAttr(s.SayColor);
}

void SetColors(const ColorParts& c) { SetColors(c.say_fore, c.say_back, c.get_fore, c.get_back); }

ColorParts GetColors() {
  const base::SharedState& s = base::Shared();
  return ColorParts{static_cast<uint8_t>(s.SayColor & 15), static_cast<uint8_t>(s.SayColor >> 4),
                    static_cast<uint8_t>(s.GetColor & 15), static_cast<uint8_t>(s.GetColor >> 4)};
}

}  // namespace korvelt::screen
