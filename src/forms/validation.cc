/*
 * Checks field text for READ and draws the range message. Range stores limits, cut and held to the
 * kind's capacity, on the item placed last, and InRange later compares field text with them
 * through Comparable. KindAccepts screens single keystrokes, while DateValid and TimeValid test a
 * whole field text. ShowFieldMessage saves the message row, writes over it, waits for a key and
 * then puts the row back.
 */
#include "forms/validation.h"

#include <algorithm>

#include "base/base.h"
#include "forms/get_item.h"
#include "forms/get_list.h"
#include "forms/picture.h"
#include "forms/range_check.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "screen/cells.h"
#include "screen/country.h"
#include "screen/message.h"
#include "screen/text.h"

namespace korvelt::forms {

namespace {

// Positions past the end of text come back as blanks, so Part("12:3", 3, 2) gives "3 ".
std::string Part(std::string_view text, size_t at, size_t length) {
  std::string part(length, ' ');
  for (size_t i = 0; i < length; ++i)
    if (at + i < text.size()) part[i] = text[at + i];
  return part;
}

// Year, month and day of a date text laid out by `layout` in a field of
// `width` (10 with the four-digit year, else 8).
struct DateParts {
  std::string year, month, day;
};

// Layout 1 puts the year first, with the month after the first separator and the day three places
// later. Layout 0 is month/day/year, and any other layout is day/month/year. In both of those the
// year starts at 6.
DateParts SplitDate(std::string_view text, uint8_t layout, size_t width) {
  const bool long_year = width >= 10;
  if (layout == 1) {
    const size_t sep = long_year ? 4 : 2;  // the first separator
    return {Part(text, 0, long_year ? 4 : 2), Part(text, sep + 1, 2), Part(text, sep + 4, 2)};
  }
  const std::string year = Part(text, 6, long_year ? 4 : 2);
  if (layout == 0) return {year, Part(text, 0, 2), Part(text, 3, 2)};
  return {year, Part(text, 3, 2), Part(text, 0, 2)};
}

// A date, time or number as one comparable number.
double Comparable(const internal::GetItem& item, std::string_view text, bool limit) {
  // A negative width counts as 0, which selects the short forms.
  const size_t width = static_cast<size_t>(std::max(item.width, 0));
  switch (item.kind) {
    case kDate: {
      // Limits are always month/day/year; the field follows the layout.
      const DateParts d = SplitDate(text, limit ? 0 : base::Shared().DateLayout, width);
      // The digits are joined as year, month, day, so a later date gives a larger number when the
      // years have equal length.
      return screen::StrToReal(d.year + d.month + d.day);
    }
    case kTime: {
      // "10:05" gives "1005". In the 8-wide form the seconds follow, so "10:05:30" gives "100530".
      std::string t = Part(text, 0, 2) + Part(text, 3, 2);
      if (width >= 8) t += Part(text, 6, 2);
      return screen::StrToReal(t);
    }
    default: return screen::StrToReal(text);
  }
}

}  // namespace

MessageSettings& RangeMessages() {
  // There is one settings object for the whole program, and the caller may change it through the
  // returned reference.
  static MessageSettings settings;
  return settings;
}

void Range(std::string_view low, std::string_view high) {
  internal::GetItem* item = internal::LastItem();
  if (!item || item->kind == kBoolean || item->kind == kString) return;
  item->range_on = true;
  item->low.assign(low.substr(0, 14));
  item->high.assign(high.substr(0, 14));
  struct Limits {
    double low, high;
    const char *low_text, *high_text;
  };
  // In the layouts with a decimal comma the grouped texts would read as
  // -2.147 and 2.147: there the 32-bit limits are kept without separators.
  const bool comma = screen::DecimalChar() == ',';
  Limits limits;
  switch (item->kind) {
    case kByte: limits = {0, 255, "0", "255"}; break;
    case kWord: limits = {0, 65535, "0", "65535"}; break;
    case kInteger: limits = {-32768, 32767, "-32768", "32767"}; break;
    case kShortInt: limits = {-128, 127, "-128", "127"}; break;
    case kLongInt:
      limits = {-2147483648.0, 2147483647.0, comma ? "-2147483648" : "-2,147,483,648",
                comma ? "2147483647" : "2,147,483,647"};
      break;
    default: return;
  }
  // The limits are parsed as numbers and clamped. For example, a signed 8-bit field given low
  // "-500" keeps "-128".
  if (screen::StrToReal(item->low) < limits.low) item->low = limits.low_text;
  if (screen::StrToReal(item->high) > limits.high) item->high = limits.high_text;
}

bool KindAccepts(uint8_t kind, char c) {
  switch (kind) {
    case kBoolean: return screen::Country().accepted.find(c) != std::string_view::npos;
    case kByte:
    case kWord: return base::IsDigit(c) || c == ' ';
    case kInteger:
    case kShortInt:
    case kLongInt: return base::IsDigit(c) || c == ' ' || c == '-';
    case kReal: return base::IsDigit(c) || c == ' ' || c == '-' || c == screen::DecimalChar();
    default: return true;
  }
}

bool DateValid(std::string_view text) {
  // An empty date passes at once, without a Beep.
  if (text == "  /  /  " || text == "  /  /    " || screen::TrimRight(text).empty()) return true;
  const DateParts d = SplitDate(text, base::Shared().DateLayout, text.size());
  // The last two digits are taken for the leap test, whether the year is two or four wide.
  const std::string year = d.year.substr(d.year.size() - 2);
  // A blank month, day or year fails without a Beep.
  if (d.month == "  " || d.day == "  " || year == "  ") return false;
  const bool invalid = d.month < "01" || d.month > "12" || d.day < "01" || d.day > "31" ||
                       (d.month == "02" && d.day > "29") ||
                       (d.day > "30" && std::string_view(".04.06.09.11.").find(d.month) != std::string_view::npos) ||
                       (d.month == "02" && d.day > "28" && screen::StrToInt(year) % 4 != 0);
  if (invalid) screen::Beep();
  return !invalid;
}

bool TimeValid(std::string& text) {
  // Blanks become zeros before the checks, so "1 :5 " is stored as "10:50". The hours are not
  // tested.
  std::replace(text.begin(), text.end(), ' ', '0');
  if (Part(text, 3, 2) > "59") return false;
  if (text.size() >= 8 && Part(text, 6, 2) > "59") return false;
  return true;
}

namespace internal {

bool InRange(const GetItem& item, std::string_view text) {
  if (!item.range_on) return true;
  // A character field passes when its first character appears among the low text.
  if (item.kind == kChar) return !text.empty() && item.low.find(text[0]) != std::string::npos;
  const double value = Comparable(item, text, false);
  // The limits are always parsed in layout 0, while the field text uses the layout in force.
  return Comparable(item, item.low, true) <= value && value <= Comparable(item, item.high, true);
}

void ShowRangeMessage(const GetItem& item) {
  std::string message = "Range = " + item.low;
  message += item.kind == kChar ? "   Press any key..." : " to " + item.high + "  Press any key...";
  std::u32string text;
  for (char c : message) text += platform::Cp437ToUnicode(static_cast<uint8_t>(c));
  ShowFieldMessage(text);
}

void ShowFieldMessage(std::u32string_view text) {
  const MessageSettings& settings = RangeMessages();
  if (!settings.show) return;
  // In RowColMode the stored row counts from 0.
  const int row = base::Shared().RowColMode ? settings.row + 1 : settings.row;
  if (row < 1 || row > platform::ScreenRows()) return;
  const int cols = platform::ScreenCols();
  // The row is copied aside so it can be given back once a key has been pressed.
  platform::Cell saved[platform::kMaxScreenCols];
  platform::Cell* line = platform::VideoMemory() + (row - 1) * cols;
  std::copy_n(line, cols, saved);

  const uint8_t say = base::Shared().SayColor;
  screen::WriteText(std::string(static_cast<size_t>(cols), ' '), row, 1, say);
  // Kept on its row: what does not fit after column 19 is not shown.
  const std::u32string_view shown = text.substr(0, 80 - 18);
  screen::WriteCharsAt(screen::CellIndex(row, 19), shown, say);
  screen::PlaceCursorAt(screen::CellIndex(row, 19) + static_cast<int>(shown.size()));

  // A 0 means an extended key, and the second read takes its code so it cannot leak into the next
  // field.
  if (platform::ReadKey() == 0) platform::ReadKey();
  // Keys typed ahead are dropped before the row is put back.
  platform::FlushKeys();
  std::copy_n(saved, cols, line);
}

}  // namespace internal

}  // namespace korvelt::forms
