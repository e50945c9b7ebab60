// PICTURE templates: what may be typed at each position of a field, how it
// is cased, and which positions are literals.
//
//   template  accepts                                         typed letter
//   "9"       digit or blank                                  as typed
//   "#"       digit, blank, "-" or the decimal character      as typed
//   "A", "a"  a letter (A-Z, a-z, code page 437 128-154,      "A": upper case
//             160-167)                                        "a": as typed
//   "L"       a true or false input letter of the country     as typed
//   "Y"       Y, N, y or n                                    upper case
//   "X", "x"  anything                                        as typed
//   "!"       anything                                        upper case
//   other     nothing: a literal, shown as itself, stepped over
//
// Picture argument forms, applied to the field placed last (nothing for an
// empty list or a date or time field):
//   "template"           the picture; the width becomes its length
//   "@" letter           the function letter; unless it is E, K or Z (in
//                        any case) the picture is the letter repeated over
//                        the width
//   "@" letter sep tmpl  the function letter; the picture is tmpl and the
//                        width its length (a template is at least one
//                        character)
// Function letters (exact, upper case only): "!" upper-cases what is typed,
// "E" enters behind the text, "K" blanks the field at the first typed key,
// "Z" shows a numeric zero as blanks (and redraws the field at once).
#ifndef KORVELT_FORMS_PICTURE_H_
#define KORVELT_FORMS_PICTURE_H_

#include <cstdint>
#include <string_view>

namespace korvelt::forms {

void Picture(std::string_view tmpl);

// The date template of a layout: 0 and 2 "99/99/99", 1 "99.99.99" with the
// year first, 3 "99-99-99", 4..6 "99.99.99"; with century the year takes
// four digits ("99/99/9999", "9999.99.99", ...).
std::string_view DateTemplate(uint8_t layout, bool century);

// Whether t is a template character (anything else is a literal).
bool IsTemplateChar(char t);
// Whether template character t takes c.
bool TemplateAccepts(char t, char c);
// c as template character t stores it (upper-cased for "A", "Y", "!").
char TemplateCase(char t, char c);

}  // namespace korvelt::forms

#endif  // KORVELT_FORMS_PICTURE_H_
