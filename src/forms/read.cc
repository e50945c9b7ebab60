#include "forms/read.h"

#include <algorithm>
#include <optional>

#include "base/base.h"
#include "forms/field_chars.h"
#include "forms/field_text.h"
#include "forms/get_item.h"
#include "forms/picture.h"
#include "forms/range_check.h"
#include "forms/validation.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "screen/cells.h"
#include "screen/country.h"
#include "screen/cursor.h"
#include "screen/message.h"
#include "screen/text.h"

namespace korvelt::forms {

using internal::GetItem;
using namespace key;  // the translated key codes

namespace {

constexpr int kFirstKeyProc = 59;
constexpr int kLastKeyProc = 113;
constexpr int kLastReachable = 104;

struct ReadState {
  int8_t read_exit = 0;
  uint8_t last_key = 0;
  uint8_t current_get = 0;
  std::string* edit_buffer = nullptr;
  bool esc_allowed = false;
  bool repaint = true;
  GetProc key_procs[kLastKeyProc - kFirstKeyProc + 1] = {};
};

ReadState& State() {
  static ReadState state;
  return state;
}

struct Key {
  uint8_t code;            // after translation: what LastKey gives
  bool extended = false;   // a function key 59..104, kept as its scan code
  bool character = false;  // a character to type (typed 240 and 241 are no End or PgDn)
  bool pasted = false;     // pasted: a character, or a line break that acts as Enter
  char32_t typed = 0;      // a character beyond ASCII, as typed
};

// Whether a plain code below 32 is one of the keys above; any other is a
// control character that no field takes.
bool IsEditingKey(uint8_t code) {
  switch (code) {
    case kCtrlA:
    case kCtrlB:
    case kCtrlC:
    case kRight:
    case kUp:
    case kCtrlF:
    case kDel:
    case kBackspace:
    case kCtrlJ:
    case kHome:
    case kEnter:
    case kCtrlQ:
    case kPgUp:
    case kLeft:
    case kCtrlT:
    case kCtrlU:
    case kIns:
    case kCtrlW:
    case kDown:
    case kCtrlY:
    case kNothing:
    case kEsc: return true;
    default: return false;
  }
}

Key Command(uint8_t code) { return Key{code}; }

Key ReadTranslatedKey() {
  const platform::FieldKey typed = platform::ReadFieldKey();
  const uint8_t first = typed.byte;
  const bool is_character = first >= ' ' || (first == 0 && typed.scan == platform::scan::kCharacter);
  if (typed.pasted) {
    // Text only: a pasted line break is Enter, nothing else is a key.
    if (first == kEnter) return Key{kEnter, false, false, true};
    if (is_character) return Key{first, false, true, true, typed.ch};
    return Key{kNothing, false, false, true};
  }
  if (is_character) return Key{first, false, true, false, typed.ch};
  if (first != 0) {
    if (first == platform::kKeyTab || !IsEditingKey(first)) return Command(kNothing);
    return Command(first);
  }
  namespace scan = platform::scan;
  const uint8_t code = typed.scan;
  switch (code) {
    case scan::kUp: return Command(kUp);
    case scan::kRight: return Command(kRight);
    case scan::kDown: return Command(kDown);
    case scan::kLeft: return Command(kLeft);
    case scan::kIns: return Command(kIns);
    case scan::kDel: return Command(kDel);
    case scan::kHome: return Command(kHome);
    case scan::kEnd: return Command(kEnd);
    case scan::kPgUp: return Command(kPgUp);
    case scan::kPgDn: return Command(kPgDn);
    case scan::kCtrlEnd: return Command(kCtrlW);
    case scan::kCtrlRight: return Command(kCtrlB);
    case scan::kCtrlLeft: return Command(kNothing);
    default: break;
  }
  if (code >= kFirstKeyProc && code <= kLastReachable) return Key{code, true};
  return Command(kNothing);
}

bool IsWordChar(char ch) {
  const auto c = static_cast<uint8_t>(ch);
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 128 && c <= 154) ||
         (c >= 160 && c <= 167);
}

// Editing one field: its text, the cursor as a position in the field
// (0-based; -1 is before it, width behind it) and where to go next.
class FieldEdit {
 public:
  FieldEdit(GetItem& item, int field, int count)
      : item_(item), width_(item.width > 0 ? item.width : 0), field_(field), count_(count), next_field_(field) {}

