// The pick list: numbered items in a framed box, a highlight bar moved with
// the cursor keys or by typing a first letter, the number of the item
// chosen as result. The caller supplies each item's text through a
// procedure, so the list keeps no items of its own. The screen under the
// box, the cursor, the console window and RowColMode are given back on
// every way out.
#ifndef KORVELT_SCREEN_PICK_LIST_H_
#define KORVELT_SCREEN_PICK_LIST_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace korvelt::screen {

// Sets text to the text of item n (a number outside the caller's table may
// leave text unchanged).
using PickItemProc = void (*)(std::string& text, int16_t n);

// Start-up: box columns 10..30, rows 10..20, frame 1, no title.
void StartPickList();

// The box for later lists: columns x1..x2 and rows y1..y2 from 1 (x1 below
// 1 becomes 1, x2 above 80 becomes 80, inverted pairs are exchanged), frame
// 0 none, 1 single, 2 double (anything else 1). In RowColMode the
// arguments are (row1, col1, row2, col2) from 0; a column above 79 becomes
// 0 for the first and 79 for the second.
void SetPickWindow(int x1, int y1, int x2, int y2, uint8_t frame, std::string_view title);

// The box in force, as 0-based edges.
struct PickWindow {
  int top, bottom, left, right;
  uint8_t frame;
  std::string title;
};
const PickWindow& PickWindowSettings();

inline constexpr int32_t kPickEsc = 0;
inline constexpr int32_t kPickLeft = -1;
inline constexpr int32_t kPickRight = -2;
inline constexpr int32_t kPickNoMemory = -3;

// Runs the list over items low..high (exchanged when low > high), the bar
// starting on `start` (limited to low..high). Enter gives the current
// item's number; Esc 0; Left or Ctrl-S -1; Right or Ctrl-D -2; -3 when the
// screen under the box cannot be saved (nothing is shown then). Up/Ctrl-E,
// Down/Ctrl-X, PgUp/Ctrl-R, PgDn/Ctrl-C, Home/Backspace (the first item)
// and End (the last) move the bar; other extended keys do nothing; a
// printable key moves it to the next item whose text (leading blanks
// skipped) starts with that key upper-cased, wrapping to the top.
int32_t PickList(PickItemProc item, int32_t low, int32_t high, int32_t start);

}  // namespace korvelt::screen

#endif  // KORVELT_SCREEN_PICK_LIST_H_
