// Search by message number (S) and go to a record by its number (G), both
// asked on row 25 with a one-field form. Row 25 is left cleared; the loop
// draws the message screen again afterwards.
#ifndef KORVELT_APP_SEARCH_H_
#define KORVELT_APP_SEARCH_H_

#include <cstdint>

namespace korvelt::app {

struct AppState;

inline constexpr char kSearchPrompt[] = " Enter MSG_NBR to locate: ";
inline constexpr char kNotFound[] = " not found.  Press any key...";
inline constexpr char kGoPrompt[] = " Enter record number: ";

// S: the kept 4-character key (upper case, offered again next time), every
// record in file order compared with MSG_NBR as whole 4-character fields,
// the number of the record examined shown at column 75 of row 25 (a number
// that would pass column 80 ends there). Found: that record is current.
// Not found: the position goes back, key + kNotFound waits for a key. Esc
// or Ctrl-Q in the prompt changes nothing.
void Search(AppState& app);

// G: a number from 1 to RecCount (offered as 1; the field as wide as
// RecCount needs, at least 6), refused by READ's range check outside it;
// then GO. Esc or Ctrl-Q changes nothing.
void GoToRecord(AppState& app);

// Where the running number of S starts: column 75, or further left so that
// a longer number ends at column 80.
int RunningNumberColumn(int32_t record_number);

}  // namespace korvelt::app

#endif  // KORVELT_APP_SEARCH_H_
