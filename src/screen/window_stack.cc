#include "screen/window_stack.h"

#include <algorithm>
#include <string>

#include "base/base.h"
#include "base/error.h"
#include "platform/console.h"
#include "platform/memory.h"
#include "screen/cells.h"
#include "screen/colours.h"
#include "screen/message.h"
#include "screen/say.h"

namespace korvelt::screen {

using platform::Cell;
using platform::ScreenCols;
using platform::ScreenRows;

namespace {

struct WindowNode;
struct DeleteNode {
  void operator()(WindowNode* node) const;
};
using OwnedNode = std::unique_ptr<WindowNode, DeleteNode>;

struct WindowNode {
  uint8_t x1, y1, x2, y2;
  OwnedCells cells;  // row by row, left to right; none when nothing is held
  OwnedNode next;    // the node pushed before; none at the bottom
};

void DeleteNode::operator()(WindowNode* node) const { platform::Delete(node); }

struct WindowStackState {
  OwnedNode top;

  // Drops every window, one node at a time however deep the stack is (a
  // node's destructor would recurse through the rest).
  void Drop() {
    OwnedNode node = std::move(top);
    while (node) node = std::move(node->next);
  }
  ~WindowStackState() { Drop(); }
};

WindowStackState& State() {
  static WindowStackState state;
  return state;
}

bool OnScreen(int x1, int y1, int x2, int y2) { return x1 >= 1 && y1 >= 1 && x2 <= ScreenCols() && y2 <= ScreenRows(); }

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

// The rectangle's cells as they are on the screen now, in memory of their
// own; none when memory is short (or the rectangle is inverted).
OwnedCells SaveRect(int x1, int y1, int x2, int y2) {
  if (x2 < x1 || y2 < y1) return nullptr;
  const size_t count = static_cast<size_t>(x2 - x1 + 1) * static_cast<size_t>(y2 - y1 + 1);
  OwnedCells cells(static_cast<Cell*>(platform::TryAllocate(count * sizeof(Cell))));
  if (!cells) return nullptr;
  if (!OnScreen(x1, y1, x2, y2)) std::fill_n(cells.get(), count, Cell{' ', Attribute(kLightGrey, kBlack)});
  CopyRect(x1, y1, x2, y2, cells.get(), false);
  return cells;
}

}  // namespace

void ReleaseCells::operator()(Cell* cells) const { platform::Release(cells); }

void StartWindowStack() {
  // Windows left by an earlier run are dropped, not restored.
  State().Drop();
}

void PushWindow(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) {
  OwnedNode node(platform::TryNew<WindowNode>());
  if (!node) {
    ErrorMessage(base::kErrMemory, "Insufficient Memory (PushWindow)");
    return;
  }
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
  node->cells = SaveRect(x1, y1, x2, y2);
  if (!node->cells) return;  // nothing is pushed, and nothing said
  node->next = std::move(State().top);
  State().top = std::move(node);
}

void PopWindow() {
  OwnedNode node = std::move(State().top);
  if (!node) {
    ErrorMessage(base::kErrPointer, "Empty Window Stack (PopWindow)");
    return;
  }
  CopyRect(node->x1, node->y1, node->x2, node->y2, node->cells.get(), true);
  State().top = std::move(node->next);
}

size_t WindowDepth() {
  size_t n = 0;
  for (const WindowNode* node = State().top.get(); node; node = node->next.get()) ++n;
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

bool SavedRect::Save(int x1, int y1, int x2, int y2) {
  cells_ = SaveRect(x1, y1, x2, y2);
  if (!cells_) return false;
  x1_ = x1;
  y1_ = y1;
  x2_ = x2;
  y2_ = y2;
  return true;
}

void SavedRect::Restore() {
  if (!cells_) return;
  CopyRect(x1_, y1_, x2_, y2_, cells_.get(), true);
  cells_.reset();
}

}  // namespace korvelt::screen
