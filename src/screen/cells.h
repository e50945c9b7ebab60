// Screen primitives: characters and attributes written straight into video
// memory, addressed by cell index (0-based, row-major) or by absolute
// 1-based (row, column). A run that passes the screen's last column
// continues on the next row; cells past the end of the screen (or before
// its start) are skipped, never written. Say, the form fields, the boxes
// of the window stack, the pick list and BROWSE write their text through
// these; cells saved earlier go back by copy (the window stack, the field
// message line) and areas scroll through the console (ScrollRect).
#ifndef KORVELT_SCREEN_CELLS_H_
#define KORVELT_SCREEN_CELLS_H_

#include <cstdint>
#include <string_view>

#include "platform/code_page.h"
#include "platform/video.h"

namespace korvelt::screen {

// Cell index (0-based, row-major) of absolute row and column, both from 1.
// May lie outside the screen's cells; the writers below skip such cells.
inline int CellIndex(int row, int col) { return (row - 1) * platform::ScreenCols() + (col - 1); }

// Writes the characters of text with attr into consecutive cells from
// cell index `at`.
void WriteCellsAt(int at, std::string_view text, uint8_t attr);
// As above, from (row, column).
void WriteText(std::string_view text, int row, int col, uint8_t attr);
// As WriteCellsAt, text whose bytes stand for the characters of `chars`
// (a code page's table, or a UTF-8 field's while it is edited); bytes
// below 0x80 are written as they are. nullptr: code page 437 bytes.
void WriteCellsAt(int at, std::string_view text, uint8_t attr, const platform::CharTable* chars);
// Characters, one a cell (platform::CellOf).
void WriteCharsAt(int at, std::u32string_view chars, uint8_t attr);
// Sets the attribute of count consecutive cells from cell index `at`; the
// characters stay.
void SetAttrsAt(int at, int count, uint8_t attr);
void SetAttrs(int count, int row, int col, uint8_t attr);

// Absolute cell index of a window-relative position (column x, row y, both
// from 1, relative to the console window's top-left corner).
int WindowCellIndex(int x, int y);

// Puts the hardware cursor on cell index `at`, clamped to the screen.
void PlaceCursorAt(int at);

}  // namespace korvelt::screen

#endif  // KORVELT_SCREEN_CELLS_H_
