// Writing at window-relative positions in the form colours, straight into
// video memory, and the two form colours themselves (kept in the shared
// state so that boxes, pick lists, forms and the table view agree).
//
// Positions: (x, y) = (column, row) from 1, relative to the console
// window's top-left corner; while the shared RowColMode is on, every such
// pair is given as (row, column) from 0 instead.
#ifndef KORVELT_SCREEN_SAY_H_
#define KORVELT_SCREEN_SAY_H_

#include <cstdint>
#include <string_view>

#include "screen/colours.h"

namespace korvelt::screen {

// Turns a position argument pair into (column, row) from 1: unchanged
// normally, swapped and each raised by 1 in RowColMode.
void FromRowCol(int a, int b, int* x, int* y);

// The last column ClearEol blanks.
inline constexpr int kRightMargin = 80;

// Writes text at (x, y) in the SAY colour (a row of 0 counts as row 1),
// then moves the console cursor to (x + length + 1, y).
void Say(int x, int y, std::string_view text);
// Blanks (right margin - x + 1) cells, at most 80, from (x, y) in the SAY
// colour; the cursor goes to (x, y).
void ClearEol(int x, int y);
// Sets the attribute of count cells from (x, y) to fore + 16 x back.
void ColorArea(int x, int y, int count, uint8_t fore, uint8_t back);

// SAY colour := say_fore + 16 x say_back, GET colour := get_fore +
// 16 x get_back; the console's text colour becomes the SAY colour.
void SetColors(uint8_t say_fore, uint8_t say_back, uint8_t get_fore, uint8_t get_back);
// The same with the parts GetColors gave or the palette names (colours.h).
void SetColors(const ColorParts& colours);
ColorParts GetColors();

}  // namespace korvelt::screen

#endif  // KORVELT_SCREEN_SAY_H_
