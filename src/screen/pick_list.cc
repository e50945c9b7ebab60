/*
 * Shows items low..high in a framed box and returns the number of the one chosen, or a code for
 * Esc, Left or Right. PickItemProc supplies the text of each item. The box position is kept
 * 0-based in static state by SetPickWindow. PickList saves the window, coordinate mode, cursor
 * place and the cells under the box. It then runs PickRun, whose movement keeps first_ <= current_
 * <= last_ on the page, and restores everything afterwards.
 */
#include "screen/pick_list.h"

#include <algorithm>

#include "base/base.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "screen/colours.h"
#include "screen/console_guard.h"
#include "screen/cursor.h"
#include "screen/say.h"
#include "screen/text.h"
#include "screen/window_stack.h"

namespace korvelt::screen {

namespace {

struct PickState {
  PickWindow window{9, 19, 9, 29, 1, ""};
};

PickState& State() {
  static PickState state;
  return state;
}

// Key codes after translation. End and the extended keys the list has no
// use for get codes that no typed key has: they never act as a letter.
constexpr int kHomeCode = 8;
constexpr int kEndCode = 256;
constexpr int kNoKey = 257;
constexpr int kUpCode = 5;
constexpr int kPgUpCode = 18;
constexpr int kLeftCode = 19;
constexpr int kRightCode = 4;
constexpr int kDownCode = 24;
constexpr int kPgDnCode = 3;
constexpr int kEnterCode = 13;
constexpr int kEscCode = 27;

// A plain key is returned as it is; an extended key (0, then a scan code) is mapped, and any
// unlisted one becomes kNoKey, which moves nothing and does not end the list.
int TranslatedKey() {
  const uint8_t key = platform::ReadKey();
  if (key != 0) return key;
  const uint8_t scan_code = platform::ReadKey();
  switch (scan_code) {
    case platform::scan::kHome: return kHomeCode;
    case platform::scan::kUp: return kUpCode;
    case platform::scan::kPgUp: return kPgUpCode;
    case platform::scan::kLeft: return kLeftCode;
    case platform::scan::kRight: return kRightCode;
    case platform::scan::kDown: return kDownCode;
    case platform::scan::kPgDn: return kPgDnCode;
    case platform::scan::kEnd: return kEndCode;
    default: return kNoKey;
  }
}

// One run of the list. All positions are (row, column) from 0, RowColMode
// being on while it runs.
class PickRun {
 public:
  PickRun(PickItemProc item, int32_t low, int32_t high, int32_t current)
      : item_(item), low_(low), high_(high), current_(current), w_(State().window) {
    // The inner area lies between the frame rows and columns: a top of 9 and a bottom of 19 give 9
    // item rows.
    rows_ = w_.bottom - w_.top - 1;
    width_ = w_.right - w_.left - 1;
    normal_ = base::Shared().SayColor;
    bar_ = base::Shared().GetColor;
    // With equal colours the bar would not show, so its nibbles are swapped: 0x1E becomes 0xE1.
    if (bar_ == normal_) bar_ = static_cast<uint8_t>(((normal_ & 15) << 4) | (normal_ >> 4));
  }

