// The in-table commands: cell edit, append, pack, mark and unmark, go to,
// find, change of command; their refusals and the yes-or-no question.
#include <algorithm>
#include <cstring>
#include <string>

#include "base/base.h"
#include "browse/index_seam.h"
#include "browse/session.h"
#include "db/db.h"
#include "db/field_codec.h"
#include "forms/forms.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "screen/cells.h"
#include "screen/message.h"
#include "screen/say.h"
#include "screen/text.h"
#include "screen/window_stack.h"

namespace korvelt::browse::internal {

namespace {

constexpr char kNotPermitted[] = " not permitted. Press any key...";

std::string Cut(std::string_view s, int n) {
  if (n <= 0) return std::string();
  return std::string(s.substr(0, static_cast<size_t>(n)));
}

int Digits(int32_t n) { return static_cast<int>(std::to_string(n).size()); }

// The number a field's text in the file stands for, when it is one.
bool NumberIn(std::string_view text, double* value) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  text.remove_prefix(first);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return db::ParseReal(text, value);
}

// An order open before a pack, to be built and opened again after it.
struct OpenOrder {
  std::string file_name;
  base::KeyMaker maker = nullptr;
};

}  // namespace

// ---- prompt row -----------------------------------------------------------

void Session::Refuse(std::string_view action) const {
  ShowRefusal(std::string(action) + kNotPermitted);
}

void Session::ShowRefusal(const std::string& text) const {
  platform::FlushKeys();
  if (settings_.no_prompt) return;
  const std::string shown = Cut(text, InnerWidth());
  Put(inner_.x1, plan_.prompt, shown, base::Shared().SayColor);
  Paint(inner_.x1, plan_.prompt, InnerWidth(), Colours().legend);
  screen::PlaceCursorAt(screen::CellIndex(
      plan_.prompt, std::min(inner_.x1 + static_cast<int>(shown.size()), inner_.x2)));
  screen::WaitKey("");
  BlankPrompt();
}

void Session::BlankPrompt() const { BlankRow(plan_.prompt); }

void Session::PushPrompt() const {
  screen::PushWindow(static_cast<uint8_t>(inner_.x1), static_cast<uint8_t>(plan_.prompt),
                     static_cast<uint8_t>(inner_.x2), static_cast<uint8_t>(plan_.prompt));
}

void Session::PlaceField(int col, int row, std::string_view say, void* value, uint8_t kind,
                         int width, int decimals) const {
  // RowColMode is on while the browse runs: (row, column) from 0.
  forms::SayGet(row - 1, col - 1, say, value, kind, static_cast<uint8_t>(width),
                static_cast<uint8_t>(decimals));
}

void Session::PromptField(std::string_view say, void* value, uint8_t kind, int width) const {
  width = std::clamp(width, 1, InnerWidth());
  PlaceField(inner_.x1, plan_.prompt, Cut(say, InnerWidth() - width), value, kind, width, 0);
}

void Session::RestoreColours() const {
  screen::SetColors(colours_.say_fore, colours_.say_back, colours_.get_fore, colours_.get_back);
}

bool Session::AskYesNo(std::string_view question) const {
  if (settings_.no_prompt) return true;
  screen::SetColors(14, 0, 0, 7);
  uint8_t answer = 0;
  // The answer cell stays inside: the question leaves it one place.
  PromptField(question, &answer, forms::kBoolean, 1);
  forms::READ();
  RestoreColours();
  BlankPrompt();
  return answer != 0;
}

// ---- edit -----------------------------------------------------------------

