/*
 * Keeps a fixed table of owned GET records for each nesting level, with a count per level and the
 * delimiters set for new fields. SayGet refuses a field when the level has no list or is full.
 * Otherwise it allocates the record with its caption and any date, time or real picture, then
 * fills in the position, colours, width and default integer range. It stores the record in the
 * next slot and draws it passive. SetGetProc, SetGetChars and Picture then refine the record that
 * LastItem returns. LowerLevel clears the list of the level it leaves.
 */
#include "forms/get_list.h"

#include <algorithm>
#include <memory>

#include "base/base.h"
#include "base/error.h"
#include "forms/field_text.h"
#include "forms/get_item.h"
#include "forms/picture.h"
#include "platform/console.h"
#include "platform/memory.h"
#include "screen/country.h"
#include "screen/message.h"
#include "screen/say.h"

namespace korvelt::forms {

using internal::GetItem;

namespace {

// A GET record from TryNew, destroyed and released with its owner.
struct DeleteItem {
  // Releases through platform::Delete, the counterpart of the TryNew that made the record.
  void operator()(GetItem* item) const { platform::Delete(item); }
};
using OwnedItem = std::unique_ptr<GetItem, DeleteItem>;

// Records sit at items[level - 1][number - 1]. Only the first count[level - 1] slots of a level
// are ever filled, because SayGet undoes its count on failure before placing.
struct GetListState {
  int level = 1;
  OwnedItem items[internal::kLevels][kMaxGets];
  int count[internal::kLevels] = {};
  std::string left_delimiter;
  std::string right_delimiter;
};

GetListState& State() {
  static GetListState state;
  return state;
}

// RaiseLevel has no upper bound, so a level past kLevels can exist; this test keeps such a level
// away from the arrays.
bool LevelHoldsList(int level) { return level >= 1 && level <= internal::kLevels; }

void ClearLevel(int level) {
  if (!LevelHoldsList(level)) return;
  GetListState& s = State();
  for (int i = 0; i < s.count[level - 1]; ++i) s.items[level - 1][i].reset();
  s.count[level - 1] = 0;
}

// The default width and range of the integer kinds.
struct IntegerDefaults {
  int width;
  std::string low, high;
};

// The ifs run in order, so a width that is set to its default falls into the later tests. For
// example, a byte with width 0 becomes width 3 and takes the range "0".."255". A width with no
// matching test, such as a byte of width 1, keeps an empty low bound, and SayGet then turns the
// range off.
IntegerDefaults Defaults(uint8_t kind, int width) {
  IntegerDefaults d{width, "", ""};
  switch (kind) {
    case kByte:
      if (d.width == 0) d.width = 3;
      if (d.width == 2) d = {2, "0", "99"};
      if (d.width >= 3) d = {d.width, "0", "255"};
      break;
    case kWord:
      if (d.width == 0) d.width = 5;
      if (d.width >= 2 && d.width <= 4) d = {d.width, "0", std::string(d.width, '9')};
      if (d.width >= 5) d = {d.width, "0", "65535"};
      break;
    case kInteger:
      if (d.width == 0) d.width = 6;
      if (d.width == 5) d = {5, "-9999", "32767"};
      if (d.width >= 6) d = {d.width, "-32768", "32767"};
      break;
    case kShortInt:
      if (d.width == 0) d.width = 3;
      if (d.width == 3) d = {3, "-99", "127"};
      if (d.width >= 4) d = {d.width, "-128", "127"};
      break;
    case kLongInt:
      if (d.width == 0) d.width = 11;
      // Ten characters: a minus sign and nine nines, so the low bound fits the width.
      if (d.width == 10) d = {10, "-" + std::string(9, '9'), "2147483647"};
      if (d.width >= 11) d = {d.width, "-2147483648", "2147483647"};
      break;
    default: break;
  }
  return d;
}

// The real's template: width "#", the decimal character at position
// width - decimals (from 1) when there are decimals.
std::string RealTemplate(int width, int decimals) {
  // For example, width 8 with 2 decimals gives at = 6 and the template "#####.##". When decimals
  // is 0, or when decimals is at least the width, the template is all "#".
  std::string t(static_cast<size_t>(width), '#');
  const int at = width - decimals;
  if (decimals > 0 && at >= 1 && at <= width) t[at - 1] = screen::DecimalChar();
  return t;
}

}  // namespace

namespace internal {

// The first byte holds the length, so the text is cut to 255 to fit a uint8_t. For example, "Name"
// is held as 5 bytes: 4, then N, a, m, e.
bool OwnedText::Make(std::string_view text) {
  if (text.size() > 255) text = text.substr(0, 255);
  if (!bytes_.Allocate(text.size() + 1)) return false;
  bytes_[0] = static_cast<uint8_t>(text.size());
  std::copy(text.begin(), text.end(), bytes_.get() + 1);
  return true;
}

int GetLevel() { return State().level; }
void RaiseLevel() { ++State().level; }
// Level 1 is never left. The deeper level's fields are freed before the level drops, so a
// procedure's leftover GETs do not outlive it.
void LowerLevel() {
  if (State().level <= 1) return;
  ClearLevel(State().level);
  --State().level;
}

// A level past kLevels reports 0, so LastItem gives nullptr there.
int ListCount() {
  const int level = State().level;
  return LevelHoldsList(level) ? State().count[level - 1] : 0;
}

GetItem* ListItem(int number) { return State().items[State().level - 1][number - 1].get(); }

GetItem* LastItem() {
  const int n = ListCount();
  return n > 0 ? ListItem(n) : nullptr;
}

// Clears both levels before resetting the level, so no record from an earlier run stays owned.
void StartGetList() {
  for (int level = 1; level <= kLevels; ++level) ClearLevel(level);
  State().level = 1;
  State().left_delimiter.clear();
  State().right_delimiter.clear();
}

}  // namespace internal

void SayGet(int a, int b, std::string_view say, void* value, uint8_t kind, uint8_t width, uint8_t decimals) {
  if (say.size() > 255) say = say.substr(0, 255);
  int x, y;
  screen::FromRowCol(a, b, &x, &y);
  GetListState& s = State();
  // A level past kLevels has no list to take the field; the message is written where the field
  // would have gone.
  if (s.level == 255 || !LevelHoldsList(s.level)) {
    platform::GotoXY(x, y);
    platform::WriteLn("SayGet nesting limit exceeded");
    return;
  }
  int& count = s.count[s.level - 1];
  if (count >= kMaxGets) {
    platform::GotoXY(x, y);
    platform::WriteLn("Too many GETs");
    return;
  }

  // The count is raised first so that the record's number can be taken from it; each failure path
  // below lowers it again.
  ++count;
  OwnedItem item(platform::TryNew<GetItem>());
  bool ok = item && item->say.Make(say);
  std::string picture;
  if (ok) {
    // The date template follows the DateLayout and Century in force at placing time. A time field
    // gets "99:99" for width 5 and "99:99:99" for any other width.
    const bool century = base::Shared().Century;
    switch (kind) {
      case kDate: picture = std::string(DateTemplate(base::Shared().DateLayout, century)); break;
      case kTime: picture = width == 5 ? "99:99" : "99:99:99"; break;
      case kReal: picture = RealTemplate(width, decimals); break;
      default: break;
    }
    // Only date, time and real fields get a picture here; the other kinds start without one until
    // Picture gives them one.
    if (kind == kDate || kind == kTime || kind == kReal) ok = item->picture.Make(picture);
  }
  // A null record from TryNew counts as no memory, the same as a failed caption or picture.
  // Returning destroys item, which releases the record and the texts it holds.
  if (!ok) {  // what was allocated for the field goes with item
    platform::GotoXY(x, y);
    screen::FatalError(base::kErrMemory, "Insufficient Memory for GET");
    --count;
    return;
  }

  const base::SharedState& shared = base::Shared();
  item->row = y;
  item->column = x;
  item->kind = kind;
  item->variable = value;
  item->left_delimiter = s.left_delimiter;
  item->right_delimiter = s.right_delimiter;
  item->say_color = shared.SayColor;
  item->get_color = shared.GetColor;
  item->decimals = decimals;
  item->width = 1;
  item->number = count;
  item->function_letter = internal::kNoFunction;
  item->entry = nullptr;
  item->field_column = x + static_cast<int>(say.size());

  switch (kind) {
    case kByte:
    case kWord:
    case kInteger:
    case kShortInt:
    case kLongInt: {
      IntegerDefaults d = Defaults(kind, width);
      item->width = d.width;
      // The range is on only when Defaults gave a low bound.
      item->range_on = !d.low.empty();
      item->low = d.low;
      item->high = d.high;
      break;
    }
    // The width argument is ignored here; 10 and 8 match the lengths of the four-digit and
    // two-digit year templates.
    case kDate: item->width = shared.Century ? 10 : 8; break;
    case kTime: item->width = width == 5 ? 5 : 8; break;
    case kReal: item->width = width; break;
    case kString: {
      const auto* text = static_cast<const std::string*>(value);
      // Width 0 takes the string's current length, capped at 255.
      item->width = width != 0 ? width : static_cast<int>(std::min<size_t>(text->size(), 255));
      break;
    }
    default: break;  // boolean and character: width 1
  }
  if (!item->left_delimiter.empty()) ++item->field_column;
  // For example, a field at column 17 with width 8 ends at column 24. An end past 80 runs on into
  // the next rows.
  item->end_column = item->field_column + item->width - 1;
  // The slot now owns the record; placed refers to the slot, since item is empty after the move.
  const OwnedItem& placed = s.items[s.level - 1][count - 1] = std::move(item);

  internal::ShowPassive(*placed);
  // The cursor goes one cell past the field, beyond the room for a right delimiter, only when the
  // field ends within the row.
  if (placed->end_column < 80) platform::GotoXY(placed->end_column + 2, y);
}

void SayGet(int x, int y, std::string_view say, BooleanByte value) { SayGet(x, y, say, value.value, kBoolean, 1, 0); }
void SayGet(int x, int y, std::string_view say, bool& value) {
  // The raw SayGet writes one byte for a boolean, so a bool must be exactly that size.
  static_assert(sizeof(bool) == 1, "a bool is bound as an 8-bit boolean");
  SayGet(x, y, say, &value, kBoolean, 1, 0);
}
void SayGet(int x, int y, std::string_view say, char& value) { SayGet(x, y, say, &value, kChar, 1, 0); }
void SayGet(int x, int y, std::string_view say, uint8_t& value, uint8_t width) {
  SayGet(x, y, say, &value, kByte, width, 0);
}
void SayGet(int x, int y, std::string_view say, int8_t& value, uint8_t width) {
  SayGet(x, y, say, &value, kShortInt, width, 0);
}
void SayGet(int x, int y, std::string_view say, uint16_t& value, uint8_t width) {
  SayGet(x, y, say, &value, kWord, width, 0);
}
void SayGet(int x, int y, std::string_view say, int16_t& value, uint8_t width) {
  SayGet(x, y, say, &value, kInteger, width, 0);
}
void SayGet(int x, int y, std::string_view say, int32_t& value, uint8_t width) {
  SayGet(x, y, say, &value, kLongInt, width, 0);
}
void SayGet(int x, int y, std::string_view say, double& value, uint8_t width, uint8_t decimals) {
  SayGet(x, y, say, &value, kReal, width, decimals);
}
void SayGet(int x, int y, std::string_view say, std::string& value, TextKind kind, uint8_t width, bool trim) {
  // The trim flag travels in the decimals argument, because a string field reads a non-zero
  // decimals as trimming on store.
  SayGet(x, y, say, &value, static_cast<uint8_t>(kind), width, trim ? 1 : 0);
}

void SetGetProc(GetProc proc) {
  // Only the field placed last takes the procedure; with an empty list nothing happens.
  if (GetItem* item = internal::LastItem()) item->entry = proc;
}

void SetGetChars(platform::CharTable* chars) {
  GetItem* item = internal::LastItem();
  if (!item) return;
  item->chars = chars;
  // The field is redrawn at once, so its text shows through the new table.
  internal::ShowFieldPassive(*item);  // its text as the table's characters
}

// Only the current level is freed; a deeper or outer level's list is left alone.
void ClearGets() { ClearLevel(State().level); }

int GetCount() { return internal::ListCount(); }

void SetDelimiters(std::string_view left, std::string_view right) {
  // Only the first character is kept, and an empty argument stays empty. Fields already placed
  // keep the delimiters they copied.
  State().left_delimiter.assign(left.substr(0, 1));
  State().right_delimiter.assign(right.substr(0, 1));
}

DelimiterPair GetDelimiters() { return {State().left_delimiter, State().right_delimiter}; }

}  // namespace korvelt::forms