  int32_t Run() {
    DrawBox(w_.top, w_.left, w_.bottom, w_.right, w_.frame, w_.title);
    // Puts current_ near the middle of the first page: current 20 with 9 rows gives first_ 16, but
    // never less than low_.
    first_ = std::max(current_ - rows_ / 2, low_);
    ShowPage();
    CursorOff();
    PaintBar(bar_);
    int key;
    do {
      ShowScrollMark();
      key = TranslatedKey();
      switch (key) {
        case kUpCode: Move(-1); break;
        case kDownCode: Move(+1); break;
        case kPgUpCode:
          for (int i = 0; i < rows_; ++i) Move(-1);
          break;
        case kPgDnCode:
          for (int i = 0; i < rows_; ++i) Move(+1);
          break;
        case kHomeCode: First(); break;
        case kEndCode: Last(); break;
        default: break;
      }
      // Movement codes, Enter and Esc are all below 33, and End and kNoKey fail key < 256, so only
      // printable, non-blank characters start a search. Lowercase letters are uppercased first,
      // which is why 97..122 is left out.
      const auto upper = static_cast<uint8_t>(UpperChar(static_cast<char>(key)));
      if (key < 256 && ((upper >= 33 && upper <= 96) || (upper >= 123 && upper <= 126)))
        Search(static_cast<char>(upper));
    } while (key != kEnterCode && key != kEscCode && key != kLeftCode && key != kRightCode);
    switch (key) {
      case kEnterCode: return current_;
      case kLeftCode: return kPickLeft;
      case kRightCode: return kPickRight;
      default: return kPickEsc;
    }
  }

 private:
  std::string Text(int32_t n) const {
    std::string text;
    item_(text, static_cast<int16_t>(n));
    return text;
  }

  // Item n (or blanks when n is past the list) on inner row `slot`, padded
  // to the inner width so that no longer text shows through.
  void WriteSlot(int slot, int32_t n) {
    // Slots outside the inner rows, or a box with no inner width, are ignored.
    if (width_ <= 0 || slot < 0 || slot >= rows_) return;
    std::string text = n <= high_ ? Text(n) : std::string();
    // resize also cuts text longer than the inner width, so an item never writes over the right
    // frame.
    text.resize(static_cast<size_t>(width_), ' ');
    Say(w_.top + 1 + slot, w_.left + 1, text);
  }

  void ShowPage() {
    // last_ stops at high_, so the slots of a short final page beyond it are written as blanks.
    last_ = std::min(first_ + rows_ - 1, high_);
    for (int slot = 0; slot < rows_; ++slot) WriteSlot(slot, first_ + slot);
  }

  void PaintBar(uint8_t attr) {
    // The bar is painted only when the current item is on the page.
    const int slot = current_ - first_;
    if (width_ <= 0 || slot < 0 || slot >= rows_) return;
    ColorArea(w_.top + 1 + slot, w_.left + 1, width_, attr & 15, attr >> 4);
  }

  void Move(int step) {
    PaintBar(normal_);
    // At either end the clamp keeps current_ where it is, and the page does not scroll.
    current_ = std::clamp(current_ + step, low_, high_);
    if (current_ < first_ || current_ > last_) {
      // The inner area scrolls one row: down when moving up, up when moving
      // down; the page limits follow.
      const int lines = current_ < first_ ? -1 : 1;
      // Positions here are 0-based and ScrollRect takes the console's 1-based ones: the inner area
      // runs from left + 1 to right - 1, which is left + 2 to right in 1-based terms.
      if (rows_ > 0 && width_ > 0) platform::ScrollRect(w_.left + 2, w_.top + 2, w_.right, w_.bottom, lines, normal_);
      first_ += lines;
      last_ += lines;
      // Only the row scrolled into view needs writing.
      WriteSlot(current_ - first_, current_);
    }
    PaintBar(bar_);
  }

  void First() {
    PaintBar(normal_);
    first_ = low_;
    ShowPage();
    current_ = low_;
    PaintBar(bar_);
  }

  // The last item, on the last page.
  void Last() {
    PaintBar(normal_);
    // With high_ 50 and 9 rows the page becomes 42..50; a list shorter than a page starts at low_.
    first_ = std::max(high_ - rows_ + 1, low_);
    ShowPage();
    current_ = high_;
    PaintBar(bar_);
  }

  bool StartsWith(int32_t n, char key) const {
    // Leading blanks are skipped; key is already upper case and the comparison is exact.
    const std::string text = TrimLeft(Text(n));
    return !text.empty() && text[0] == key;
  }