// Whether the caller's buffer, written back as it stands, gives every field
// but `except` its value in the file again. A number beyond what the buffer
// holds (a 32-bit whole number, a 6-byte real), a number with a decimal
// point in a field without decimals, a date in no layout: such a record
// would lose the value on the first edit of any of its cells.
bool Session::WritesBackWhole(uint8_t except) const {
  db::WorkArea& a = db::CurrentWorkArea();
  // RecBuf holds the current record only once asked for it.
  const std::string before(reinterpret_cast<const char*>(db::CurrentRecord(a)), a.RecLen);
  db::BufferToRecord(a);
  const std::string after(reinterpret_cast<const char*>(a.RecBuf.get()), a.RecLen);
  std::memcpy(a.RecBuf.get(), before.data(), before.size());
  for (int f = 1; f <= a.FieldCount; ++f) {
    if (f == except) continue;
    const db::FieldDef& d = a.Fields[f - 1];
    const std::string_view was = std::string_view(before).substr(d.Offset, d.Len);
    const std::string_view now = std::string_view(after).substr(d.Offset, d.Len);
    if (was == now) continue;
    switch (d.Type) {
      case 'L': break;  // read as true or false, written as T or F
      case 'N':
      case 'M': {
        double old_value, new_value;
        // A text that is no number was 0 to the buffer already.
        if (NumberIn(was, &old_value) &&
            (!NumberIn(now, &new_value) || new_value != old_value))
          return false;
        break;
      }
      default: return false;
    }
  }
  return true;
}

void Session::Edit(bool by_f2) {
  const Column& col = Col(cur_);
  if (settings_.no_modify) return Refuse("Editing Records");
  if (!col.editable) return Refuse("Editing this field");
  if (settings_.freeze && col.field != settings_.frozen_field) {
    platform::FlushKeys();
    return;
  }
  const uint8_t field = col.field;
  const int len = db::FieldLen(field);
  const int dec = db::FieldDec(field);
  // Only a text field may be wider than its cell: its part beyond the cell
  // is kept as it is. Others are edited whole or not at all.
  const int date_width = base::Shared().Century ? 10 : 8;
  if ((col.type == 'N' && col.cell_width < len) || (col.type == 'D' && col.cell_width < date_width))
    return Refuse("Editing this field");
  if (!WritesBackWhole(field))
    return ShowRefusal("Editing this record would change values it holds. Press any key...");

  // Where the record stands in index order before the edit.
  std::string key_before;
  int32_t top_record = 0, prior = 0;
  bool had_prior = false;
  if (index_open_) {
    key_before = CurrentKey();
    const int32_t here = db::RecNo();
    top_record = rows_[0];
    if (top_record == here && PageSize() > 1 && rows_[1] != 0) top_record = rows_[1];
    db::SKIP(-1);
    had_prior = !db::Bof();
    prior = had_prior ? db::RecNo() : 0;
    db::GO(here);
  }

  const std::string old_text = CellText(col);
  std::string text;
  uint8_t flag = 0;
  int32_t whole = 0;
  double real = 0;
  const int x = ScreenCol(cur_);
  const int row = CursorScreenRow();
  switch (col.type) {
    case 'C':
      text = old_text.substr(0, static_cast<size_t>(col.cell_width));
      PlaceField(x, row, "", &text, forms::kString, col.cell_width, 0);
      break;
    case 'D':
      text = old_text;
      PlaceField(x, row, "", &text, forms::kDate, len, 0);
      break;
    case 'L':
      flag = old_text == "T";
      PlaceField(x, row, "", &flag, forms::kBoolean, 1, 0);
      break;
    default:  // N
      if (dec > 0) {
        real = screen::StrToReal(old_text);
        PlaceField(x, row, "", &real, forms::kReal, len, dec);
      } else {
        whole = screen::StrToLong(old_text);
        PlaceField(x, row, "", &whole, forms::kLongInt, len, 0);
      }
      break;
  }
  if (by_f2) forms::Picture("@E");
  forms::READ();
  if (Deleted()) Paint(x, row, col.cell_width, Colours().deleted_cell);

  // The value as text, then into the record buffer, then to the file.
  std::string new_text;
  void* slot = db::FieldAddress(field);
  auto* bytes = static_cast<uint8_t*>(slot);
  switch (col.type) {
    case 'C': new_text = text + old_text.substr(std::min(text.size(), old_text.size())); break;
    case 'D': new_text = text; break;
    case 'L': new_text = flag ? "T" : "F"; break;
    default: new_text = dec > 0 ? screen::RealToStr(real, len, dec) : screen::LongToStr(whole, len);
  }
  const bool changed = new_text != old_text;
  if (changed) {
    switch (col.type) {
      case 'C':
      case 'D': {
        const size_t cap = col.type == 'C' ? static_cast<size_t>(len) : static_cast<size_t>(len + 2);
        const size_t n = std::min(new_text.size(), cap);
        bytes[0] = static_cast<uint8_t>(n);
        std::memcpy(bytes + 1, new_text.data(), n);
        break;
      }
      case 'L': bytes[0] = flag ? 1 : 0; break;
      default:
        if (dec > 0) {
          db::DoubleToReal(screen::StrToReal(new_text), bytes);
        } else {
          const int32_t n = screen::StrToLong(new_text);
          std::memcpy(bytes, &n, sizeof n);
        }
    }
    db::REPLACE();
    db::CommitDbf();
  }

  bool redrawn = false;
  if (index_open_ && changed && CurrentKey() != key_before) {
    const int32_t here = db::RecNo();
    db::SKIP(-1);
    const bool has_prior = !db::Bof();
    const int32_t now_prior = has_prior ? db::RecNo() : 0;
    db::GO(here);
    if (has_prior != had_prior || now_prior != prior) {  // it moved in index order
      if (settings_.no_follow && top_record != 0) db::GO(top_record);
      DrawPage();
      redrawn = true;
    }
  }
  if (!redrawn) DrawRow(cursor_row_);

  switch (forms::LastKey()) {
    case 5: Up(); break;      // Ctrl-E, Up
    case 24: Down(); break;   // Ctrl-X, Down
    case 19: Left(); break;   // Ctrl-S, Left
    case 4: Right(); break;   // Ctrl-D, Right
    default:                  // Enter, and any other key
      if (move_right_) Right();
      break;
  }
}

