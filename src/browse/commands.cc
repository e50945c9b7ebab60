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
#include "platform/video.h"
#include "screen/cells.h"
#include "screen/colours.h"
#include "screen/country.h"
#include "screen/message.h"
#include "screen/say.h"
#include "screen/text.h"
#include "screen/window_stack.h"

namespace korvelt::browse::internal {

namespace {

constexpr char kNotPermitted[] = " not permitted. Press any key...";

int Digits(int32_t n) { return static_cast<int>(std::to_string(n).size()); }

// A field's type and size as an operator reads them: C(20), N(8,2), D.
std::string TypeText(uint16_t field) {
  const char type = db::FieldType(field);
  const std::string len = std::to_string(db::FieldLen(field));
  const uint8_t dec = db::FieldDec(field);
  switch (type) {
    case 'C': return "C(" + len + ")";
    case 'N': return "N(" + len + (dec > 0 ? "," + std::to_string(dec) : "") + ")";
    default: return std::string(1, type);
  }
}

// An order open before a pack, to be built and opened again after it.
struct OpenOrder {
  std::string file_name;
  base::KeyMaker maker = nullptr;
};

}  // namespace

// ---- prompt row -----------------------------------------------------------

void Session::Refuse(std::string_view action) const { ShowRefusal(std::string(action) + kNotPermitted); }

bool Session::RefusedReadOnly(std::string_view action) const {
  if (!read_only_) return false;
  ShowRefusal(std::string(action) + " not permitted: the file is read-only. Press any key...");
  return true;
}

void Session::ShowRefusal(const std::string& text) const {
  platform::FlushKeys();
  if (settings_.no_prompt) return;
  const std::string shown = base::Cut(text, InnerWidth());
  Put(inner_.x1, plan_.prompt, shown, base::Shared().SayColor);
  Paint(inner_.x1, plan_.prompt, InnerWidth(), Colours().legend);
  screen::PlaceCursorAt(
      screen::CellIndex(plan_.prompt, std::min(inner_.x1 + static_cast<int>(shown.size()), inner_.x2)));
  screen::WaitKey("");
  BlankPrompt();
}

void Session::BlankPrompt() const { BlankRow(plan_.prompt); }

void Session::PushPrompt() const {
  screen::PushWindow(static_cast<uint8_t>(inner_.x1), static_cast<uint8_t>(plan_.prompt),
                     static_cast<uint8_t>(inner_.x2), static_cast<uint8_t>(plan_.prompt));
}

void Session::PlaceField(int col, int row, std::string_view say, void* value, uint8_t kind, int width,
                         int decimals) const {
  // RowColMode is on while the browse runs: (row, column) from 0.
  forms::SayGet(row - 1, col - 1, say, value, kind, static_cast<uint8_t>(width), static_cast<uint8_t>(decimals));
}

void Session::PromptField(std::string_view say, void* value, uint8_t kind, int width) const {
  width = std::clamp(width, 1, InnerWidth());
  PlaceField(inner_.x1, plan_.prompt, base::Cut(say, InnerWidth() - width), value, kind, width, 0);
}

void Session::RestoreColours() const { screen::SetColors(colours_); }

bool Session::AskYesNo(std::string_view question) const {
  if (settings_.no_prompt) return true;
  screen::SetColors(screen::palette::kBrowseQuestion);
  uint8_t answer = 0;
  // The answer cell stays inside: the question leaves it one place.
  PromptField(question, &answer, forms::kBoolean, 1);
  forms::READ();
  RestoreColours();
  BlankPrompt();
  return answer != 0;
}

// ---- edit -----------------------------------------------------------------

platform::CharTable* Session::EditChars(platform::CharTable& table) const {
  return page_ == platform::CodePage::k437 ? nullptr : &table;
}

bool Session::EditedText(const Column& c, const std::string& start, const std::string& text, const std::string& tail,
                         const platform::CharTable& chars, std::string* stored) const {
  switch (c.type) {
    case 'C': {
      *stored = chars.ToStored(text + tail);
      // In UTF-8 the edit's blanks may take more room than the field has
      // bytes: the field pads the text again.
      if (chars.open()) stored->erase(stored->find_last_not_of(' ') + 1);
      const std::string before = db::FieldText(c.field);
      std::string padded = *stored;
      if (padded.size() < before.size()) padded.resize(before.size(), ' ');
      return padded != before;
    }
    case 'D': {
      if (text == start) return false;
      const base::SharedState& s = base::Shared();
      char ymd[8];
      db::TextToDate(text, s.DateLayout, s.Century, base::CenturyStr(), ymd);
      stored->assign(ymd, 8);
      return true;
    }
    case 'L': {
      if (text == start) return false;
      // The country's letters for true and false; anything else as typed.
      const screen::CountryRow& country = screen::Country();
      const char letter = screen::UpperChar(text.empty() ? ' ' : text[0]);
      if (country.true_letters.find(letter) != std::string_view::npos) {
        *stored = "T";
      } else if (country.false_letters.find(letter) != std::string_view::npos) {
        *stored = "F";
      } else {
        *stored = std::string(1, letter);
      }
      return true;
    }
    default: {  // N, as typed, the decimal character back to a point
      if (Trimmed(text) == Trimmed(start)) return false;
      *stored = std::string(Trimmed(text));
      std::replace(stored->begin(), stored->end(), screen::DecimalChar(), '.');
      return true;
    }
  }
}

void Session::Edit(bool by_f2) {
  const Column& col = Col(cur_);
  if (settings_.no_modify) return Refuse("Editing Records");
  if (RefusedReadOnly("Editing Records")) return;
  if (!col.editable) return Refuse("Editing this field");
  if (settings_.freeze && col.field != settings_.frozen_field) {
    platform::FlushKeys();
    return;
  }
  const uint16_t field = col.field;
  const int len = db::FieldLen(field);
  // Only a text field may be wider than its cell: its part beyond the cell
  // is kept as it is. Others are edited whole or not at all.
  const int date_width = base::Shared().Century ? 10 : 8;
  if ((col.type == 'N' && col.cell_width < len) || (col.type == 'D' && col.cell_width < date_width))
    return Refuse("Editing this field");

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

  // The field's text as stored, edited as text of its type: nothing of it
  // passes through a number or a date of the caller's buffer.
  const std::string stored = db::FieldText(field);
  const base::SharedState& shared = base::Shared();
  platform::CharTable chars(page_);
  std::string start, text, tail;
  const int x = ScreenCol(cur_);
  const int row = CursorScreenRow();
  switch (col.type) {
    case 'C': {
      std::string whole;
      if (!chars.FromStored(stored, &whole))
        return ShowRefusal("This text holds too many different characters to edit. Press any key...");
      start = whole.substr(0, static_cast<size_t>(col.cell_width));
      tail = whole.substr(start.size());
      chars.SetCapacity(len, chars.ToStored(tail));
      text = start;
      PlaceField(x, row, "", &text, forms::kString, col.cell_width, 0);
      forms::SetGetChars(EditChars(chars));
      break;
    }
    case 'D':
      start = Trimmed(stored).empty() ? db::BlankDate(shared.DateLayout, shared.Century)
                                      : db::DateToText(stored.data(), shared.DateLayout, shared.Century);
      text = start;
      PlaceField(x, row, "", &text, forms::kDate, len, 0);
      break;
    case 'L':
      start = stored.substr(0, 1);
      text = start;
      PlaceField(x, row, "", &text, forms::kString, 1, 0);
      forms::Picture("L");  // the country's letters for true and false
      break;
    default: {  // N: the number's own text; digits, sign, decimal character and blanks
      start = NumberShown(stored, 0);
      text = start;
      PlaceField(x, row, "", &text, forms::kString, len, 0);
      // Typed over with a character of a number, the number is typed anew
      // (any other key leaves it as it is); F2 goes behind it.
      const int next = by_f2 ? -1 : platform::PeekKey();
      const bool anew = (next >= '0' && next <= '9') || next == '-' || next == ' ' ||
                        next == static_cast<uint8_t>(screen::DecimalChar());
      const std::string function = by_f2 ? "@E " : anew ? "@K " : "";
      forms::Picture(function + std::string(static_cast<size_t>(len), '#'));
      break;
    }
  }
  if (by_f2 && col.type != 'N') forms::Picture("@E");
  forms::READ();
  if (Deleted()) Paint(x, row, col.cell_width, Colours().deleted_cell);

  // The text to the file, checked for the field's type and width; only
  // this field's bytes change.
  std::string new_text;
  bool changed = EditedText(col, start, text, tail, chars, &new_text);
  if (changed) {
    const db::FieldFit fit = db::ReplaceField(field, new_text);
    if (fit == db::FieldFit::kStored) {
      db::CommitDbf();
    } else {
      changed = false;
      DrawRow(cursor_row_);
      ShowRefusal(db::FieldFitText(fit) + ": " + db::Field(field) + " is " + TypeText(field) + ". Press any key...");
    }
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
    case forms::key::kUp: Up(); break;
    case forms::key::kDown: Down(); break;
    case forms::key::kLeft: Left(); break;
    case forms::key::kRight: Right(); break;
    default:  // Enter, and any other key
      if (move_right_) Right();
      break;
  }
}

// ---- append, pack, mark ---------------------------------------------------

void Session::Append() {
  if (settings_.no_append || settings_.no_modify) return Refuse("Appending Records");
  if (RefusedReadOnly("Appending Records")) return;
  if (!AskYesNo(base::Cut("Proceed to append record? ", InnerWidth() - 1))) return;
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
  if (RefusedReadOnly("Packing")) return;
  const IndexEngine& engine = CurrentIndexEngine();
  // An open index that cannot be built again would point at moved records.
  if (index_open_ && (engine.Index_On == nullptr || engine.SetIndex == nullptr)) return Refuse("Packing");
  if (AskYesNo(base::Cut("Confirm remove all records marked for deletion? (Pack) ", InnerWidth() - 1))) {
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
        Put(inner_.x1, plan_.prompt, "Indexing " + screen::TrimRight(order.file_name) + "...", base::Shared().SayColor);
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
  if (settings_.no_delete || settings_.no_modify) return Refuse(deleted ? "Recalling Records" : "Deleting Records");
  if (RefusedReadOnly(deleted ? "Recalling Records" : "Deleting Records")) return;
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
  // The key is text of the file: edited in its code page.
  platform::CharTable chars(page_);
  std::string text;
  if (!chars.FromStored(CurrentKey().substr(0, 70), &text)) text.clear();
  PushPrompt();
  BlankPrompt();
  const int width = std::clamp(static_cast<int>(text.size()), 1, std::max(1, InnerWidth() - 6));
  text.resize(static_cast<size_t>(width), ' ');
  PromptField("Find: ", &text, forms::kString, width);
  forms::SetGetChars(EditChars(chars));
  forms::READ();
  const std::string key = screen::TrimRight(chars.ToStored(text));
  engine.FIND(key);
  if (!engine.Found()) {
    BlankPrompt();
    std::u32string shown = platform::DecodeText(page_, key) + U" NOT found. Press any key...";
    shown.resize(std::min(shown.size(), static_cast<size_t>(InnerWidth())));
    PutChars(inner_.x1, plan_.prompt, shown, base::Shared().SayColor);
    screen::PlaceCursorAt(
        screen::CellIndex(plan_.prompt, std::min(inner_.x1 + static_cast<int>(shown.size()), inner_.x2)));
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
  // It spans the screen, as the command's field runs on from row to row.
  const int right = platform::ScreenCols();
  screen::PushWindow(1, 9, static_cast<uint8_t>(right), 14);
  screen::DrawBox(8, 0, 13, right - 1, 2, "Browse Command");  // rows 9..14, columns 1..right
  std::string text = command_;
  PlaceField(1, 10, "", &text, forms::kString, static_cast<int>(kMaxCommand), 0);
  forms::READ();
  screen::PopWindow();
  command_ = screen::TrimRight(text).substr(0, kMaxCommand);
  if (!rows_.empty() && rows_[0] != 0) db::GO(rows_[0]);
  if (!SetUp()) ended_ = true;
}

}  // namespace korvelt::browse::internal
