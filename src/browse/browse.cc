/*
 * Shows the current database as a scrolling table inside the browse window and drives it from the
 * keyboard. BROWSE checks that there is a record to show, saves the form delimiters, runs one
 * Session inside a console guard, then restores the delimiters and moves the cursor home. A
 * Session parses its command into settings, lays the fields out as columns, draws the legend,
 * headings and status, then loops on keys. rows_ holds the record number drawn on each data row,
 * so a move can redraw only what changed, and Resync redraws the page when the cursor row no
 * longer shows the current record. Columns up to lock_ stay in place, while those from
 * first_scroll_ on scroll sideways.
 */
#include "browse/browse.h"

#include <algorithm>
#include <cstring>

#include "base/base.h"
#include "browse/session.h"
#include "db/db.h"
#include "db/field_codec.h"
#include "forms/get_list.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "screen/cells.h"
#include "screen/console_guard.h"
#include "screen/country.h"
#include "screen/cursor.h"
#include "screen/say.h"
#include "screen/text.h"
#include "screen/window_stack.h"

namespace korvelt::browse {

namespace internal {

namespace {

constexpr char kBar = '\xBA';  // double vertical line

// The status line and what is written into it, at offsets from the inner
// area's left edge L, each part only while its test on the right edge R
// holds:
//   offset  width  part                           written when
//   9       1      the drive: stays blank, files are named by path
//   13      12     the file's name                L + 13 < R - 12
//   26      12     order 1's index file name      L + 26 < R - 12
//   42      3      the key's length               L + 42 < R - 3
//   46      9      the key's first characters     L + 46 < R - 9
//   60      15     record number "/" record count L + 60 < R - 13
//   75      1      the bar closing it             as the record, when it fits
//   76      3      "Del" or blanks                L + 76 <= R - 3
constexpr int kNameWidth = 12;
constexpr int kFileAt = 13;
constexpr int kIndexAt = 26;
constexpr int kKeyLengthAt = 42;
constexpr int kKeyLengthWidth = 3;
constexpr int kKeyAt = 46;
constexpr int kKeyWidth = 9;
constexpr int kRecordAt = 60;
// The record part is written when 13 more cells fit to its right, not its full 15; a longer text
// is cut at the inner edge by Put.
constexpr int kRecordRoom = 13;
constexpr int kRecordWidth = 15;
constexpr int kRecordBarAt = kRecordAt + kRecordWidth;
constexpr int kDeletedAt = 76;
constexpr int kDeletedWidth = 3;

// Built once, its lengths place every part. "BROWSE " takes 7 cells, so the first bar sits at 7,
// the drive blank at 9, the names at 13 and 26, the key length at 42, the key at 46, the record at
// 60 and the last bar at 75, 76 cells in all.
const std::string& StatusText() {
  static const std::string text = std::string("BROWSE ") + kBar + "< :>" + kBar + std::string(kNameWidth, ' ') + kBar +
                                  std::string(kNameWidth, ' ') + kBar + "KL:   " + kBar + std::string(kKeyWidth, ' ') +
                                  kBar + "Rec:" + std::string(kRecordWidth, ' ') + kBar;
  return text;
}

// Over the status line's first part (the mode and the drive) when the file
// is open read-only.
constexpr char kReadOnlyMark[] = "READ-ONLY   ";

// Cuts to n and pads with blanks to exactly n: Fit("12/340", 9) gives "12/340   ", so a shorter
// new value erases an older, longer one.
std::string Fit(std::string_view s, int n) {
  std::string t = base::Cut(s, n);
  if (static_cast<int>(t.size()) < n) t.append(static_cast<size_t>(n) - t.size(), ' ');
  return t;
}

// The last part of a path.
std::string BaseName(std::string_view path) {
  // Only '/' separates the parts; a name without one comes back whole.
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Characters the text of a field takes on the screen.
int DisplayWidth(uint16_t field, char type) {
  // A date needs 8 cells, or 10 with Century, even when the stored field is shorter; a memo needs
  // 4 for its "memo"/"MEMO" mark.
  const int len = db::FieldLen(field);
  switch (type) {
    case 'D': return std::max(len, base::Shared().Century ? 10 : 8);
    case 'M': return std::max(len, 4);
    default: return len;
  }
}

// A key that starts an edit of the cursor cell, left waiting for the field
// editor: a printable character, or a control key other than Enter and
// Ctrl-U (the mark key).
bool StartsEdit(uint8_t key) {
  // Printable ASCII 32..126 counts. Among the control keys from Ctrl-A to Ctrl-Z, every one except
  // Enter and Ctrl-U counts.
  if (key >= ' ' && key <= '~') return true;
  return key >= platform::CtrlKey('A') && key <= platform::CtrlKey('Z') && key != platform::kKeyEnter &&
         key != platform::CtrlKey('U');
}

}  // namespace

// Trims both ends. An empty or all-blank text gives an empty view, and once a first non-blank
// exists, find_last_not_of cannot return npos.
std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Trims the stored digits, swaps '.' for the screen's decimal character and right-aligns the
// result. With a comma decimal, "  12.50" in width 7 shows as "  12,50".
std::string NumberShown(std::string_view stored, int width) {
  std::string number(Trimmed(stored));
  std::replace(number.begin(), number.end(), '.', screen::DecimalChar());
  return base::RightAligned(number, width);
}

// The command is cut to kMaxCommand before anything parses it; the colours are taken at
// construction.
Session::Session(std::string_view command) : command_(command.substr(0, kMaxCommand)) {
  colours_ = screen::GetColors();
}

// ---- set-up ---------------------------------------------------------------

bool Session::SetUp() {
  // Settings come first, because placement and layout read no_menu, no_status, no_prompt, the
  // columns and the lock. The code page's character table is fetched once and used for every cell
  // drawn.
  settings_ = ParseCommand(command_);
  page_ = BrowseCodePage();
  chars_ = platform::CharTable(page_);
  read_only_ = db::ReadOnly();
  index_open_ = IndexOpen();
  const IndexEngine& engine = CurrentIndexEngine();
  // F6 is offered only when an index is open and its engine provides both FIND and Found.
  can_find_ = index_open_ && engine.FIND != nullptr && engine.Found != nullptr;
  PlaceWindow();
  Layout();
  // Returns false when no column or no data row fits; Run then returns without entering the key
  // loop.
  if (cols_.empty() || PageSize() < 1) return false;
  move_right_ = false;
  DrawFrameContents();
  DrawPage();
  return true;
}

void Session::PlaceWindow() {
  inner_ = BrowseInnerArea();
  // Rows are counted from the inner top. With inner y1=2, y2=24 and everything shown, the legend
  // is on 2, the headings on 3, the data on 4..22, the status on 23 and the prompt on 24; each
  // hidden bar gives its row to the data.
  plan_.legend = inner_.y1;
  plan_.heading = settings_.no_menu ? inner_.y1 : inner_.y1 + 1;
  plan_.first_data = plan_.heading + 1;
  plan_.last_data = inner_.y2 - 2 + (settings_.no_status ? 1 : 0) + (settings_.no_prompt ? 1 : 0);
  plan_.status = settings_.no_prompt ? inner_.y2 : inner_.y2 - 1;
  plan_.prompt = inner_.y2;
  const BrowseWindow w = CurrentBrowseWindow();
  // DrawBox counts rows and columns from 0, while the window is kept from 1, hence the -1 on each
  // corner.
  screen::DrawBox(w.y1 - 1, w.x1 - 1, w.y2 - 1, w.x2 - 1, w.frame, w.title);  // (row, column) from 0
}

void Session::Resize() {
  // The top record, cursor column, first scrolled column and cursor row are saved, because Layout
  // resets all of them.
  const int32_t top = rows_.empty() ? 0 : rows_[0];
  const int cur = cur_, first = first_scroll_, cursor_row = cursor_row_;
  platform::AdoptScreenSize();
  PlaceWindow();
  Layout();
  if (cols_.empty() || PageSize() < 1) {
    ended_ = true;
    return;
  }
  const int count = static_cast<int>(cols_.size());
  cur_ = std::min(cur, count);
  // The saved first scrolled column is kept within lock_+1..count.
  first_scroll_ = std::clamp(first, lock_ + 1, count);
  // A cursor column left of the view becomes the first shown; the view then shifts right one
  // column at a time until the cursor column fits.
  if (cur_ > lock_ && cur_ < first_scroll_) first_scroll_ = cur_;
  while (cur_ > lock_ && first_scroll_ < cur_ && !Visible(cur_)) ++first_scroll_;
  // Room at the right of the last column: columns scrolled out come back.
  while (first_scroll_ > lock_ + 1) {
    // Tries one more column on the left and keeps it only while the last column still fits, so a
    // wider screen fills from the left.
    --first_scroll_;
    if (!Visible(count)) {
      ++first_scroll_;
      break;
    }
  }
  cursor_row_ = cursor_row;
  // Layout rebuilt rows_ with zeros; restoring the old top makes RedrawInPlace draw from the same
  // record.
  rows_[0] = top;
  RedrawInPlace();
}

void Session::Layout() {
  cols_.clear();
  std::vector<BrowseColumn> list = settings_.columns;
  // Without listed columns, every field up to kMaxColumns becomes an editable column.
  if (list.empty())
    for (int f = 1; f <= db::FieldCount() && f <= kMaxColumns; ++f) list.push_back({static_cast<uint16_t>(f), true});
  // For example, an inner width of 78 caps every column at 77 cells.
  const int cap = InnerWidth() - 1;  // a column keeps one blank from the right edge
  int start = inner_.x1;
  for (const BrowseColumn& b : list) {
    Column c;
    c.field = b.field;
    c.type = db::FieldType(b.field);
    c.editable = b.editable && c.type != 'M';  // a memo cell holds a block number, not text
    c.heading = HeadingOf(settings_, b.field);
    const int shown = DisplayWidth(b.field, c.type);
    // A column is as wide as its text or its heading, whichever is longer, within the cap.
    // cell_width is the part the field's text fills: a 2-character field under "STATE" gets width
    // 5 and cell_width 2. Only that part is painted for deleted rows and the cursor.
    c.width = std::min(std::max(shown, static_cast<int>(c.heading.size())), cap);
    c.cell_width = std::min(shown, c.width);
    c.start = start;
    // One blank separates neighbouring columns.
    start += c.width + 1;
    cols_.push_back(std::move(c));
  }
  const int count = static_cast<int>(cols_.size());
  // Locked columns hold only when some column is left to scroll and every
  // such column can stand beside them; otherwise none is locked.
  lock_ = settings_.lock;
  if (lock_ >= count) lock_ = 0;
  if (lock_ > 0) {
    int widest = 0;
    for (int c = lock_ + 1; c <= count; ++c) widest = std::max(widest, Col(c).width);
    // For example, if the first scrolled column starts at 41, the widest scrolled column is 45
    // wide and x2 is 79, then 86 > 79 and the lock is dropped.
    if (Col(lock_ + 1).start + widest > inner_.x2) lock_ = 0;
  }
  cur_ = 1;
  first_scroll_ = lock_ + 1;
  // The requested field is looked for only among the scrolling columns, and it becomes both the
  // cursor column and the first one shown. A locked or absent field leaves the cursor on column 1.
  if (settings_.first_field != 0) {
    for (int c = lock_ + 1; c <= count; ++c) {
      if (Col(c).field == settings_.first_field) {
        cur_ = first_scroll_ = c;
        break;
      }
    }
  }
  last_visible_ = first_scroll_;
  cursor_row_ = 0;
  // One slot per data row, each 0 until a record is drawn there.
  rows_.assign(static_cast<size_t>(std::max(PageSize(), 0)), 0);
}

// ---- drawing --------------------------------------------------------------

namespace {

// The part of text (of bytes or characters) at col on row that lies in the
// inner area, and the column it starts at; nothing when none does.
template <typename View>
bool Clip(const InnerArea& inner, int row, int* col, View* text) {
  // A row outside the inner area, or a start right of it, writes nothing.
  if (row < inner.y1 || row > inner.y2 || *col > inner.x2) return false;
  // For example, with x1=2, a 5-character text at column 0 loses two characters and starts at 2.
  if (*col < inner.x1) {
    const int skip = inner.x1 - *col;
    if (skip >= static_cast<int>(text->size())) return false;
    text->remove_prefix(static_cast<size_t>(skip));
    *col = inner.x1;
  }
  // The text is cut to the cells left before x2.
  const int room = inner.x2 - *col + 1;
  if (static_cast<int>(text->size()) > room) *text = text->substr(0, static_cast<size_t>(room));
  return true;
}

}  // namespace

void Session::Put(int col, int row, std::string_view text, uint8_t attr) const {
  PutText(col, row, text, attr, nullptr);
}

void Session::PutText(int col, int row, std::string_view text, uint8_t attr, const platform::CharTable* chars) const {
  if (Clip(inner_, row, &col, &text)) screen::WriteCellsAt(screen::CellIndex(row, col), text, attr, chars);
}

void Session::PutChars(int col, int row, std::u32string_view text, uint8_t attr) const {
  if (Clip(inner_, row, &col, &text)) screen::WriteCharsAt(screen::CellIndex(row, col), text, attr);
}

// Changes only attributes, clipped to the inner area; a count of 0 or less gives to < from and
// does nothing.
void Session::Paint(int col, int row, int count, uint8_t attr) const {
  if (row < inner_.y1 || row > inner_.y2) return;
  int from = std::max(col, inner_.x1);
  const int to = std::min(col + count - 1, inner_.x2);
  if (to < from) return;
  screen::SetAttrs(to - from + 1, row, from, attr);
}

void Session::BlankRow(int row) const {
  Put(inner_.x1, row, std::string(static_cast<size_t>(InnerWidth()), ' '), base::Shared().SayColor);
}

void Session::ClearData() const {
  for (int row = plan_.first_data; row <= plan_.last_data; ++row) BlankRow(row);
}

void Session::DrawFrameContents() {
  if (!settings_.no_menu) DrawLegend();
  DrawHeadings();
  if (!settings_.no_status) DrawStatus();
}

void Session::DrawLegend() const {
  // Delete, edit, append and pack are offered only when modifying is allowed and the file is not
  // read-only, and each also has its own no_ switch.
  const bool modify = !settings_.no_modify && !read_only_;
  std::string legend;
  if (modify && !settings_.no_delete) legend += "^U=Delete  ";
  legend += "Enter/Esc=Quit  ";
  if (modify) legend += "F2=Edit  ";
  if (modify && !settings_.no_append) legend += "F3=Append  ";
  if (modify && !settings_.no_pack) legend += "F4=Pack  ";
  legend += "F5=GoTo  ";
  if (can_find_) legend += "F6=Find  ";
  if (settings_.command) legend += "F7=Command  ";
  BlankRow(plan_.legend);
  // Cut to the inner width, so a narrow window shows only the first entries; the row is then
  // recoloured as a whole.
  Put(inner_.x1, plan_.legend, base::Cut(legend, InnerWidth()), base::Shared().SayColor);
  Paint(inner_.x1, plan_.legend, InnerWidth(), Colours().legend);
}

void Session::DrawHeadings() {
  const int row = plan_.heading;
  // A dashed line goes down first, so the gaps between the headings keep their dashes.
  Put(inner_.x1, row, std::string(static_cast<size_t>(InnerWidth()), '-'), base::Shared().SayColor);
  const int count = static_cast<int>(cols_.size());
  for (int c = 1; c <= lock_; ++c)
    Put(ScreenCol(c), row, base::Cut(Col(c).heading, Col(c).width), base::Shared().SayColor);
  // last_visible_ is set here: DrawRow draws scrolled columns only up to it, and Right reads it.
  last_visible_ = lock_;
  for (int c = first_scroll_; c <= count && Visible(c); ++c) {
    Put(ScreenCol(c), row, base::Cut(Col(c).heading, Col(c).width), base::Shared().SayColor);
    last_visible_ = c;
  }
  if (last_visible_ < 1) last_visible_ = 1;
  Paint(inner_.x1, row, InnerWidth(), Colours().heading);
}

void Session::DrawStatus() const {
  const int row = plan_.status;
  const int left = inner_.x1, right = inner_.x2;
  const uint8_t attr = Colours().heading;
  BlankRow(row);
  Put(left, row, base::Cut(StatusText(), InnerWidth()), attr);
  // Laid over the first 12 cells, covering "BROWSE ", the bar and the drive part.
  if (read_only_) Put(left, row, base::Cut(kReadOnlyMark, InnerWidth()), attr);
  // Each part is written only while its width fits left of the right edge; with left 1, the file
  // name needs right > 26.
  if (left + kFileAt < right - kNameWidth) Put(left + kFileAt, row, base::Cut(BaseName(db::DBF()), kNameWidth), attr);
  if (index_open_ && left + kIndexAt < right - kNameWidth)
    Put(left + kIndexAt, row, base::Cut(BaseName(IndexFileName(1)), kNameWidth), attr);
  Paint(left, row, InnerWidth(), attr);
  DrawStatusRecord();
}

void Session::DrawStatusRecord() const {
  // Called after every key, so it returns at once when the status line is hidden.
  if (settings_.no_status) return;
  const int row = plan_.status;
  const int left = inner_.x1, right = inner_.x2;
  const uint8_t attr = Colours().heading;
  if (left + kRecordAt < right - kRecordRoom) {
    // For example, record 42 of 1000 gives "42/1000", 7 characters, padded to 15 with the closing
    // bar at offset 75.
    const std::string rec = std::to_string(db::RecNo()) + "/" + std::to_string(db::RecCount());
    // Padded to its places, so that a shorter number leaves nothing behind;
    // a longer one runs on (never past the inner area).
    const bool fits = static_cast<int>(rec.size()) <= kRecordWidth;
    // Past 15 characters, five blanks follow instead and no bar is drawn.
    Put(left + kRecordAt, row, fits ? Fit(rec, kRecordWidth) : rec + "     ", attr);
    if (fits) Put(left + kRecordBarAt, row, std::string(1, kBar), attr);
  }
  if (left + kDeletedAt <= right - kDeletedWidth) Put(left + kDeletedAt, row, Deleted() ? "Del" : "   ", attr);
  if (index_open_) {
    // The length shown is the whole key's length, while only its first 9 characters appear.
    const std::string key = CurrentKey();
    if (left + kKeyLengthAt < right - kKeyLengthWidth)
      Put(left + kKeyLengthAt, row,
          base::Cut(screen::LongToStr(static_cast<int32_t>(key.size()), kKeyLengthWidth), kKeyLengthWidth), attr);
    if (left + kKeyAt < right - kKeyWidth) Put(left + kKeyAt, row, Fit(key, kKeyWidth), attr);
  }
}

void Session::DrawCell(const Column& c, int x, int row, uint8_t attr) {
  // C and L fields show their stored bytes untrimmed. In a UTF-8 page they are decoded first, so
  // the width counts characters rather than bytes.
  const std::string_view stored = db::FieldBytes(c.field);
  const std::string_view value = Trimmed(stored);
  const auto width = static_cast<size_t>(c.width);
  size_t shown = 0;  // cells written
  if (c.type == 'C' || c.type == 'L') {
    if (page_ == platform::CodePage::kUtf8) {
      decoded_ = platform::DecodeUtf8(stored);
      shown = std::min(decoded_.size(), width);
      PutChars(x, row, std::u32string_view(decoded_).substr(0, shown), attr);
    } else {
      shown = std::min(stored.size(), width);
      // Code page 437 bytes are written without a table; other single-byte pages are mapped
      // through chars_.
      PutText(x, row, stored.substr(0, shown), attr, page_ == platform::CodePage::k437 ? nullptr : &chars_);
    }
  } else {
    std::string text;
    if (c.type == 'N') {
      text = NumberShown(stored, db::FieldLen(c.field));
    } else if (c.type == 'D') {
      // An all-blank date shows as blanks rather than as converted text.
      if (!value.empty()) text = db::DateToText(stored.data(), base::Shared().DateLayout, base::Shared().Century);
    } else {  // M: the block number of the memo text, none or 0 when there is none
      // For example, "        12" shows MEMO, while "0000000000" or blanks show memo.
      text = value.empty() || value.find_first_not_of('0') == std::string_view::npos ? "memo" : "MEMO";
    }
    shown = std::min(text.size(), width);
    Put(x, row, std::string_view(text).substr(0, shown), attr);
  }
  static const std::string blanks(256, ' ');
  // Blanks fill the rest of the column's width, so a shorter value clears an older, longer one.
  Put(x + static_cast<int>(shown), row, std::string_view(blanks).substr(0, width - shown), attr);
}

bool Session::Deleted() const { return db::Deleted(); }

int Session::ScreenCol(int c) const {
  // Locked columns keep their layout start. A scrolled column moves left by the gap between
  // first_scroll_'s start and the anchor: with no lock, x1=1 and first_scroll_ starting at 31, a
  // column laid out at 41 appears at 11.
  if (c <= lock_) return Col(c).start;
  const int anchor = lock_ == 0 ? inner_.x1 : Col(lock_ + 1).start;
  return Col(c).start - (Col(first_scroll_).start - anchor);
}

bool Session::Visible(int c) const {
  if (c < 1 || c > static_cast<int>(cols_.size())) return false;
  if (c <= lock_) return true;
  if (c < first_scroll_) return false;
  // Only a column whose whole width fits counts; one that fits in part is left out.
  return ScreenCol(c) + Col(c).width <= inner_.x2;
}

void Session::DrawRow(int index) {
  if (index < 0 || index >= PageSize()) return;
  // Records which record this row shows; Resync and Down compare against it.
  rows_[static_cast<size_t>(index)] = db::RecNo();
  const int row = plan_.first_data + index;
  const bool deleted = Deleted();
  const uint8_t say = base::Shared().SayColor;
  auto draw = [&](int c) {
    const Column& col = Col(c);
    const int x = ScreenCol(c);
    DrawCell(col, x, row, say);
    // Deleted rows get the deleted colour only over the cell's text width, not the full column.
    if (deleted) Paint(x, row, col.cell_width, Colours().deleted_cell);
  };
  for (int c = 1; c <= lock_; ++c) draw(c);
  for (int c = first_scroll_; c <= last_visible_; ++c) draw(c);
}

void Session::DrawPage() {
  ClearData();
  // Draws from the current record down, then goes back to it, so it becomes the top row and stays
  // current.
  const int32_t top = db::RecNo();
  db::GO(top);
  std::fill(rows_.begin(), rows_.end(), 0);
  for (int r = 0; r < PageSize() && !db::Eof(); ++r) {
    DrawRow(r);
    if (r + 1 < PageSize()) db::SKIP(1);
  }
  db::GO(top);
  cursor_row_ = 0;
}

void Session::RedrawInPlace() {
  ClearData();
  DrawFrameContents();
  const int32_t current = db::RecNo();
  // Draws from the record that topped the page before, then goes back to the current one. If that
  // one is no longer on the page, or the top was 0, Resync draws the page anew with it on top.
  const int32_t top = rows_.empty() ? 0 : rows_[0];
  std::fill(rows_.begin(), rows_.end(), 0);
  if (top != 0) {
    db::GO(top);
    for (int r = 0; r < PageSize() && !db::Eof(); ++r) {
      DrawRow(r);
      if (r + 1 < PageSize()) db::SKIP(1);
    }
  }
  db::GO(current);
  Resync();
}

void Session::Highlight(bool on) const {
  const Column& col = Col(cur_);
  const int x = ScreenCol(cur_);
  const int row = CursorScreenRow();
  // With freeze on, only the frozen field's cell is coloured, but the cursor is still placed on
  // the current column.
  if (!settings_.freeze || col.field == settings_.frozen_field) {
    const bool deleted = Deleted();
    const BrowseColours& bc = Colours();
    uint8_t attr;
    if (on) {
      attr = deleted ? bc.deleted_cursor_cell : base::Shared().GetColor;
    } else {
      attr = deleted ? bc.deleted_cell : base::Shared().SayColor;
    }
    Paint(x, row, col.cell_width, attr);
  }
  if (on) screen::PlaceCursorAt(screen::CellIndex(row, std::clamp(x, inner_.x1, inner_.x2)));
}

void Session::ScrollUp() {
  platform::ScrollRect(inner_.x1, plan_.first_data, inner_.x2, plan_.last_data, 1, base::Shared().SayColor);
  // rows_ shifts with the screen: the top entry goes and a 0 enters at the bottom. ScrollDown
  // mirrors this.
  rows_.erase(rows_.begin());
  rows_.push_back(0);
}

void Session::ScrollDown() {
  platform::ScrollRect(inner_.x1, plan_.first_data, inner_.x2, plan_.last_data, -1, base::Shared().SayColor);
  rows_.pop_back();
  rows_.insert(rows_.begin(), 0);
}

// ---- navigation -----------------------------------------------------------

void Session::Resync() {
  // Redraws with the current record on top when the cursor row lies outside the page or shows
  // another record.
  if (cursor_row_ < 0 || cursor_row_ >= PageSize() || rows_[static_cast<size_t>(cursor_row_)] != db::RecNo())
    DrawPage();
}

void Session::Up() {
  move_right_ = false;
  // When this reaches Bof, the rows stay as they are and Resync checks that the cursor row still
  // matches. On row 0, the rows scroll down and the new record is drawn on top.
  db::SKIP(-1);
  if (!db::Bof()) {
    if (cursor_row_ > 0) {
      --cursor_row_;
    } else {
      ScrollDown();
      DrawRow(0);
    }
  }
  Resync();
}

void Session::Down() {
  move_right_ = false;
  db::SKIP(1);
  if (db::Eof()) {
    db::SKIP(-1);  // the last record stays current
  } else if (cursor_row_ + 1 < PageSize()) {
    ++cursor_row_;
    // The row below may already show this record, in which case it is not redrawn.
    if (rows_[static_cast<size_t>(cursor_row_)] != db::RecNo()) DrawRow(cursor_row_);
  } else {
    ScrollUp();
    DrawRow(cursor_row_);
  }
  Resync();
}

void Session::PageUp() {
  move_right_ = false;
  const int32_t from = db::RecNo();
  // Moves back by one less than a page: with 20 rows, record 50 in natural order lands on 31,
  // which then tops the page.
  db::SKIP(-(PageSize() - 1));
  if (db::RecNo() != from) DrawPage();
}

void Session::PageDown() {
  move_right_ = false;
  const int32_t from = db::RecNo();
  // With 20 rows, record 31 lands on 50; reaching the end steps back to the last record.
  db::SKIP(PageSize() - 1);
  if (db::Eof()) {
    db::SKIP(-1);
    if (db::RecNo() == from) {  // the end came right after the starting record
      Resync();
      return;
    }
  }
  DrawPage();
}

void Session::Home() {
  db::GoTop();
  DrawPage();
}

void Session::End() {
  db::GoBottom();
  DrawPage();
}

void Session::Right() {
  const int count = static_cast<int>(cols_.size());
  if (cur_ >= count) return;
  int next = cur_ + 1;
  // From the locked part onto the first column shown beside it.
  if (cur_ <= lock_ && next > lock_) next = first_scroll_;
  // A column already on screen simply takes the cursor.
  if (next <= last_visible_ && Visible(next)) {
    cur_ = next;
    return;
  }
  // Each press scrolls by one column, so a wide column may take several presses before the cursor
  // reaches it.
  first_scroll_ = std::min(first_scroll_ + 1, count);
  if (!Visible(next)) next = cur_;  // not yet room for it: the table moved by one
  cur_ = next;
  RedrawInPlace();
}

void Session::Left() {
  if (cur_ <= 1) return;
  const int prev = cur_ - 1;
  cur_ = prev;
  if (prev > lock_ && prev < first_scroll_) {  // into the scrolled-out part
    first_scroll_ = prev;
    RedrawInPlace();
  }
}

// ---- the key loop ---------------------------------------------------------

void Session::Run() {
  if (!SetUp()) return;
  Highlight(true);
  screen::CursorOn();
  namespace scan = platform::scan;
  while (!ended_) {
    // Each key first removes the highlight, is then handled, and then the highlight and the status
    // record part are drawn again.
    const int next = platform::WaitForKeyOrResize();
    Highlight(false);
    if (next == platform::kResizeWaiting) {
      Resize();
    } else if (StartsEdit(static_cast<uint8_t>(next)) || platform::WaitingCharacter() != 0) {
      Edit(false);  // the key stays waiting for the field editor
    } else {
      const uint8_t key = platform::ReadKey();
      // Enter and Esc end the loop at once, without drawing the highlight again.
      if (key == platform::kKeyEnter || key == platform::kKeyEsc) break;
      if (key == platform::CtrlKey('U')) {
        ToggleDeletion();
      } else if (key == 0) {
        switch (platform::ReadKey()) {
          case scan::kUp: Up(); break;
          case scan::kDown: Down(); break;
          case scan::kLeft: Left(); break;
          case scan::kRight: Right(); break;
          case scan::kPgUp: PageUp(); break;
          case scan::kPgDn: PageDown(); break;
          case scan::kHome: Home(); break;
          case scan::kEnd: End(); break;
          case scan::F(2): Edit(true); break;
          case scan::F(3): Append(); break;
          case scan::F(4): Pack(); break;
          case scan::F(5): GoTo(); break;
          case scan::F(6): Find(); break;
          case scan::F(7): ChangeCommand(); break;
          default: break;
        }
      }
    }
    // An end set while the key was handled, as Resize does when no column fits, leaves without
    // drawing the highlight.
    if (ended_) break;
    Highlight(true);
    DrawStatusRecord();
  }
}

}  // namespace internal

void BROWSE(std::string_view command) {
  // Nothing is shown for an empty file, at end of file or when there are no fields.
  if (db::RecCount() == 0 || db::Eof() || db::FieldCount() == 0) return;
  // Saved here and set back after the guard's scope ends; the session runs with empty delimiters.
  const forms::DelimiterPair delimiters = forms::GetDelimiters();
  // A size asked for before the browse began is taken before it draws.
  platform::AdoptScreenSize();
  {
    using Guard = screen::ConsoleGuard;
    const Guard console(Guard::kWindow | Guard::kRowColMode | Guard::kColours | Guard::kCursorShape);
    base::Shared().RowColMode = true;
    forms::SetDelimiters("", "");
    // The window covers the whole screen while the session runs.
    platform::Window(1, 1, platform::ScreenCols(), platform::ScreenRows());

    internal::Session(command).Run();
  }
  platform::SetCursorPos(0, 0);
  forms::SetDelimiters(delimiters.left, delimiters.right);
}

}  // namespace korvelt::browse