// ---- append, pack, mark ---------------------------------------------------

void Session::Append() {
  if (settings_.no_append || settings_.no_modify) return Refuse("Appending Records");
  if (!AskYesNo(Cut("Proceed to append record? ", InnerWidth() - 1))) return;
  db::ClearRecord();
  db::APPEND();
  db::CommitDbf();
  first_scroll_ = lock_ + 1;
  cur_ = 1;
  DrawFrameContents();
  if (index_open_) {
    DrawPage();
  } else {
    // The new record on the last row drawn, below the ones before it.
    db::SKIP(-(PageSize() - 1));
    DrawPage();
    int row = 0;
    for (;;) {
      db::SKIP(1);
      if (db::Eof()) break;
      ++row;
    }
    db::SKIP(-1);
    cursor_row_ = row;
    Resync();
  }
  move_right_ = true;
  Edit(false);
}

void Session::Pack() {
  if (settings_.no_pack || settings_.no_modify) return Refuse("Packing");
  const IndexEngine& engine = CurrentIndexEngine();
  // An open index that cannot be built again would point at moved records.
  if (index_open_ && (engine.Index_On == nullptr || engine.SetIndex == nullptr))
    return Refuse("Packing");
  if (AskYesNo(Cut("Confirm remove all records marked for deletion? (Pack) ", InnerWidth() - 1))) {
    // What the pack and the index builds show of their own (progress, the
    // disk spinner) goes away with them, wherever it was written.
    screen::ScreenImage before;
    screen::SaveScreen(before);
    PushPrompt();
    BlankPrompt();
    Put(inner_.x1, plan_.prompt, "Packing...", base::Shared().SayColor);
    OpenOrder orders[kMaxOrders + 1];
    if (index_open_)
      for (uint8_t o = 1; o <= kMaxOrders; ++o) orders[o] = {IndexFileName(o), IndexKeyMaker(o)};
    // What PACK itself writes (a question, its progress) stays on this row.
    const platform::WindowRect window = platform::CurrentWindow();
    platform::Window(inner_.x1, plan_.prompt, inner_.x2, plan_.prompt);
    db::PACK();
    platform::Window(window.x1, window.y1, window.x2, window.y2);
    db::CommitDbf();
    if (index_open_) {
      // Order 1 last: each build opens its file as order 1 and closes the
      // others, so the orders 2 to 7 are opened again behind it.
      const uint8_t sequence[] = {2, 3, 4, 5, 6, 7, 1};
      for (uint8_t o : sequence) {
        const OpenOrder& order = orders[o];
        if (order.file_name.empty() || order.maker == nullptr) continue;
        BlankPrompt();
        Put(inner_.x1, plan_.prompt, "Indexing " + screen::TrimRight(order.file_name) + "...",
            base::Shared().SayColor);
        engine.Index_On(order.maker, order.file_name);
        BlankPrompt();
      }
      for (uint8_t o = 2; o <= kMaxOrders; ++o)
        if (!orders[o].file_name.empty() && orders[o].maker != nullptr)
          engine.SetIndex(orders[o].maker, orders[o].file_name, o);
    }
    screen::PopWindow();
    screen::RestoreScreen(before);
  }
  RestoreColours();
  db::GoTop();
  if (db::RecCount() == 0) {
    ended_ = true;
    return;
  }
  DrawPage();
}

