// The terminal back end (ncursesw). It owns curses: nothing else in the
// system sees it. Video memory is drawn on the alternate screen, code page
// 437 shown as the matching Unicode characters, PC colours mapped onto the
// terminal's; the terminal is brought up to date only when the program waits
// for a key.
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
};

// Enters full-screen mode and selects the terminal back end: raw input (so
// Ctrl-C, Ctrl-S, Ctrl-Q and Ctrl-Z arrive as keys), short escape delay,
// keypad decoding, colours. Registers leaving full-screen mode on the exit
// chain. Returns false and fills *error when there is no usable terminal
// (standard input or output not a terminal, unknown terminal type).
bool StartTerminal(const TerminalOptions& options, std::string* error);

// Leaves full-screen mode: the terminal's normal screen and modes are back,
// the cursor visible. Harmless when not in full-screen mode.
void EndTerminal();

bool TerminalActive();

}  // namespace korvelt::platform

#endif  // KORVELT_PLATFORM_TERMINAL_H_
