/*
 * Converts a GetItem's variable to the text a form field shows and back, and paints the field.
 * FieldText formats by kind (country words for booleans, picture literals laid over strings,
 * right-width numbers) and always pads or cuts to the field's width. EditText starts from it and
 * puts the country's decimal character into reals for editing. StoreText parses edited text into
 * the variable, clamping where the type is narrower. ShowPassive, ShowActive, DrawEditText and
 * Repaint place this text and its colours at the field's cells.
 */
#include "forms/field_text.h"

#include <algorithm>
#include <cstdint>

#include "forms/get_list.h"
#include "forms/picture.h"
#include "screen/cells.h"
#include "screen/country.h"
#include "screen/text.h"

namespace korvelt::forms::internal {

namespace {

// The numeric kinds' value, for the "Z" rule.
double NumericValue(const GetItem& item) {
  // Non-numeric kinds give 0, so the "Z" rule and NumberText see nothing for them.
  const void* v = item.variable;
  switch (item.kind) {
    case kByte: return *static_cast<const uint8_t*>(v);
    case kWord: return *static_cast<const uint16_t*>(v);
    case kInteger: return *static_cast<const int16_t*>(v);
    case kShortInt: return *static_cast<const int8_t*>(v);
    case kLongInt: return *static_cast<const int32_t*>(v);
    case kReal: return *static_cast<const double*>(v);
    default: return 0;
  }
}

// Every kind but kReal goes through a double and then int32_t, which holds each of the integer
// kinds exactly.
std::string NumberText(const GetItem& item) {
  if (item.kind == kReal) return RealText(*static_cast<const double*>(item.variable), item.width, item.decimals);
  return screen::LongToStr(static_cast<int32_t>(NumericValue(item)), item.width);
}

}  // namespace

// True only when a '0' appears and no other digit or '*' does: "-0.00" and "  0" count as zero,
// while an all-blank or all-'*' text does not.
bool ShowsZero(std::string_view text) {
  bool digit = false;
  for (char c : text) {
    if (c >= '1' && c <= '9') return false;
    if (c == '*') return false;
    if (c == '0') digit = true;
  }
  return digit;
}

// A negative value that rounds to zero at these decimals, such as -0.001 with 2 decimals, would
// show "-0.00"; the text of 0.0 is used instead.
std::string RealText(double value, int width, int decimals) {
  std::string text = screen::RealToStr(value, width, decimals);
  if (text.find('-') != std::string::npos && ShowsZero(text)) text = screen::RealToStr(0.0, width, decimals);
  return text;
}

// A negative width counts as 0 and gives empty text.
std::string FitWidth(const GetItem& item, std::string text) {
  text.resize(static_cast<size_t>(std::max(item.width, 0)), ' ');
  return text;
}

bool IsLiteral(const GetItem& item, int pos) {
  if (!item.has_picture()) return false;
  const std::string_view p = item.picture_text();
  return pos >= 0 && pos < static_cast<int>(p.size()) && !IsTemplateChar(p[pos]);
}

// Only positions within both the picture and the text are touched.
void PutLiterals(const GetItem& item, std::string& text) {
  const std::string_view p = item.picture_text();
  for (size_t i = 0; i < p.size() && i < text.size(); ++i)
    if (!IsTemplateChar(p[i])) text[i] = p[i];
}

std::string FieldText(const GetItem& item) {
  std::string text;
  switch (item.kind) {
    case kBoolean: {
      const screen::CountryRow& c = screen::Country();
      text = *static_cast<const uint8_t*>(item.variable) ? c.shown_true : c.shown_false;
      break;
    }
    case kChar: text = std::string(1, *static_cast<const char*>(item.variable)); break;
    case kDate:
    case kTime:
    case kString:
      text = FitWidth(item, *static_cast<const std::string*>(item.variable));
      PutLiterals(item, text);
      break;
    default:  // the numeric kinds
      text = NumberText(item);
      // A number wider than the field shows as width '*' characters. ShowsZero then is false, so
      // "Z" never blanks an overflow.
      if (static_cast<int>(text.size()) > item.width) text.assign(item.width, '*');
      if (item.function_letter == 'Z' && ShowsZero(text)) text.assign(item.width, ' ');
      break;
  }
  return FitWidth(item, std::move(text));
}

// The decimal point sits just before the decimals. For example, width 8 with 2 decimals gives at =
// 6, so text[5] is replaced. The bounds check skips widths too small for the point.
std::string EditText(const GetItem& item) {
  std::string text = FieldText(item);
  const int at = item.width - item.decimals;
  if (item.kind == kReal && item.decimals > 0 && at >= 1 && at <= item.width) text[at - 1] = screen::DecimalChar();
  return text;
}

// Text empty or holding a letter in neither country list leaves a boolean or char unchanged. Byte,
// ShortInt and Word are clamped to their ranges, but Integer and LongInt take the parse as it is.
void StoreText(const GetItem& item, std::string_view text) {
  void* v = item.variable;
  const screen::CountryRow& country = screen::Country();
  switch (item.kind) {
    case kBoolean: {
      if (text.empty()) break;
      const char c = screen::UpperChar(text[0]);
      if (country.false_letters.find(c) != std::string_view::npos) {
        *static_cast<uint8_t*>(v) = 0;
      } else if (country.true_letters.find(c) != std::string_view::npos) {
        *static_cast<uint8_t*>(v) = 1;
      }
      break;
    }
    case kByte:
      *static_cast<uint8_t*>(v) = static_cast<uint8_t>(std::clamp<int>(screen::StrToInt(text), 0, 255));
      break;
    case kShortInt:
      *static_cast<int8_t*>(v) = static_cast<int8_t>(std::clamp<int32_t>(screen::StrToLong(text), -128, 127));
      break;
    case kChar:
      if (!text.empty()) *static_cast<char*>(v) = text[0];
      break;
    case kInteger: *static_cast<int16_t*>(v) = screen::StrToInt(text); break;
    case kWord:
      *static_cast<uint16_t*>(v) = static_cast<uint16_t>(std::clamp<int32_t>(screen::StrToLong(text), 0, 65535));
      break;
    case kLongInt: *static_cast<int32_t*>(v) = screen::StrToLong(text); break;
    case kReal: {
      const double value = screen::StrToReal(text);
      *static_cast<double*>(v) = value == 0 ? 0.0 : value;  // never -0
      break;
    }
    case kString:
      // A string field with nonzero decimals is stored trimmed on both sides; otherwise it is
      // stored exactly as edited.
      if (item.decimals != 0) {
        *static_cast<std::string*>(v) = screen::TrimLeft(screen::TrimRight(text));
        break;
      }
      [[fallthrough]];
    case kDate:
    case kTime: static_cast<std::string*>(v)->assign(text); break;
    default: break;
  }
}

// Pos -1 is the left delimiter's cell and pos width the right one's.
int FieldCell(const GetItem& item, int pos) { return screen::WindowCellIndex(item.field_column, item.row) + pos; }

void ShowPassive(const GetItem& item) {
  screen::WriteCellsAt(screen::WindowCellIndex(item.column, item.row), item.say.view(), item.say_color);
  ShowFieldPassive(item);
}

void ShowFieldPassive(const GetItem& item) {
  screen::WriteCellsAt(FieldCell(item, 0), FieldText(item), item.say_color, item.chars);
}

void ShowActive(const GetItem& item, std::string_view text) {
  if (!item.left_delimiter.empty()) screen::WriteCellsAt(FieldCell(item, -1), item.left_delimiter, item.say_color);
  if (!item.right_delimiter.empty())
    screen::WriteCellsAt(FieldCell(item, item.width), item.right_delimiter, item.say_color);
  DrawEditText(item, text);
}

void DrawEditText(const GetItem& item, std::string_view text) {
  screen::WriteCellsAt(FieldCell(item, 0), text.substr(0, std::max(item.width, 0)), item.get_color, item.chars);
}

// Clears the delimiters and sets the field's cells back to say_color without rewriting their
// characters.
void Repaint(const GetItem& item) {
  if (!item.left_delimiter.empty()) screen::WriteCellsAt(FieldCell(item, -1), " ", item.say_color);
  if (!item.right_delimiter.empty()) screen::WriteCellsAt(FieldCell(item, item.width), " ", item.say_color);
  screen::SetAttrsAt(FieldCell(item, 0), std::max(item.width, 0), item.say_color);
}

}  // namespace korvelt::forms::internal