  // Edits the field and returns the number of the field to edit next, or
  // -1 when READ ends.
  int Run() {
    ReadState& s = State();
    text_ = internal::EditText(item_);
    internal::DrawEditText(item_, text_);
    pos_ = 0;
    if (item_.entry) CallProcedure(item_.entry, false);
    if (item_.function_letter == 'E') pos_ = EndPosition();
    bool first_key = true;
    uint8_t previous = kNothing;
    bool time_ok = true;  // the time check runs after every key
    for (;;) {
      if (item_.has_picture())
        while (pos_ < width_ - 1 && internal::IsLiteral(item_, pos_)) ++pos_;
      screen::PlaceCursorAt(internal::FieldCell(item_, pos_));
      Key key = ReadTranslatedKey();
      if (key.typed != 0) {  // as the field's text holds it, or no key
        const int b = internal::TypedByte(item_, key.typed, key.code);
        key.code = b < 0 ? uint8_t{kNothing} : static_cast<uint8_t>(b);
        key.character = b >= 0;
      }
      s.last_key = key.code;
      const int key_pos = pos_;
      if (item_.kind == kReal && key.character) {
        key.code = RealKey(key.code);
        key.character = key.code != kNothing;
      }
      Handle(key, first_key);
      first_key = false;
      const char decimal = screen::DecimalChar();
      if (item_.kind == kReal && key.character && key.code == static_cast<uint8_t>(decimal)) AfterDecimal();
      if (key.code == kEnter && !key.character && typed_ && width_ > 1 && IsWholeNumberKind())
        AfterEnter(key_pos, previous);
      if (item_.kind == kTime) time_ok = TimeCheck();
      previous = key.character ? uint8_t{kNothing} : key.code;
      if (!Leaving()) continue;
      if (key.pasted && field_ == count_ && pos_ >= width_) {
        // A paste never ends the READ: past the last field's end it stops
        // where it stands, and the rest of it is dropped.
        pos_ = key_pos;
        platform::DropPaste();
        continue;
      }
      if (abandoned_ || Passes(time_ok)) break;
      // Back to the first position, still in the field, with the text as
      // it was checked: Enter checks it again, it does not cut it at the
      // cursor. What is left of a paste would land in the wrong place.
      if (key.pasted) platform::DropPaste();
      pos_ = 0;
      next_field_ = field_;
      pending_exit_.reset();
      typed_ = false;
    }
    // Esc and Ctrl-Q leave the variable as it was when the field was
    // entered; every other way out has passed the checks.
    if (!abandoned_) internal::StoreText(item_, text_);
    internal::ShowActive(item_, internal::FieldText(item_));
    if (pending_exit_) s.read_exit = *pending_exit_;
    int next = next_field_;
    if (next >= 1 && next <= count_) next += pos_ >= width_ ? 1 : -1;
    return next < 1 || next > count_ ? -1 : next;
  }

 private:
  bool Literal(int p) const { return internal::IsLiteral(item_, p); }
  void Redraw() { internal::DrawEditText(item_, text_); }

  bool IsWholeNumberKind() const {
    const uint8_t k = item_.kind;
    return k == kByte || k == kReal || k == kInteger || k == kShortInt || k == kLongInt;
  }

  bool Leaving() const {
    return pos_ < 0 || pos_ >= width_ || next_field_ < 1 || next_field_ > count_ || next_field_ != field_;
  }

