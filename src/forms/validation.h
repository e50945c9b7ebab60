// Validation: characters a field's kind can hold, the range attached to a
// field, and the date and time checks. Characters are refused as they are
// typed (Beep); dates, times and ranges are tested when the operator tries
// to leave a field, and a range failure is explained on the message row:
// "Range = " + low + " to " + high + "  Press any key..." (a character
// field: "Range = " + the allowed characters + "   Press any key..."),
// from column 19 in the SAY colour, the row given back after a key.
#ifndef KORVELT_FORMS_VALIDATION_H_
#define KORVELT_FORMS_VALIDATION_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace korvelt::forms {

// Attaches a range (each text cut to 14 characters) to the field placed
// last; ignored for an empty list and for boolean and string fields. The
// numeric kinds' limits are held to what the kind can store (e.g. a
// signed 8-bit field keeps "-128" and "127").
void Range(std::string_view low, std::string_view high);

// Whether a field of this kind takes character c (before the picture's own
// rule): boolean the country's letters; kinds 1 and 7 digits and blank;
// 8, 9, 10 also "-"; real also the decimal character; others anything.
bool KindAccepts(uint8_t kind, char c);

// Date check of a field text in the date layout in force: an empty date
// ("  /  /  ", "  /  /    " or blanks) passes; otherwise month 01..12,
// day 01..31, no 30th/31st where the month lacks it, no 29th of February
// unless the two-digit year divides by 4. A failure calls Beep.
bool DateValid(std::string_view text);

// Time check: every blank of text becomes "0" (in place); the minutes, and
// in the 8-wide form the seconds, must not exceed "59".
bool TimeValid(std::string& text);

// The row (from 1) of the range message, and whether it is shown.
struct MessageSettings {
  int row = 1;  // from 0 in RowColMode
  bool show = true;
};
MessageSettings& RangeMessages();

}  // namespace korvelt::forms

#endif  // KORVELT_FORMS_VALIDATION_H_
