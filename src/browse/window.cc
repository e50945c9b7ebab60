/*
 * Keeps one WindowUnit (box, edge flags, colours, code page override) in a function-local static,
 * which StartBrowse resets. SetBrowseWindow clamps a box and stores it only when it can hold a
 * table. OnScreen fits the stored box to the screen's current size on each read, falling back to
 * the whole screen.
 */
#include "browse/window.h"

#include "base/base.h"
#include "browse/index_seam.h"
#include "db/db.h"
#include "index/index.h"
#include "platform/video.h"
#include "screen/colours.h"

namespace korvelt::browse {

namespace {

struct WindowUnit {
  BrowseWindow window;
  // The box's right (bottom) edge is the screen's, whatever its size.
  bool right_edge = true;
  bool bottom_edge = true;
  BrowseColours colours{};
  std::optional<platform::CodePage> code_page;  // none: the file's
};

WindowUnit& Unit() {
  static WindowUnit unit;
  return unit;
}

bool Blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

InnerArea InnerOf(const BrowseWindow& w) {
  // Without a frame, a non-blank title takes the top row. A frame takes one cell on every side.
  if (w.frame == 0) return InnerArea{w.x1, w.y1 + (Blank(w.title) ? 0 : 1), w.x2, w.y2};
  return InnerArea{w.x1 + 1, w.y1 + 1, w.x2 - 1, w.y2 - 1};
}

// Legend, headings, one data row, status and prompt; a cell and the blank
// a column keeps from the right edge.
bool HoldsATable(const BrowseWindow& w) {
  // For example, a framed box from row 1 to row 5 leaves inner rows 2..4. That is three rows, so
  // it is refused.
  if (w.y2 < w.y1 + 4 || w.x1 >= w.x2) return false;
  const InnerArea a = InnerOf(w);
  return a.y2 - a.y1 + 1 >= 5 && a.x2 - a.x1 + 1 >= 2;
}

BrowseWindow OnScreen() {
  const WindowUnit& u = Unit();
  BrowseWindow w = u.window;
  const int cols = platform::ScreenCols(), rows = platform::ScreenRows();
  // An edge-bound box follows the screen. A box wider or taller than a shrunk screen is cut to it.
  if (u.right_edge || w.x2 > cols) w.x2 = cols;
  if (u.bottom_edge || w.y2 > rows) w.y2 = rows;
  // A box cut too small for a table falls back to the whole screen.
  if (!HoldsATable(w)) {
    w.x1 = w.y1 = 1;
    w.x2 = cols;
    w.y2 = rows;
  }
  return w;
}

}  // namespace

void StartBrowse() {
  Unit() = WindowUnit{};
  SetIndexEngine({index::FIND, index::Found, index::Index_On, index::SetIndex});
  namespace palette = screen::palette;
  // Only the deleted-cell colours differ for mode 7; heading and legend are the same.
  if (platform::VideoMode() == 7) {
    Unit().colours = BrowseColours{palette::kBrowseDeletedCellMono, palette::kBrowseDeletedCursorMono,
                                   palette::kBrowseHeading, palette::kBrowseLegend};
  } else {
    Unit().colours = BrowseColours{palette::kBrowseDeletedCell, palette::kBrowseDeletedCursor, palette::kBrowseHeading,
                                   palette::kBrowseLegend};
  }
}

void SetBrowseWindow(int x1, int y1, int x2, int y2, uint8_t frame, std::string_view title) {
  const int cols = platform::ScreenCols(), rows = platform::ScreenRows();
  if (base::Shared().RowColMode) {
    // (row 1, column 1, row 2, column 2) from 0 -> columns and rows from 1.
    const int r1 = x1, c1 = y1, r2 = x2, c2 = y2 > cols - 1 ? cols - 1 : y2;
    x1 = c1 + 1;
    y1 = r1 + 1;
    x2 = c2 + 1;
    y2 = r2 + 1;
  }
  BrowseWindow w;
  w.x1 = x1 < 1 ? 1 : x1;
  w.y1 = y1 < 1 ? 1 : y1;
  w.x2 = x2 > cols ? cols : x2;
  w.y2 = y2 > rows ? rows : y2;
  w.frame = frame;
  w.title = std::string(title.substr(0, 80));
  // A refused box leaves the previous box and its edge flags as they were.
  if (!HoldsATable(w)) return;
  WindowUnit& u = Unit();
  u.right_edge = w.x2 == cols;
  u.bottom_edge = w.y2 == rows;
  u.window = std::move(w);
}

void SetBrowseCodePage(std::optional<platform::CodePage> page) { Unit().code_page = page; }

// With no override, the current workarea's code page is looked up on each call.
platform::CodePage BrowseCodePage() { return Unit().code_page ? *Unit().code_page : db::FileCodePage(); }

BrowseWindow CurrentBrowseWindow() { return OnScreen(); }

InnerArea BrowseInnerArea() { return InnerOf(OnScreen()); }

const BrowseColours& Colours() { return Unit().colours; }

}  // namespace korvelt::browse