  // Behind the last non-blank character, back over literals, kept inside
  // the field.
  int EndPosition() const {
    int p = static_cast<int>(screen::TrimRight(text_).size());
    while (p > 0 && Literal(p)) --p;
    if (p > width_ - 1) p = width_ - 1;
    return p < 0 ? 0 : p;
  }

  // The decimal character and "-" of a real field where they make no sense
  // count as no key.
  uint8_t RealKey(uint8_t code) const {
    const char decimal = screen::DecimalChar();
    const size_t found = item_.picture_text().find(decimal);
    const int decimal_at = found == std::string_view::npos ? 0 : static_cast<int>(found) + 1;
    const int cursor = pos_ + 1;  // from 1
    if (code == static_cast<uint8_t>(decimal)) {
      if (decimal_at == 0 || cursor > decimal_at + 1) return kNothing;
    } else if (code == '-') {
      const size_t minus = text_.find('-');
      const int minus_at = minus == std::string::npos ? 0 : static_cast<int>(minus) + 1;
      if (decimal_at != 0 && cursor > decimal_at) return kNothing;
      if (cursor != 1 && !(minus_at != 0 && minus_at >= cursor - 1)) return kNothing;
    }
    return code;
  }

  void Handle(Key key, bool first_key) {
    ReadState& s = State();
    if (key.extended) {
      if (GetProc proc = s.key_procs[key.code - kFirstKeyProc]) CallProcedure(proc, true);
      return;
    }
    if (key.character) {
      Type(static_cast<char>(key.code), first_key);
      return;
    }
    switch (key.code) {
      case kBackspace:
        if (pos_ > 0) {
          int p = pos_ - 1;
          while (p > 0 && Literal(p)) --p;
          pos_ = p;
          DeleteAt(p);
        }
        break;
      case kLeft:
        --pos_;
        while (pos_ >= 0 && Literal(pos_)) --pos_;
        if (pos_ < 0 && field_ == 1) pending_exit_ = kReadBackward;
        break;
      case kRight:
        ++pos_;
        while (pos_ < width_ && Literal(pos_)) ++pos_;
        break;
      case kUp:
        pos_ = -1;
        if (field_ == 1) pending_exit_ = kReadBackward;
        break;
      case kDown:
      case kEnter:
      case kCtrlJ: pos_ = width_; break;
      case kHome: pos_ = 0; break;
      case kEnd: pos_ = EndPosition(); break;
      case kPgUp:
        // Field 2, left backwards: the move on makes it field 1.
        next_field_ = 2;
        pos_ = -1;
        break;
      case kCtrlC:
        next_field_ = count_ - 1;
        pos_ = width_;
        break;
      case kCtrlW:
      case kPgDn:
        pending_exit_ = kReadSave;
        next_field_ = -1;
        break;
      case kCtrlQ:
        pending_exit_ = kReadQuit;
        next_field_ = -1;
        abandoned_ = true;
        break;
      case kEsc:
        if (s.esc_allowed) {
          pending_exit_ = kReadEsc;
          next_field_ = -1;
          abandoned_ = true;
        }
        break;
      case kDel: DeleteAt(pos_); break;
      case kCtrlY:
        for (int i = pos_; i < width_; ++i)
          if (i >= 0 && !Literal(i)) text_[i] = ' ';
        Redraw();
        break;
      case kCtrlT: DeleteWordOrBlanks(); break;
      case kIns:
        screen::SetOverwrite(!screen::Overwrite());
        screen::SetCursor(screen::ModeShape());
        break;
      case kCtrlU:  // the text as it was: nothing typed any more
        text_ = internal::EditText(item_);
        Redraw();
        pos_ = 0;
        typed_ = false;
        break;
      case kCtrlF:
        if (!item_.has_picture()) NextWord();
        break;
      case kCtrlA:
        if (!item_.has_picture()) PreviousWord();
        break;
      default: break;  // Ctrl-B, Ctrl-Z, Tab, Ctrl-Left, control characters
    }
  }