  void Search(char key) {
    const int32_t remembered = current_;
    // Searches forward from the current item one Move at a time. If a key is pressed meanwhile,
    // the search stops and the type-ahead is flushed.
    while (current_ < high_) {
      Move(+1);
      if (StartsWith(current_, key)) return;
      if (platform::KeyPressed()) {
        platform::FlushKeys();
        return;
      }
    }
    // Nothing further down matched, so the search wraps to the top and scans until a match, the
    // starting item or high_.
    First();
    while (!StartsWith(current_, key) && current_ != remembered && current_ < high_) Move(+1);
  }

  void ShowScrollMark() {
    // The mark shows only when the list is longer than a page.
    if (high_ - low_ + 1 <= rows_) return;
    char line = ' ';
    // At an end of the list, the mark character pointing past it is replaced by the frame's line
    // character, or a blank for frame 0.
    if (w_.frame == 1) line = '\xC4';
    if (w_.frame == 2) line = '\xCD';
    std::string mark = "\x18\x19";
    if (current_ == low_) {
      mark[0] = line;
    } else if (current_ == high_) {
      mark[1] = line;
    }
    // Drawn on the bottom frame row, at columns right - 3 and right - 2.
    Say(w_.bottom, w_.right - 3, mark);
  }

  PickItemProc item_;
  int32_t low_, high_, current_;
  const PickWindow& w_;
  int rows_ = 0, width_ = 0;
  int32_t first_ = 0, last_ = 0;
  uint8_t normal_ = Attribute(kLightGrey, kBlack), bar_ = Attribute(kBlack, kLightGrey);
};

}  // namespace

void StartPickList() { State() = PickState{}; }

const PickWindow& PickWindowSettings() { return State().window; }

void SetPickWindow(int x1, int y1, int x2, int y2, uint8_t frame, std::string_view title) {
  PickWindow& w = State().window;
  // In this mode only the columns are held to 0..79, a left past 79 becoming 0. In the other
  // branch, x is held to 1..80 and everything is turned into 0-based positions; rows are not
  // limited in either branch.
  if (base::Shared().RowColMode) {
    // (row1, col1, row2, col2) from 0.
    int top = x1, left = y1, bottom = x2, right = y2;
    if (left > 79) left = 0;
    if (right > 79) right = 79;
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    w.top = top;
    w.left = left;
    w.bottom = bottom;
    w.right = right;
  } else {
    if (x1 < 1) x1 = 1;
    if (x2 > 80) x2 = 80;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    w.left = x1 - 1;
    w.right = x2 - 1;
    w.top = y1 - 1;
    w.bottom = y2 - 1;
  }
  // A frame number above 2 becomes 1.
  w.frame = frame <= 2 ? frame : 1;
  w.title.assign(title.substr(0, 255));
}

// Reversed bounds are swapped and start is held inside them. The window is set to the whole screen
// because the box positions are absolute.
int32_t PickList(PickItemProc item, int32_t low, int32_t high, int32_t start) {
  if (low > high) std::swap(low, high);
  start = std::clamp(start, low, high);
  const ConsoleGuard console(ConsoleGuard::kWindow | ConsoleGuard::kRowColMode | ConsoleGuard::kCursorAt);
  base::Shared().RowColMode = true;
  platform::Window(1, 1, platform::ScreenCols(), platform::ScreenRows());

  int32_t result = kPickNoMemory;
  SavedRect under;
  const PickWindow& w = State().window;
  // SavedRect takes 1-based corners. When the cells under the box cannot be saved, nothing is
  // drawn and kPickNoMemory is returned.
  if (under.Save(w.left + 1, w.top + 1, w.right + 1, w.bottom + 1)) {
    result = PickRun(item, low, high, start).Run();
    under.Restore();
  }
  // The guard does not cover the cursor shape, so the cursor is shown in the editing mode's shape
  // even if it was hidden before the call.
  CursorOn();
  return result;
}

}  // namespace korvelt::screen
