/*
 * Judges and applies PICTURE templates. DateTemplate supplies the template SayGet gives date
 * fields. IsTemplateChar, TemplateAccepts and TemplateCase judge and case each typed character at
 * its template position. Picture rewrites the picture, function letter and width of the field
 * placed last.
 */
#include "forms/picture.h"

#include <string>

#include "base/base.h"
#include "base/error.h"
#include "forms/field_text.h"
#include "forms/get_item.h"
#include "forms/get_list.h"
#include "platform/console.h"
#include "screen/country.h"
#include "screen/message.h"
#include "screen/text.h"

namespace korvelt::forms {

namespace {

bool IsLetter(char ch) {
  // The cast makes bytes of 128 and above compare as unsigned values rather than as negative
  // chars.
  const auto c = static_cast<uint8_t>(ch);
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 128 && c <= 154) || (c >= 160 && c <= 167);
}

}  // namespace

std::string_view DateTemplate(uint8_t layout, bool century) {
  switch (layout) {
    case 1: return century ? "9999.99.99" : "99.99.99";
    case 3: return century ? "99-99-9999" : "99-99-99";
    case 4:
    case 5:
    case 6: return century ? "99.99.9999" : "99.99.99";
    // Layouts 0 and 2, and any number not listed, use the slash form.
    default: return century ? "99/99/9999" : "99/99/99";
  }
}

bool IsTemplateChar(char t) {
  switch (t) {
    case '9':
    case '#':
    case 'A':
    case 'a':
    case 'L':
    case 'Y':
    case 'X':
    case 'x':
    case '!': return true;
    default: return false;
  }
}

bool TemplateAccepts(char t, char c) {
  const screen::CountryRow& country = screen::Country();
  switch (t) {
    case '9': return base::IsDigit(c) || c == ' ';
    // "#" also takes "-" and the country's decimal character, so a real's sign and decimals can be
    // typed.
    case '#': return base::IsDigit(c) || c == ' ' || c == '-' || c == country.decimal;
    case 'A':
    case 'a': return IsLetter(c);
    case 'L':
      return country.true_letters.find(c) != std::string_view::npos ||
             country.false_letters.find(c) != std::string_view::npos;
    case 'Y': return c == 'Y' || c == 'N' || c == 'y' || c == 'n';
    case 'X':
    case 'x':
    case '!': return true;
    default: return false;
  }
}

char TemplateCase(char t, char c) { return t == 'A' || t == 'Y' || t == '!' ? screen::UpperChar(c) : c; }

void Picture(std::string_view tmpl) {
  internal::GetItem* item = internal::LastItem();
  // Date and time fields keep the template SayGet gave them.
  if (!item || item->kind == kDate || item->kind == kTime) return;
  if (tmpl.size() > 255) tmpl = tmpl.substr(0, 255);

  std::string picture;
  bool replace = true;
  int width = item->width;
  if (tmpl.empty() || tmpl[0] != '@') {
    picture = std::string(tmpl);
    width = static_cast<int>(picture.size());
  } else if (tmpl.size() >= 4) {
    item->function_letter = static_cast<uint8_t>(tmpl[1]);
    picture = std::string(tmpl.substr(3));
    width = static_cast<int>(picture.size());
  } else if (tmpl.size() >= 2) {
    item->function_letter = static_cast<uint8_t>(tmpl[1]);
    const char upper = screen::UpperChar(tmpl[1]);
    replace = upper != 'E' && upper != 'K' && upper != 'Z';
    if (replace) picture = std::string(static_cast<size_t>(item->width), tmpl[1]);
  } else {
    return;  // a lone "@" says nothing
  }

  if (replace) {
    // The function letter has already been set by this point; the width and end column keep their
    // old values.
    if (!item->picture.Make(picture)) {  // the field is left without a picture
      platform::GotoXY(item->column, item->row);
      screen::FatalError(base::kErrMemory, "Insufficient Memory for PICTURE");
      return;
    }
    item->width = width;
  }
  item->end_column = item->field_column + item->width - 1;
  // Only an upper-case Z redraws, so the zero shows as blanks right away.
  if (item->function_letter == 'Z') internal::ShowFieldPassive(*item);
}

}  // namespace korvelt::forms
