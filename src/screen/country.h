// The country row in force: the decimal character and the letters a boolean
// field takes and shows. Chosen from the shared country layout (0..6,
// base::Shared().CountryLayout) when the screen services start. It lives
// here, below the text routines, because the number conversions need the
// decimal character as much as the forms and BROWSE do.
//
//   layout   decimal  true   false      accepted in a boolean   false/true
//   0, 1, 2  "."      T Y    blank F N  F N T Y f n t y          N / Y
//   3        ","      S V    blank I N  I N S V i n s v          N / S
//   4        "."      O V    blank I N  I N O V i n o v          N / O
//   5        ","      J R    blank F N  F J N R f j n r          N / J
//   6        "."      S V    blank F N  F N S V f n s v          N / S
// Layout 1 (year first) takes the row of 0 and 2; numbers outside 0..6
// count as 0.
#ifndef KORVELT_SCREEN_COUNTRY_H_
#define KORVELT_SCREEN_COUNTRY_H_

#include <cstdint>
#include <string_view>

namespace korvelt::screen {

struct CountryRow {
  char decimal;
  std::string_view true_letters;
  std::string_view false_letters;
  std::string_view accepted;  // letters a boolean field takes
  char shown_false;
  char shown_true;
};

// The row of a layout number.
const CountryRow& CountryRowOf(uint8_t layout);

// The row in force; the start value is layout 0's.
const CountryRow& Country();
void ApplyCountry(uint8_t layout);

inline char DecimalChar() { return Country().decimal; }

}  // namespace korvelt::screen

#endif  // KORVELT_SCREEN_COUNTRY_H_
