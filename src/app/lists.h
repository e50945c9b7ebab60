// The two F10 lists of the entry form, shown with the pick list: the states
// (states.h, filling STATE or SIGN_ST with a two-letter code) and the handling
// instructions (filling HANDLING with a letter).
#ifndef KORVELT_APP_LISTS_H_
#define KORVELT_APP_LISTS_H_

#include <cstdint>
#include <string>

#include "app/states.h"

namespace korvelt::app {

struct HandlingEntry {
  const char* line;
  const char* letter;
};
inline constexpr int kHandlingCount = 7;
extern const HandlingEntry kHandlings[kHandlingCount];

// Item procedures of the pick list: the name (line) of entry n, from 1; a
// number outside the table leaves text unchanged.
void StateItem(std::string& text, int16_t n);
void HandlingItem(std::string& text, int16_t n);

// The list in its box (states: columns 60-79, rows 4-22, "Select State";
// handling: columns 15-67, rows 10-18, "Valid Handling Instructions"; both
// double-framed). A choice replaces edit_text with the entry's code or
// letter; Esc, Left, Right or a box that cannot be shown change nothing.
void ChooseState(std::string& edit_text);
void ChooseHandling(std::string& edit_text);

}  // namespace korvelt::app

#endif  // KORVELT_APP_LISTS_H_
