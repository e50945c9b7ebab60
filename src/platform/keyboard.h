// The PC keyboard protocol. ReadKey gives one byte; an extended key gives 0
// and then its scan code on the next ReadKey. A type-ahead queue sits behind
// it, fed by the active back end.
#ifndef KORVELT_PLATFORM_KEYBOARD_H_
#define KORVELT_PLATFORM_KEYBOARD_H_

#include <cstdint>

namespace korvelt::platform {

// Waits for a key. Before waiting, the back end brings the terminal up to
// date with video memory (one screen update per key wait). A pending
// signal (SIGHUP, SIGINT, SIGQUIT, SIGTERM) is acted on here: the exit
// chain runs and the program ends with 128 + its number.
uint8_t ReadKey();

// Waits as ReadKey does, but leaves the key waiting: returns the byte the
// next ReadKey gives.
uint8_t WaitForKey();

// Waits as WaitForKey does, but gives kResizeWaiting instead when another
// screen size is asked for (video.h: ScreenResizePending), before a key or
// while it waits: for a reader that lays its screen out again at
// AdoptScreenSize. Every other reader waits on for a key, and the screen
// keeps its size meanwhile.
inline constexpr int kResizeWaiting = -1;
int WaitForKeyOrResize();

// True when a key is waiting. Never blocks. Long work that polls here is
// seen by the operator: the terminal back end brings the terminal up to
// date with video memory a few times a second when something changed. The
// input itself is looked at every few milliseconds, not at every call, so
// polling is cheap. False while no console has been started.
bool KeyPressed();

// The next waiting byte without taking it, or -1 when none is waiting.
int PeekKey();

// Brings the terminal up to date with video memory now rather than when it
// is due: for progress whose every step the operator must see as it is.
void ShowScreenNow();

// Drops every waiting Esc key (the scan codes of extended keys stay): for
// work that an Esc could have stopped, once it is past stopping, so that
// the Esc does not reach whatever reads keys next.
void DropWaitingEsc();

// Drops every waiting key, and any paste still coming in.
void FlushKeys();

// Typed text beyond ASCII. A character code page 437 has comes as its byte
// (128..255); one it lacks as the extended key scan::kCharacter. Either way
// TypedCharacter() then names it, so that a field of a file in another
// code page can take the character as that code page's byte.
//
// The character of the key ReadKey (or ReadFieldKey) gave last: for a byte
// 128..255 its code page 437 character, for scan::kCharacter the character
// typed; 0 for every other key.
char32_t TypedCharacter();
// The character the waiting key types (as above, looked at without taking
// it), or 0.
char32_t WaitingCharacter();

// Pasted text is text for the field being edited, never keys: ReadKey,
// WaitForKey, KeyPressed and PeekKey drop a paste that stands before the
// next typed key, and whatever of it is still to come. Only a field editor
// takes it, through ReadFieldKey.
struct FieldKey {
  uint8_t byte;         // 0 for an extended key
  uint8_t scan = 0;     // an extended key's scan code
  char32_t ch = 0;      // TypedCharacter() of the key
  bool pasted = false;  // then a character (from 32 up, or ch) or a line break (13)
};

// Waits as ReadKey does, and gives typed keys and pasted text alike, in
// the order they came, an extended key whole.
FieldKey ReadFieldKey();

// Drops what is left of every paste so far, also what of it is still to
// come: the field editor is done with it.
void DropPaste();

// Plain keys.
inline constexpr uint8_t kKeyBackspace = 8;
inline constexpr uint8_t kKeyTab = 9;
inline constexpr uint8_t kKeyEnter = 13;
inline constexpr uint8_t kKeyEsc = 27;
inline constexpr uint8_t CtrlKey(char letter) {  // CtrlKey('A') == 1
  return static_cast<uint8_t>(letter - 'A' + 1);
}

// Scan codes, delivered after a 0 byte.
namespace scan {
inline constexpr uint8_t kShiftTab = 15;
inline constexpr uint8_t kF1 = 59;  // F1..F10 = 59..68
inline constexpr uint8_t kF10 = 68;
inline constexpr uint8_t kHome = 71;
inline constexpr uint8_t kUp = 72;
inline constexpr uint8_t kPgUp = 73;
inline constexpr uint8_t kLeft = 75;
inline constexpr uint8_t kRight = 77;
inline constexpr uint8_t kEnd = 79;
inline constexpr uint8_t kDown = 80;
inline constexpr uint8_t kPgDn = 81;
inline constexpr uint8_t kIns = 82;
inline constexpr uint8_t kDel = 83;
inline constexpr uint8_t kShiftF1 = 84;  // Shift-F1..F10 = 84..93
inline constexpr uint8_t kCtrlF1 = 94;   // Ctrl-F1..F10 = 94..103
inline constexpr uint8_t kAltF1 = 104;
inline constexpr uint8_t kCtrlLeft = 115;
inline constexpr uint8_t kCtrlRight = 116;
inline constexpr uint8_t kCtrlEnd = 117;
// A typed character code page 437 lacks (TypedCharacter names it). The key
// decoder gives it as 0, this scan code and the character in three bytes,
// high to low; the type-ahead holds it as 0 and this scan code carrying the
// character. (0xFE and 0xFF mark pastes: key_decoder.h.)
inline constexpr uint8_t kCharacter = 0xFD;
inline constexpr uint8_t F(int n) { return static_cast<uint8_t>(kF1 + n - 1); }
}  // namespace scan

}  // namespace korvelt::platform

#endif  // KORVELT_PLATFORM_KEYBOARD_H_
