// The terminal back end (ncursesw). It owns curses: nothing else in the
// system sees it.
//
// Output: video memory drawn in the terminal's top left corner, code page
// 437 shown as the matching Unicode characters in a UTF-8 locale and as the
// terminal's line-drawing set or ASCII stand-ins in any other, PC colours
// mapped onto the terminal's (monochrome rules without colours). The terminal is
// brought up to date when the program waits for a key, and, while it is
// busy and polls the keyboard, a few times a second when something changed.
//
// Input: the terminal's bytes decoded by key_decoder.h, with the sequences
// of its terminfo entry first.
#ifndef KORVELT_PLATFORM_TERMINAL_H_
#define KORVELT_PLATFORM_TERMINAL_H_

#include <cstdio>
#include <string>

namespace korvelt::platform {

struct TerminalOptions {
  // Defaults: the process's standard input and output, $TERM.
  FILE* in = nullptr;
  FILE* out = nullptr;
  const char* term = nullptr;
  // What the program printed before full screen (its banner), without the
  // final line end. A terminal without an alternate screen keeps the
  // program's last screen after it ends; there the screen is cleared and
  // this is printed again, so the shell looks as it did before.
  std::string banner = {};
  // While busy, the terminal is updated at most this often (milliseconds).
  int busy_update_ms = 250;
  // The screen follows the terminal's size (at least 80 x 25, at most
  // 254 x 254): its size at the start, and after a resize the new one,
  // asked for and taken when the program calls AdoptScreenSize (video.h).
  // Otherwise the screen stays 80 x 25 in the top left corner.
  bool follow_size = false;
};

// Enters full-screen mode and selects the terminal back end: raw input (so
// Ctrl-C, Ctrl-S, Ctrl-Q and Ctrl-Z arrive as keys), keypad transmit mode,
// colours. Registers leaving full-screen mode on the exit chain. Returns
// false and fills *error when there is no usable terminal: standard input
// or output not a terminal, an unknown terminal type, or one that cannot
// move its cursor (dumb).
bool StartTerminal(const TerminalOptions& options, std::string* error);

// Leaves full-screen mode: the terminal's normal screen and modes are back,
// the cursor visible in the terminal's own style. Harmless when not in
// full-screen mode.
void EndTerminal();

bool TerminalActive();

}  // namespace korvelt::platform

#endif  // KORVELT_PLATFORM_TERMINAL_H_
