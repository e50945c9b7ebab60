// The browse window: the box the table view is drawn in, kept from one
// BROWSE call to the next, and the table view's own fixed colours, chosen
// once at start-up from the video mode.
#ifndef KORVELT_BROWSE_WINDOW_H_
#define KORVELT_BROWSE_WINDOW_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/code_page.h"

namespace korvelt::browse {

struct BrowseWindow {
  // Box, absolute 1-based columns and rows, inclusive.
  int x1 = 1, y1 = 1, x2 = 80, y2 = 25;
  uint8_t frame = 0;  // 0 none, 1 single line, 2 double line
  std::string title;  // at most 80 characters
};

struct BrowseColours {
  uint8_t deleted_cell;         // a cell of a record marked deleted
  uint8_t deleted_cursor_cell;  // the cursor cell on such a record
  uint8_t heading;              // heading row and status line
  uint8_t legend;               // legend row and prompt-line messages
};

// The inner area of the box: the box itself without a frame, else the box
// less one cell on every side; without a frame and with a title that is not
// blank, one row lower.
struct InnerArea {
  int x1, y1, x2, y2;
};

// Start-up: the whole screen (whatever its size), no frame, no title; the
// file's own code page; colours for the video mode (7 monochrome); the
// index engine's functions for FIND, Found, Index_On and SetIndex
// (index_seam.h).
void StartBrowse();

// Sets the box. X1 and Y1 below 1 become 1, X2 beyond the screen's last
// column becomes it (80 on the PC's screen) and Y2 beyond its last row
// becomes it (25); then the box is ignored when Y2 < Y1 + 4, when
// X1 >= X2, when its inner area is less than 2 columns wide, or when the
// inner area leaves no data row between the legend and heading rows at the
// top and the status and prompt rows at the bottom (fewer than 5 rows). In
// RowColMode the numbers are read as row 1, column 1, row 2, column 2,
// counted from 0 (column 2 at most the screen's last). A box that reaches
// the screen's right or bottom edge keeps reaching it when the screen's
// size changes; one the screen no longer holds is the whole screen.
void SetBrowseWindow(int x1, int y1, int x2, int y2, uint8_t frame, std::string_view title);

// The code page the table shows and stores the file's text in: the
// file's own (db::FileCodePage: its .cpg, its header, else 437), as at
// start-up, or the one given here. Kept from one BROWSE call to the next.
void SetBrowseCodePage(std::optional<platform::CodePage> page);
// The code page a browse of the current workarea uses.
platform::CodePage BrowseCodePage();

// The box as it stands on the screen now, and its inner area.
BrowseWindow CurrentBrowseWindow();
InnerArea BrowseInnerArea();
const BrowseColours& Colours();

}  // namespace korvelt::browse

#endif  // KORVELT_BROWSE_WINDOW_H_
