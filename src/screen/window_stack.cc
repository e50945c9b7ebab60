#include "screen/window_stack.h"

#include <algorithm>
#include <string>

#include "base/base.h"
#include "base/error.h"
#include "platform/console.h"
#include "platform/memory.h"
#include "screen/cells.h"
#include "screen/message.h"
#include "screen/say.h"

namespace korvelt::screen {

using platform::Cell;
using platform::ScreenCols;
using platform::ScreenRows;

namespace {

struct WindowNode {
  uint8_t x1, y1, x2, y2;
  Cell* cells;   // row by row, left to right; null when nothing is held
  size_t size;   // bytes of cells; 0 when nothing is held
  WindowNode* next;
};

struct WindowStackState {
  WindowNode* top = nullptr;
};

WindowStackState& State() {
  static WindowStackState state;
  return state;
}

bool OnScreen(int x1, int y1, int x2, int y2) {
  return x1 >= 1 && y1 >= 1 && x2 <= ScreenCols() && y2 <= ScreenRows();
}

// Moves the cells of the rectangle between the screen and buf (row by row,
// left to right), a row at a time, or at once for whole rows. Cells off
// the screen are skipped.
void CopyRect(int x1, int y1, int x2, int y2, Cell* buf, bool to_screen) {
  const int width = x2 - x1 + 1;
  const int cols = ScreenCols(), rows = ScreenRows();
  const int from_x = std::max(x1, 1);
  const int to_x = std::min(x2, cols);
  if (from_x > to_x) return;
  Cell* video = platform::VideoMemory();
  if (x1 == 1 && x2 == cols) {  // whole rows lie side by side: one copy
    const int top = std::max(y1, 1), bottom = std::min(y2, rows);
    if (top > bottom) return;
    Cell* saved = buf + (top - y1) * width;
    Cell* cells = video + (top - 1) * cols;
    const int count = (bottom - top + 1) * cols;
    if (to_screen) {
      std::copy_n(saved, count, cells);
    } else {
      std::copy_n(cells, count, saved);
    }
    return;
  }
  for (int y = std::max(y1, 1); y <= std::min(y2, rows); ++y) {
    Cell* saved = buf + (y - y1) * width + (from_x - x1);
    Cell* cells = video + (y - 1) * cols + (from_x - 1);
    if (to_screen) {
      std::copy_n(saved, to_x - from_x + 1, cells);
    } else {
      std::copy_n(cells, to_x - from_x + 1, saved);
    }
  }
}

Cell* AllocateRect(int x1, int y1, int x2, int y2, size_t* bytes) {
  *bytes = 0;
  if (x2 < x1 || y2 < y1) return nullptr;
  const size_t cells = static_cast<size_t>(x2 - x1 + 1) * static_cast<size_t>(y2 - y1 + 1);
  auto* buf = static_cast<Cell*>(platform::TryAllocate(cells * sizeof(Cell)));
  if (!buf) return nullptr;
  if (!OnScreen(x1, y1, x2, y2)) std::fill_n(buf, cells, Cell{' ', 7});
  *bytes = cells * sizeof(Cell);
  return buf;
}

}  // namespace

void StartWindowStack() {
  // Windows left by an earlier run are dropped, not restored.
  WindowNode* node = State().top;
  while (node) {
    WindowNode* next = node->next;
    platform::Release(node->cells);
    platform::Delete(node);
    node = next;
  }
  State() = WindowStackState{};
}

void PushWindow(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) {
  auto* node = platform::TryNew<WindowNode>();
  if (!node) {
    ErrorMessage(base::kErrMemory, "Insufficient Memory (PushWindow)");
    return;
  }
  node->next = State().top;
  if (x1 == 255 || y1 == 255 || x2 == 255 || y2 == 255) {
    const platform::WindowRect w = platform::CurrentWindow();
    x1 = static_cast<uint8_t>(w.x1);
    y1 = static_cast<uint8_t>(w.y1);
    x2 = static_cast<uint8_t>(w.x2);
    y2 = static_cast<uint8_t>(w.y2);
  }
  node->x1 = x1;
  node->y1 = y1;
  node->x2 = x2;
  node->y2 = y2;
  node->cells = AllocateRect(x1, y1, x2, y2, &node->size);
  if (!node->cells) {
    platform::Delete(node);
    return;
  }
  CopyRect(x1, y1, x2, y2, node->cells, false);
  State().top = node;
}

void PopWindow() {
  WindowNode* node = State().top;
  if (!node) {
    ErrorMessage(base::kErrPointer, "Empty Window Stack (PopWindow)");
    return;
  }
  if (node->cells && node->size != 0) {
    CopyRect(node->x1, node->y1, node->x2, node->y2, node->cells, true);
    platform::Release(node->cells);
    node->cells = nullptr;
    node->size = 0;
  }
  State().top = node->next;
  platform::Delete(node);
}

size_t WindowDepth() {
  size_t n = 0;
  for (const WindowNode* node = State().top; node; node = node->next) ++n;
  return n;
}

void SaveScreen(ScreenImage& buffer) {
  buffer.cols = ScreenCols();
  buffer.rows = ScreenRows();
  buffer.cells.assign(platform::VideoMemory(), platform::VideoMemory() + platform::ScreenCells());
}

void RestoreScreen(const ScreenImage& buffer) {
  const int cols = ScreenCols();
  if (buffer.cols == cols && buffer.rows == ScreenRows()) {
    std::copy(buffer.cells.begin(), buffer.cells.end(), platform::VideoMemory());
    return;
  }
  const int width = std::min(buffer.cols, cols);
  for (int y = 0; y < std::min(buffer.rows, ScreenRows()); ++y)
    std::copy_n(buffer.cells.begin() + y * buffer.cols, width, platform::VideoMemory() + y * cols);
}

void DrawBox(int a1, int b1, int a2, int b2, uint8_t frame, std::string_view title) {
  int x1, y1, x2, y2;
  FromRowCol(a1, b1, &x1, &y1);
  FromRowCol(a2, b2, &x2, &y2);
  const uint8_t say = base::Shared().SayColor;
  const int cursor_col = platform::CursorCol();
  const int cursor_row = platform::CursorRow();

  // Clear through a console window over the box, counted from the current
  // window's origin; the part off the screen is left out.
  const int cols = ScreenCols(), rows = ScreenRows();
  const platform::WindowRect outer = platform::CurrentWindow();
  const int cx1 = std::max(outer.x1 - 1 + x1, 1);
  const int cy1 = std::max(outer.y1 - 1 + y1, 1);
  const int cx2 = std::min(outer.x1 - 1 + x2, cols);
  const int cy2 = std::min(outer.y1 - 1 + y2, rows);
  platform::SetTextAttr(say);
  if (cx1 <= cx2 && cy1 <= cy2) {
    platform::Window(cx1, cy1, cx2, cy2);
    platform::ClrScr();
    platform::Window(outer.x1, outer.y1, outer.x2, outer.y2);
  }

  static constexpr char kFrames[2][6] = {
      {'\xDA', '\xC4', '\xBF', '\xB3', '\xC0', '\xD9'},
      {'\xC9', '\xCD', '\xBB', '\xBA', '\xC8', '\xBC'},
  };
  if ((frame == 1 || frame == 2) && x2 >= x1) {
    const char* f = kFrames[frame - 1];
    const std::string line(static_cast<size_t>(x2 - x1 + 1), f[1]);
    // Each piece stays on its own row: nothing wraps past the last column.
    auto put = [&](std::string_view s, int row, int col) {
      if (row < 1 || row > rows) return;
      for (size_t i = 0; i < s.size(); ++i) {
        const int c = col + static_cast<int>(i);
        if (c >= 1 && c <= cols) WriteText(s.substr(i, 1), row, c, say);
      }
    };
    put(line, y1, x1);
    put(line, y2, x1);
    for (int y = y1; y <= y2; ++y) {
      put(std::string_view(&f[3], 1), y, x1);
      put(std::string_view(&f[3], 1), y, x2);
    }
    put(std::string_view(&f[0], 1), y1, x1);
    put(std::string_view(&f[2], 1), y1, x2);
    put(std::string_view(&f[4], 1), y2, x1);
    put(std::string_view(&f[5], 1), y2, x2);
  }
  if (!title.empty()) {
    const int room = std::max(x2 - x1, 0);
    if (static_cast<int>(title.size()) > room) title = title.substr(0, static_cast<size_t>(room));
    const int col = x1 + 1 + (x2 - x1 - static_cast<int>(title.size())) / 2;
    if (y1 >= 1 && y1 <= rows) WriteText(title, y1, col, say);
  }
  platform::SetCursorPos(cursor_col, cursor_row);
}

SavedRect::~SavedRect() { platform::Release(cells_); }

bool SavedRect::Save(int x1, int y1, int x2, int y2) {
  platform::Release(cells_);
  size_t bytes = 0;
  cells_ = AllocateRect(x1, y1, x2, y2, &bytes);
  if (!cells_) return false;
  x1_ = x1;
  y1_ = y1;
  x2_ = x2;
  y2_ = y2;
  CopyRect(x1, y1, x2, y2, cells_, false);
  return true;
}

void SavedRect::Restore() {
  if (!cells_) return;
  CopyRect(x1_, y1_, x2_, y2_, cells_, true);
  platform::Release(cells_);
  cells_ = nullptr;
}

}  // namespace korvelt::screen
