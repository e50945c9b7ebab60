// Video memory of the PC text screen: cells of (code page 437 character,
// attribute, and a character beyond code page 437), 80 x 25 as on the PC,
// plus the hardware cursor (position and BIOS-style shape). Everything the
// rest of the system draws lands here; a back end (terminal or headless)
// shows it to the operator at the next key wait, in the top left corner of
// a larger terminal.
//
// The screen stays 80 x 25 unless a program asks for more: one that follows
// its terminal (TerminalOptions::follow_size) has the terminal's size, at
// least 80 x 25, taken when it calls AdoptScreenSize between its commands.
#ifndef KORVELT_PLATFORM_VIDEO_H_
#define KORVELT_PLATFORM_VIDEO_H_

#include <cstdint>

namespace korvelt::platform {

// The PC's screen: the size at the start, and the least there is.
inline constexpr int kScreenCols = 80;
inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCells = kScreenCols * kScreenRows;
// The most: what a window coordinate names (a byte; 255 stands for the
// console window).
inline constexpr int kMaxScreenCols = 254;
inline constexpr int kMaxScreenRows = 254;

// One screen cell: character byte and attribute byte (foreground + 16 x
// background, PC colour order) as the PC adapter stores them, and a
// character code page 437 does not have (text of a file in another code
// page), shown in place of the byte when it is not 0. Every writer of a
// cell writes all three: Cell{byte, attr} has no such character.
struct Cell {
  uint8_t ch;
  uint8_t attr;
  char16_t glyph = 0;  // 0, or a printable Unicode character beyond code page 437
};
static_assert(sizeof(Cell) == 4, "a cell is the PC's two bytes and a character");

// The cell showing character c: its code page 437 byte where it has one,
// else '?' carrying c (U+FFFD for a character that cannot stand in one
// cell: a control, an escape of a byte, one beyond the 16-bit range).
Cell CellOf(char32_t c, uint8_t attr);

// The screen's size now, in cells.
int ScreenCols();
int ScreenRows();
int ScreenCells();

// ScreenCells() cells, row-major (ScreenCols() to a row), row 0 at the
// top. Valid until the size changes.
Cell* VideoMemory();

// The cells and the size in one look, for code that addresses many cells.
struct ScreenCellsView {
  Cell* cells;
  int cols, rows;
};
ScreenCellsView Screen();

// Cell at column col0 (0..ScreenCols() - 1) and row row0 (0..ScreenRows() -
// 1). REQUIRES: in range.
inline Cell& VideoCell(int col0, int row0) { return VideoMemory()[row0 * ScreenCols() + col0]; }

// Gives the screen cols x rows cells (held to 80..254 x 25..254). The cells
// of the top left part both sizes share stay, the others are blanks in
// attribute 7; a console window over the whole screen covers the new one,
// another is held inside it; the cursor stays on the screen. Whatever
// draws on the screen lays itself out again.
void SetScreenSize(int cols, int rows);

// A back end that follows its terminal asks for the terminal's size; the
// screen takes it only at AdoptScreenSize, so that what is open on the
// screen when the terminal changes (a dialog, a field being edited)
// finishes at the size it began in.
bool ScreenResizePending();
// Takes the size asked for; true when the size changed.
bool AdoptScreenSize();

// BIOS video mode: 7 on a monochrome display (a terminal without colour),
// 3 otherwise.
uint8_t VideoMode();

// Hardware cursor position, 0-based absolute screen coordinates, held on
// the screen.
// Console output (console.h) moves it; so may anyone else.
void SetCursorPos(int col0, int row0);
int CursorCol();
int CursorRow();

// BIOS cursor shape: high byte = start scan line, low byte = end scan line;
// bit 13 (0x2000) set hides the cursor. Back ends show a visible shape of
// three or more scan lines as a block (insert) and a thinner one as an
// underline (overwrite). The shapes the system uses, the only ones in the
// tree:
namespace cursor_shape {
inline constexpr uint16_t kHidden = 0x2020;
inline constexpr uint16_t kOverwrite = 0x0607;      // colour: lines 6-7, the start shape
inline constexpr uint16_t kInsert = 0x0407;         // colour: lines 4-7
inline constexpr uint16_t kMonoOverwrite = 0x0C0D;  // monochrome: lines 12-13, the start shape
inline constexpr uint16_t kMonoInsert = 0x070D;     // monochrome: lines 7-13
}  // namespace cursor_shape
void SetCursorShape(uint16_t shape);
uint16_t CursorShape();
bool CursorVisible();
bool CursorIsBlock();

}  // namespace korvelt::platform

#endif  // KORVELT_PLATFORM_VIDEO_H_