  void Type(char c, bool first_key) {
    if (first_key && item_.function_letter == 'K') {
      for (int i = 0; i < width_; ++i)
        if (!Literal(i)) text_[i] = ' ';
      Redraw();
    }
    const std::string_view picture = item_.picture_text();
    const bool in_template = item_.has_picture() && pos_ < static_cast<int>(picture.size());
    bool accepted = pos_ >= 0 && pos_ < width_ && KindAccepts(item_.kind, c);
    if (accepted && in_template) accepted = IsTemplateChar(picture[pos_]) && TemplateAccepts(picture[pos_], c);
    if (!accepted) {
      screen::Beep();
      return;
    }
    // Upper-casing knows code page 437 alone: another table's bytes stay.
    const bool caseable = !item_.chars || static_cast<uint8_t>(c) < 0x80;
    if (in_template && caseable) c = TemplateCase(picture[pos_], c);
    if (item_.function_letter == '!' && caseable) c = screen::UpperChar(c);
    const std::string before = text_;
    if (screen::Overwrite()) {
      text_[pos_] = c;
    } else {
      const int end = RunEnd(pos_);
      for (int i = end - 1; i > pos_; --i) text_[i] = text_[i - 1];
      text_[pos_] = c;
    }
    if (!internal::TextFits(item_, text_)) {
      text_ = before;
      return;
    }
    typed_ = true;
    Redraw();
    ++pos_;
    while (pos_ < width_ && Literal(pos_)) ++pos_;
  }

  // The first literal after p, or the width.
  int RunEnd(int p) const {
    int end = p + 1;
    while (end < width_ && !Literal(end)) ++end;
    return end;
  }

  void DeleteAt(int p) {
    if (p < 0 || p >= width_ || Literal(p)) return;
    const int end = RunEnd(p);
    for (int i = p; i < end - 1; ++i) text_[i] = text_[i + 1];
    text_[end - 1] = ' ';
    Redraw();
  }

  void DeleteWordOrBlanks() {
    if (pos_ < 0 || pos_ >= width_) return;
    const bool blanks = text_[pos_] == ' ';
    if (!blanks && !IsWordChar(text_[pos_])) return;
    for (;;) {
      const char here = text_[pos_];
      if (blanks ? here != ' ' : !IsWordChar(here)) return;
      const std::string before = text_;
      DeleteAt(pos_);
      if (text_ == before) return;
    }
  }

  void NextWord() {
    int i = pos_;
    while (i < width_ && text_[i] != ' ') ++i;
    while (i < width_ && text_[i] == ' ') ++i;
    pos_ = i < width_ ? i : EndPosition();
  }

  void PreviousWord() {
    int i = pos_ - 1;
    while (i >= 0 && text_[i] == ' ') --i;
    while (i > 0 && text_[i - 1] != ' ') --i;
    pos_ = i < 0 ? 0 : i;
  }

  // A number's text made again, right-aligned in the width with the
  // field's decimals; "*" over the width when it does not fit.
  std::string Renumber(std::string_view digits) const {
    std::string t = internal::RealText(screen::StrToReal(digits), width_, item_.decimals);
    if (static_cast<int>(t.size()) > width_) t.assign(static_cast<size_t>(width_), '*');
    return t;
  }

  // The decimal character typed in a real field: the integer part is made
  // again and the cursor goes to the decimals.
  void AfterDecimal() {
    const char decimal = screen::DecimalChar();
    const std::string whole = screen::TrimLeft(screen::TrimRight(text_.substr(0, text_.find(decimal))));
    std::string t = Renumber(whole);
    const size_t at = t.find(decimal);
    if (!whole.empty() && whole[0] == '-' && t.find('-') == std::string::npos && at != std::string::npos && at > 0)
      t[at - 1] = '-';
    text_ = t;
    Redraw();
    if (at != std::string::npos) pos_ = static_cast<int>(at);
  }

