/*
 * Implements the CRT-style console on the shared machine state: window, attribute and a 0-based
 * cursor live in M(), and output goes straight into the VideoMemory cells. Public calls convert
 * 1-based window-relative or absolute coordinates to that cursor, and every clear, scroll and line
 * insertion goes through Scroll on an absolute 1-based rectangle.
 */
#include "platform/console.h"

#include <algorithm>
#include <cstring>

#include "platform/machine.h"

namespace korvelt::platform {

using internal::M;

namespace {

// Absolute 1-based rectangle moved by `lines` (up when positive, down when
// negative); the uncovered rows become blanks in attr.
void Scroll(int x1, int y1, int x2, int y2, int lines, uint8_t attr) {
  Cell* v = VideoMemory();
  const int stride = ScreenCols();
  const int width = x2 - x1 + 1;
  const int height = y2 - y1 + 1;
  if (width <= 0 || height <= 0) return;
  const Cell blank{' ', attr};
  if (lines == 0 || lines >= height || -lines >= height) {
    for (int y = y1; y <= y2; ++y) std::fill_n(v + (y - 1) * stride + (x1 - 1), width, blank);
    return;
  }
  if (lines > 0) {
    for (int y = y1; y <= y2 - lines; ++y)
      std::memmove(v + (y - 1) * stride + (x1 - 1), v + (y - 1 + lines) * stride + (x1 - 1), width * sizeof(Cell));
    for (int y = y2 - lines + 1; y <= y2; ++y) std::fill_n(v + (y - 1) * stride + (x1 - 1), width, blank);
  } else {
    const int down = -lines;
    for (int y = y2; y >= y1 + down; --y)
      std::memmove(v + (y - 1) * stride + (x1 - 1), v + (y - 1 - down) * stride + (x1 - 1), width * sizeof(Cell));
    for (int y = y1; y < y1 + down; ++y) std::fill_n(v + (y - 1) * stride + (x1 - 1), width, blank);
  }
}

// Moves the cursor to the next line of the window, scrolling at the bottom.
void LineFeed() {
  internal::Machine& m = M();
  // cursor_row is 0-based and y2 1-based, so this tests that the cursor is above the window's last
  // row; on that row the window scrolls up one line instead.
  if (m.cursor_row + 1 < m.window.y2) {
    ++m.cursor_row;
  } else {
    m.cursor_row = m.window.y2 - 1;
    Scroll(m.window.x1, m.window.y1, m.window.x2, m.window.y2, 1, m.text_attr);
  }
}

// Keeps the cursor inside the window (a caller may have moved it outside).
void ClampCursorToWindow() {
  internal::Machine& m = M();
  m.cursor_col = std::clamp(m.cursor_col, m.window.x1 - 1, m.window.x2 - 1);
  m.cursor_row = std::clamp(m.cursor_row, m.window.y1 - 1, m.window.y2 - 1);
}

}  // namespace

void Window(int x1, int y1, int x2, int y2) {
  if (x1 < 1 || y1 < 1 || x2 > ScreenCols() || y2 > ScreenRows() || x1 > x2 || y1 > y2) return;
  M().window = WindowRect{x1, y1, x2, y2};
  GotoXY(1, 1);
}

WindowRect CurrentWindow() { return M().window; }

void SetTextAttr(uint8_t attr) { M().text_attr = attr; }
uint8_t TextAttr() { return M().text_attr; }

void ClrScr() {
  const WindowRect w = M().window;
  Scroll(w.x1, w.y1, w.x2, w.y2, 0, M().text_attr);
  GotoXY(1, 1);
}

void ClrEol() {
  internal::Machine& m = M();
  Cell* row = VideoMemory() + m.cursor_row * ScreenCols();
  for (int x = m.cursor_col; x < m.window.x2; ++x) row[x] = Cell{' ', m.text_attr};
}

void GotoXY(int x, int y) {
  const WindowRect w = M().window;
  // Checked against the window's width and height: in window (10, 5)-(19, 8), GotoXY(2, 3) stores
  // column 10, row 6.
  if (x < 1 || y < 1 || x > w.x2 - w.x1 + 1 || y > w.y2 - w.y1 + 1) return;
  M().cursor_col = w.x1 - 1 + x - 1;
  M().cursor_row = w.y1 - 1 + y - 1;
}

int WhereX() { return M().cursor_col - (M().window.x1 - 1) + 1; }
int WhereY() { return M().cursor_row - (M().window.y1 - 1) + 1; }

void InsLine() {
  const internal::Machine& m = M();
  Scroll(m.window.x1, m.cursor_row + 1, m.window.x2, m.window.y2, -1, m.text_attr);
}

void DelLine() {
  const internal::Machine& m = M();
  Scroll(m.window.x1, m.cursor_row + 1, m.window.x2, m.window.y2, 1, m.text_attr);
}

void Write(std::string_view text) {
  internal::Machine& m = M();
  ClampCursorToWindow();
  for (char c : text) {
    const auto ch = static_cast<uint8_t>(c);
    // Bells are only counted, backspace stops at the left edge, line feed keeps the column and
    // carriage return the row, so WriteLn's "\r\n" starts a new line.
    switch (ch) {
      case 7: ++m.bells; break;
      case 8:
        if (m.cursor_col > m.window.x1 - 1) --m.cursor_col;
        break;
      case 10: LineFeed(); break;
      case 13: m.cursor_col = m.window.x1 - 1; break;
      default:
        VideoCell(m.cursor_col, m.cursor_row) = Cell{ch, m.text_attr};
        // The wrap happens right after the last column is written, so a character in the window's
        // bottom-right cell scrolls it at once.
        if (++m.cursor_col >= m.window.x2) {
          m.cursor_col = m.window.x1 - 1;
          LineFeed();
        }
    }
  }
}

void WriteLn(std::string_view text) {
  Write(text);
  Write("\r\n");
}

void ScrollRect(int x1, int y1, int x2, int y2, int lines, uint8_t attr) {
  x1 = std::max(x1, 1);
  y1 = std::max(y1, 1);
  x2 = std::min(x2, ScreenCols());
  y2 = std::min(y2, ScreenRows());
  Scroll(x1, y1, x2, y2, lines, attr);
}

unsigned long BellCount() { return M().bells; }

}  // namespace korvelt::platform
