// The headless back end: keys come from a script, the screen is read back
// as text rows and attributes. Tests of everything above the platform run
// in-process on it.
#ifndef KORVELT_PLATFORM_HEADLESS_H_
#define KORVELT_PLATFORM_HEADLESS_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace korvelt::platform {

// Selects the headless back end and resets the whole machine: blank video
// memory of 80 x 25 (attribute 7), console window 1,1..80,25 with attribute
// 7, cursor at the top left with shape 0x0607, empty key queue, colour
// display (mode 3), real clock, silent speaker, no file or allocation
// faults.
void StartHeadless();

// Makes VideoMode() answer 7 (monochrome) or 3 (colour).
void SetHeadlessMonochrome(bool mono);

// Type-ahead: raw bytes put straight into the key queue (an extended key is
// "\0" + scan code); KeyPressed sees them at once.
void PushKeys(std::string_view bytes);
void PushKey(uint8_t byte);
void PushExtended(uint8_t scan_code);
// A paste as type-ahead: text (code page 437 bytes, 13 for a line break;
// control characters are dropped) as a terminal's bracketed paste brings
// it. Only a field editor takes it (keyboard.h).
void PushPaste(std::string_view text);

// Appends to the key script. Script keys are typed one whole key per key
// wait, as a person types: KeyPressed does not see them before the program
// waits for a key. Plain characters stand for themselves; names in
// braces stand for keys: {Enter} {Esc} {Tab} {BS} {Up} {Down} {Left}
// {Right} {Home} {End} {PgUp} {PgDn} {Ins} {Del} {F1}..{F10}
// {Shift-F1}..{Shift-F10} {Ctrl-F1}..{Ctrl-F10} {Alt-F1} {Ctrl-Left}
// {Ctrl-Right} {Ctrl-End} {Shift-Tab} {Ctrl-A}..{Ctrl-Z} {{} (a brace),
// and one character beyond ASCII in UTF-8 ({ü}, {ã}, {Ж}), typed as a
// terminal sends it (its code page 437 byte, or scan::kCharacter).
// {Size 132x43} is no key: the terminal's window takes that size there,
// between two keys, and the back end asks for it as a terminal the program
// follows does (video.h: AdoptScreenSize takes it).
// An unknown name aborts: a mistyped script must not pass silently.
void PushScript(std::string_view script);

size_t PendingKeyCount();

// Called when ReadKey finds the script exhausted; it must not return
// normally into ReadKey with no key queued. The default prints
// "headless: key script exhausted" to stderr and ends the process with
// exit code 125, so a test that waits for a key it never gets fails
// instead of hanging.
using ScriptExhaustedHandler = void (*)();
void SetScriptExhaustedHandler(ScriptExhaustedHandler handler);

// Number of times a key wait found keys queued or the script was consulted
// (each is one screen update on the terminal back end).
unsigned long KeyWaitCount();

// Screen read-back. Rows are 0-based.
std::string ScreenRow(int row0);  // ScreenCols() raw code page 437 bytes ('?' where a cell carries a character)
// The same row as UTF-8 text: each cell's byte as code page 437, or the
// character beyond code page 437 it carries.
std::string ScreenRowUtf8(int row0);
std::string ScreenRowText(int row0);  // UTF-8, trailing blanks removed
std::string ScreenText();             // ScreenRows() ScreenRowText rows, '\n' ended
uint8_t AttrAt(int col0, int row0);
uint8_t CharAt(int col0, int row0);
// The text at (col0, row0) of the given length, as UTF-8.
std::string TextAt(int col0, int row0, int length);

}  // namespace korvelt::platform

#endif  // KORVELT_PLATFORM_HEADLESS_H_
