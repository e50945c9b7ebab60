// How the toolkit reports its own failures and pauses for the operator: the
// error line, the plain key wait, the fatal report, and the beep. All of it
// goes through the console's character output and waits for one key.
#ifndef KORVELT_SCREEN_MESSAGE_H_
#define KORVELT_SCREEN_MESSAGE_H_

#include <cstdint>
#include <string_view>

namespace korvelt::screen {

// Row 1 of the console window, cleared in the console colour, then: bell,
// "Error # " + number right-aligned in 3 + " " + text + " Press any key...",
// line end. Waits for one whole key (both codes of an extended key). The
// line stays on the screen.
void ErrorMessage(int16_t number, std::string_view text);

// Writes text at the cursor when it is not empty, waits for a key and
// returns with the type-ahead empty (every waiting key consumed).
void WaitKey(std::string_view text);

// When HaltOnError is off: nothing. Otherwise writes bell + "Program
// halted." and "Error # " + number right-aligned in 3 + " " + text on the
// console, records number as ErrorCode, runs the exit chain (the terminal
// is given back), prints the same two lines on standard output and ends the
// program with number as exit code.
void FatalError(int16_t number, std::string_view text);

// Sounds the speaker BeepCount times (550 Hz, 100 ms, 100 ms apart). The
// count starts at 0, so the speaker stays silent.
void Beep();
struct BeepSettings {
  int16_t count = 0;
  unsigned hz = 550;
  unsigned ms = 100;
};
BeepSettings& Beeping();

// Start-up: beep settings back to their start values.
void StartMessages();

}  // namespace korvelt::screen

#endif  // KORVELT_SCREEN_MESSAGE_H_