  // Enter after typing in a number field: only what stands left of the
  // cursor counts, unless the cursor was moved there on purpose.
  void AfterEnter(int key_pos, uint8_t previous) {
    const bool moved =
        previous == kRight || previous == kBackspace || previous == kHome || previous == kLeft || previous == kEnd;
    std::string part = moved ? text_ : text_.substr(0, static_cast<size_t>(std::max(key_pos, 0)));
    text_ = Renumber(screen::TrimLeft(screen::TrimRight(part)));
    Redraw();
  }

  bool TimeCheck() {
    const std::string before = text_;
    const bool ok = TimeValid(text_);
    if (text_ != before) Redraw();
    return ok;
  }

  bool Passes(bool time_ok) {
    if ((item_.kind == kDate && !DateValid(text_)) || (item_.kind == kTime && !time_ok)) {
      screen::Beep();
      return false;
    }
    if (!internal::InRange(item_, text_)) {
      screen::Beep();
      pos_ = 0;
      internal::ShowRangeMessage(item_);
      return false;
    }
    return true;
  }

  // A field or key procedure at the deeper GET level, with CurrentGet and
  // EditBuffer set; whatever it leaves there is freed.
  void CallProcedure(GetProc proc, bool key_procedure) {
    ReadState& s = State();
    const uint8_t saved_get = s.current_get;
    std::string* saved_buffer = s.edit_buffer;
    s.current_get = static_cast<uint8_t>(item_.number);
    s.edit_buffer = &text_;
    internal::RaiseLevel();
    proc();
    internal::LowerLevel();
    text_ = internal::FitWidth(item_, text_);
    if (key_procedure) internal::PutLiterals(item_, text_);
    Redraw();
    s.current_get = saved_get;
    s.edit_buffer = saved_buffer;
  }

  GetItem& item_;
  const int width_;
  const int field_;
  const int count_;
  int next_field_;
  std::string text_;
  int pos_ = 0;
  bool typed_ = false;
  bool abandoned_ = false;  // Esc or Ctrl-Q: no checks, nothing stored
  std::optional<int8_t> pending_exit_;
};

}  // namespace

void READ() {
  ReadState& s = State();
  s.last_key = 0;
  s.read_exit = kReadForward;
  const int count = internal::ListCount();
  if (count == 0) return;
  for (int i = 1; i <= count; ++i) {
    const GetItem& item = *internal::ListItem(i);
    internal::ShowActive(item, internal::FieldText(item));
  }
  const uint16_t shape = screen::ReadCursorShape();
  screen::SetCursor(screen::ModeShape());
  int field = 1;
  while (field != -1) {
    GetItem& item = *internal::ListItem(field);
    platform::SetTextAttr(item.say_color);
    field = FieldEdit(item, field, count).Run();
  }
  // A paste was for this form only.
  platform::DropPaste();
  if (s.repaint)
    for (int i = 1; i <= count; ++i) internal::Repaint(*internal::ListItem(i));
  ClearGets();
  platform::SetTextAttr(base::Shared().SayColor);
  screen::SetCursor(shape);
}

void SetKeyProc(uint8_t key, GetProc proc) {
  if (key < kFirstKeyProc || key > kLastKeyProc) return;
  State().key_procs[key - kFirstKeyProc] = proc;
}

void AllowEsc() { State().esc_allowed = true; }
bool EscAllowed() { return State().esc_allowed; }
void RepaintOn() { State().repaint = true; }
void RepaintOff() { State().repaint = false; }
int8_t ReadExit() { return State().read_exit; }
uint8_t LastKey() { return State().last_key; }
uint8_t CurrentGet() { return State().current_get; }
std::string* EditBuffer() { return State().edit_buffer; }

void StartRead() { State() = ReadState{}; }

}  // namespace korvelt::forms
