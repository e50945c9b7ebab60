/*
 * Feeds the pick list from the state and handling tables. The item procedures give the display
 * text of row n. The Choose functions set the list's box, run it, and put the chosen row's short
 * code into the edit text.
 */
#include "app/lists.h"

#include "screen/pick_list.h"

namespace korvelt::app {

// The letter column repeats each line's first character, so choosing row 3 writes "C".
const HandlingEntry kHandlings[kHandlingCount] = {
    {"A - Collect landline delivery authorized ... miles", "A"},
    {"B - Cancel if not delivered with ... hrs of filing", "B"},
    {"C - Report date & time of delivery to originator", "C"},
    {"D - Report receiver, relay, date, time & method", "D"},
    {"E - Get reply & originate message back", "E"},
    {"F - Hold delivery until .... date", "F"},
    {"G - Delivery by mail or toll not required", "G"},
};

void StateItem(std::string& text, int16_t n) {
  if (n >= 1 && n <= kStateCount) text = kStates[n - 1].name;
}

void HandlingItem(std::string& text, int16_t n) {
  if (n >= 1 && n <= kHandlingCount) text = kHandlings[n - 1].line;
}

void ChooseState(std::string& edit_text) {
  screen::SetPickWindow(60, 4, 79, 22, 2, "Select State");
  const int32_t choice = screen::PickList(StateItem, 1, kStateCount, 1);
  // Any result outside 1 to kStateCount leaves edit_text as typed; the row's code, not its name,
  // goes in.
  if (choice >= 1 && choice <= kStateCount) edit_text = kStates[choice - 1].code;
}

void ChooseHandling(std::string& edit_text) {
  screen::SetPickWindow(15, 10, 67, 18, 2, "Valid Handling Instructions");
  const int32_t choice = screen::PickList(HandlingItem, 1, kHandlingCount, 1);
  if (choice >= 1 && choice <= kHandlingCount) edit_text = kHandlings[choice - 1].letter;
}

}  // namespace korvelt::app