void Session::ToggleDeletion() {
  const bool deleted = Deleted();
  if (settings_.no_delete || settings_.no_modify)
    return Refuse(deleted ? "Recalling Records" : "Deleting Records");
  if (deleted) {
    db::RECALL();
  } else {
    db::DELETE();
  }
  db::CommitDbf();
  DrawRow(cursor_row_);
  DrawStatusRecord();
}

// ---- go to, find, command -------------------------------------------------

void Session::GoTo() {
  const int32_t remembered = db::RecNo();
  const int32_t count = db::RecCount();
  int32_t value = remembered;
  PushPrompt();
  BlankPrompt();
  // Six places, or as many as the last record number needs.
  PromptField("Go to record ", &value, forms::kLongInt, std::max(6, Digits(count)));
  forms::Range("1", std::to_string(count));
  forms::READ();
  // Esc (or Ctrl-Q) leaves the field unchecked: a number outside the file
  // stays on the record the cursor was on.
  if (value < 1 || value > count) value = remembered;
  db::GO(value);
  DrawPage();
  screen::PopWindow();
}

void Session::Find() {
  if (!can_find_) return Refuse("No Open Index. Finding records");
  const IndexEngine& engine = CurrentIndexEngine();
  const int32_t remembered = db::RecNo();
  std::string text = CurrentKey().substr(0, 70);
  PushPrompt();
  BlankPrompt();
  const int width = std::clamp(static_cast<int>(text.size()), 1, std::max(1, InnerWidth() - 6));
  text.resize(static_cast<size_t>(width), ' ');
  PromptField("Find: ", &text, forms::kString, width);
  forms::READ();
  const std::string key = screen::TrimRight(text);
  engine.FIND(key);
  if (!engine.Found()) {
    BlankPrompt();
    const std::string shown = Cut(key + " NOT found. Press any key...", InnerWidth());
    Put(inner_.x1, plan_.prompt, shown, base::Shared().SayColor);
    screen::PlaceCursorAt(screen::CellIndex(
        plan_.prompt, std::min(inner_.x1 + static_cast<int>(shown.size()), inner_.x2)));
    screen::WaitKey("");
    db::GO(remembered);
  } else {
    DrawPage();
  }
  screen::PopWindow();
}

void Session::ChangeCommand() {
  if (!settings_.command) return Refuse("Altering BROWSE Command");
  // The box goes away again: what it covered outside the table comes back.
  screen::PushWindow(1, 9, 80, 14);
  screen::DrawBox(8, 0, 13, 79, 2, "Browse Command");  // rows 9..14, columns 1..80
  std::string text = command_;
  PlaceField(1, 10, "", &text, forms::kString, static_cast<int>(kMaxCommand), 0);
  forms::READ();
  screen::PopWindow();
  command_ = screen::TrimRight(text).substr(0, kMaxCommand);
  if (!rows_.empty() && rows_[0] != 0) db::GO(rows_[0]);
  if (!SetUp()) ended_ = true;
}

}  // namespace korvelt::browse::internal
