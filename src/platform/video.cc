/*
 * Keeps the screen's state in M(): video memory, current and wanted size, window, cursor and its
 * shape. A resize first only records the wanted size, clamped; AdoptScreenSize later applies it
 * through SetScreenSize, which moves the rows the two sizes share within the one block and then
 * fits the window and cursor to the new size. ResetMachine puts everything back to the kScreenCols
 * x kScreenRows start.
 */
#include "platform/video.h"

#include <algorithm>
#include <cstring>

#include "platform/cp437.h"
#include "platform/machine.h"

namespace korvelt::platform {

namespace internal {

void RequestScreenSize(int cols, int rows) {
  Machine& m = M();
  m.wanted_cols = std::clamp(cols, kScreenCols, kMaxScreenCols);
  m.wanted_rows = std::clamp(rows, kScreenRows, kMaxScreenRows);
}

void ResetMachine(Backend* backend, uint8_t video_mode) {
  Machine& m = M();
  // The whole kScreenCells buffer is blanked, not just cols x rows, so any later size starts from
  // blank cells.
  std::fill_n(m.video, kScreenCells, Cell{' ', 7});
  m.cols = m.wanted_cols = kScreenCols;
  m.rows = m.wanted_rows = kScreenRows;
  m.wake_on_resize = false;
  m.cursor_col = 0;
  m.cursor_row = 0;
  m.video_mode = video_mode;
  // Mode 7, which Start passes when the terminal has no colours, gets the monochrome cursor shape.
  m.cursor_shape = video_mode == 7 ? cursor_shape::kMonoOverwrite : cursor_shape::kOverwrite;
  m.window = WindowRect{1, 1, kScreenCols, kScreenRows};
  m.text_attr = 7;
  m.bells = 0;
  m.tones = 0;
  m.key_waits = 0;
  m.keys.clear();
  m.pastes = 0;
  m.paste_open = false;
  m.pastes_dropped = 0;
  m.scan_next = false;
  m.typed = 0;
  m.backend = backend;
}

}  // namespace internal

using internal::M;

int ScreenCols() { return M().cols; }
int ScreenRows() { return M().rows; }
int ScreenCells() {
  const internal::Machine& m = M();
  return m.cols * m.rows;
}

Cell* VideoMemory() { return M().video; }

ScreenCellsView Screen() {
  internal::Machine& m = M();
  return ScreenCellsView{m.video, m.cols, m.rows};
}

void SetScreenSize(int cols, int rows) {
  internal::Machine& m = M();
  cols = std::clamp(cols, kScreenCols, kMaxScreenCols);
  rows = std::clamp(rows, kScreenRows, kMaxScreenRows);
  m.wanted_cols = cols;
  m.wanted_rows = rows;
  // The wanted size is stored first, so an equal size still clears a pending request.
  if (cols == m.cols && rows == m.rows) return;
  // The rows both sizes share move to their new places in the one block:
  // from the bottom up when rows grow longer, else from the top down, so
  // that no row is overwritten before it has moved.
  Cell* v = m.video;
  const Cell blank{' ', 7};
  const int keep_cols = std::min(cols, m.cols), keep_rows = std::min(rows, m.rows);
  auto move_row = [&](int y) {
    std::memmove(v + y * cols, v + y * m.cols, static_cast<size_t>(keep_cols) * sizeof(Cell));
    std::fill_n(v + y * cols + keep_cols, cols - keep_cols, blank);
  };
  // From 80 to 100 columns, row 1 moves from offset 80 to 100 and covers cells 100 to 199, where
  // row 2 still stands from 160; going bottom up moves row 2 before that happens.
  if (cols > m.cols) {
    for (int y = keep_rows - 1; y >= 0; --y) move_row(y);
  } else {
    for (int y = 0; y < keep_rows; ++y) move_row(y);
  }
  std::fill_n(v + keep_rows * cols, (rows - keep_rows) * cols, blank);
  const WindowRect w = m.window;
  const bool whole = w.x1 == 1 && w.y1 == 1 && w.x2 == m.cols && w.y2 == m.rows;
  m.cols = cols;
  m.rows = rows;
  // A window that covered the whole old screen, or that starts beyond the new one, becomes the
  // whole new screen; any other is clipped at the new edges.
  if (whole || w.x1 > cols || w.y1 > rows) {
    m.window = WindowRect{1, 1, cols, rows};
  } else {
    m.window.x2 = std::min(w.x2, cols);
    m.window.y2 = std::min(w.y2, rows);
  }
  // Clamps the cursor into the new size.
  SetCursorPos(m.cursor_col, m.cursor_row);
}

bool ScreenResizePending() {
  const internal::Machine& m = M();
  return m.wanted_cols != m.cols || m.wanted_rows != m.rows;
}

bool AdoptScreenSize() {
  if (!ScreenResizePending()) return false;
  SetScreenSize(M().wanted_cols, M().wanted_rows);
  return true;
}

Cell CellOf(char32_t c, uint8_t attr) {
  if (c < 0x80) return Cell{static_cast<uint8_t>(c), attr};
  if (const int b = UnicodeToCp437(c); b >= 0) return Cell{static_cast<uint8_t>(b), attr};
  // Characters from 0xA0 up in the 16-bit range, surrogates left out, travel in glyph; C1 controls
  // and characters above 0xFFFF become U+FFFD.
  const bool one_cell = c >= 0xA0 && c <= 0xFFFF && !(c >= 0xD800 && c <= 0xDFFF);
  return Cell{'?', attr, static_cast<char16_t>(one_cell ? c : 0xFFFD)};
}

uint8_t VideoMode() { return M().video_mode; }

void SetCursorPos(int col0, int row0) {
  internal::Machine& m = M();
  m.cursor_col = std::clamp(col0, 0, m.cols - 1);
  m.cursor_row = std::clamp(row0, 0, m.rows - 1);
}

int CursorCol() { return M().cursor_col; }
int CursorRow() { return M().cursor_row; }

void SetCursorShape(uint16_t shape) { M().cursor_shape = shape; }
uint16_t CursorShape() { return M().cursor_shape; }

bool CursorVisible() {
  const uint16_t s = M().cursor_shape;
  // Start line in bits 8 to 12, end line in bits 0 to 4; bit 13 set, or a start below the end,
  // hides the cursor.
  const int start = (s >> 8) & 0x1F;
  const int end = s & 0x1F;
  return (s & 0x2000) == 0 && start <= end;
}

bool CursorIsBlock() {
  const uint16_t s = M().cursor_shape;
  const int start = (s >> 8) & 0x1F;
  const int end = s & 0x1F;
  return end - start + 1 >= 3;
}

}  // namespace korvelt::platform
