#include "screen/cells.h"

#include <algorithm>

#include "platform/console.h"
#include "platform/video.h"

namespace korvelt::screen {

namespace {

// The part of a run of n cells from cell index `at` that lies on the
// screen: its first cell there, how many of the run come before it, and
// how many lie on the screen (none: 0). Clipped once, the loops that copy
// have no test in them.
struct Run {
  platform::Cell* cells;
  size_t skip, count;
};

Run OnScreen(int at, size_t n) {
  const platform::ScreenCellsView screen = platform::Screen();
  const long cells = static_cast<long>(screen.cols) * screen.rows;
  const long first = std::max(0L, -static_cast<long>(at));
  const long last = std::min(static_cast<long>(n), cells - at);
  if (last <= first) return Run{screen.cells, 0, 0};
  return Run{screen.cells + (at + first), static_cast<size_t>(first), static_cast<size_t>(last - first)};
}

}  // namespace

void WriteCellsAt(int at, std::string_view text, uint8_t attr) {
  const Run run = OnScreen(at, text.size());
  for (size_t i = 0; i < run.count; ++i) run.cells[i] = platform::Cell{static_cast<uint8_t>(text[run.skip + i]), attr};
}

void WriteCellsAt(int at, std::string_view text, uint8_t attr, const platform::CharTable* chars) {
  if (!chars) return WriteCellsAt(at, text, attr);
  const Run run = OnScreen(at, text.size());
  for (size_t i = 0; i < run.count; ++i) {
    const auto b = static_cast<uint8_t>(text[run.skip + i]);
    run.cells[i] = b < 0x80 ? platform::Cell{b, attr} : platform::CellOf(chars->Char(b), attr);
  }
}

void WriteCharsAt(int at, std::u32string_view chars, uint8_t attr) {
  const Run run = OnScreen(at, chars.size());
  for (size_t i = 0; i < run.count; ++i) run.cells[i] = platform::CellOf(chars[run.skip + i], attr);
}

void WriteText(std::string_view text, int row, int col, uint8_t attr) { WriteCellsAt(CellIndex(row, col), text, attr); }

void SetAttrsAt(int at, int count, uint8_t attr) {
  const Run run = OnScreen(at, static_cast<size_t>(std::max(count, 0)));
  for (size_t i = 0; i < run.count; ++i) run.cells[i].attr = attr;
}

void SetAttrs(int count, int row, int col, uint8_t attr) { SetAttrsAt(CellIndex(row, col), count, attr); }

int WindowCellIndex(int x, int y) {
  const platform::WindowRect w = platform::CurrentWindow();
  return CellIndex(w.y1 - 1 + y, w.x1 - 1 + x);
}

void PlaceCursorAt(int at) {
  const platform::ScreenCellsView screen = platform::Screen();
  at = std::clamp(at, 0, screen.cols * screen.rows - 1);
  platform::SetCursorPos(at % screen.cols, at / screen.cols);
}

}  // namespace korvelt::screen
