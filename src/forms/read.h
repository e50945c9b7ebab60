// READ, the field editor: the operator edits the fields of the current GET
// list one at a time with a WordStar-like key set; every field left is
// checked (date, time, range) and stored into its variable; at the end the
// list is freed. A value that fails its check never reaches the variable:
// Esc and Ctrl-Q leave the field's variable as it was when the field was
// entered. Keys, after extended keys are translated:
//
//   Backspace 8         left over literals and delete there
//   Left, Ctrl-S 19     left over literals; out of the first position: the
//                       previous field (field 1: ReadExit -2, READ ends)
//   Right, Ctrl-D 4     right over literals; past the end: next field
//   Up, Ctrl-E 5        previous field (field 1: ReadExit -2, READ ends)
//   Down, Ctrl-X 24     next field (after the last: READ ends, ReadExit 0)
//   Enter 13, Ctrl-J 10 next field
//   Home, Ctrl-K 11     first position
//   End 240             behind the last non-blank (and back over literals)
//   PgUp, Ctrl-R 18     field 1
//   Ctrl-C 3            the last field
//   PgDn 241, Ctrl-W,
//   Ctrl-End 23         ReadExit -1; ends once the field passes its checks
//   Ctrl-Q 17           ReadExit 1; ends at once: no checks, the field
//                       not stored
//   Esc 27              with AllowEsc: ReadExit 2, ends as Ctrl-Q does
//   Del, Ctrl-G 7       delete under the cursor (up to the next literal)
//   Ctrl-Y 25           blank to the end (literals kept)
//   Ctrl-T 20           delete the blanks, or the word, at the cursor
//   Ins, Ctrl-V 22      overwrite / insert
//   Ctrl-U 21           undo: the text again from the variable
//   Ctrl-F 6, Ctrl-A 1  next / previous word (fields without a picture)
//   Ctrl-B, Ctrl-Right, Ctrl-Z, Tab, Ctrl-Left, other extended keys and
//   other control characters (Ctrl-L, Ctrl-N ...): nothing
//   F-keys (59..104)    the key procedure set with SetKeyProc, if any
//   anything else       typed, when the kind and the picture take it (a
//                       typed 240 or 241 is a character, not End or PgDn)
// Pasted text (keyboard.h) is typed into the open field as it comes; a
// pasted line break moves on to the next field as Enter does. A paste
// never ends the READ: at the end of the last field it stops, and what is
// left of it is dropped; so is the rest of a paste when a field refuses
// to be left, and when the READ ends.
// The field being edited is always exactly its width; nothing is written
// outside a field but its delimiters and the range message row (which is
// given back).
#ifndef KORVELT_FORMS_READ_H_
#define KORVELT_FORMS_READ_H_

#include <cstdint>
#include <string>

#include "forms/get_list.h"

namespace korvelt::forms {

// The key codes of the table above, after translation: what READ acts on
// and LastKey gives (a typed character is its own byte). An extended key
// takes the code of its control-key twin; End and PgDn, which have none,
// 240 and 241.
namespace key {
enum Code : uint8_t {
  kCtrlA = 1,
  kCtrlB = 2,  // also Ctrl-Right
  kCtrlC = 3,
  kRight = 4,  // also Ctrl-D
  kUp = 5,     // also Ctrl-E
  kCtrlF = 6,
  kDel = 7,  // also Ctrl-G
  kBackspace = 8,
  kCtrlJ = 10,
  kHome = 11,  // also Ctrl-K
  kEnter = 13,
  kCtrlQ = 17,
  kPgUp = 18,  // also Ctrl-R
  kLeft = 19,  // also Ctrl-S
  kCtrlT = 20,
  kCtrlU = 21,
  kIns = 22,    // also Ctrl-V
  kCtrlW = 23,  // also Ctrl-End
  kDown = 24,   // also Ctrl-X
  kCtrlY = 25,
  kNothing = 26,  // Ctrl-Z; also Tab, Ctrl-Left and the other keys of no use
  kEsc = 27,
  kEnd = 240,
  kPgDn = 241,
};
}  // namespace key

// ReadExit values: above 0 the form was abandoned, 0 or below accepted.
inline constexpr int8_t kReadForward = 0;    // left the last field forwards
inline constexpr int8_t kReadSave = -1;      // Ctrl-W, PgDn, Ctrl-End
inline constexpr int8_t kReadBackward = -2;  // out of the first field backwards
inline constexpr int8_t kReadQuit = 1;       // Ctrl-Q
inline constexpr int8_t kReadEsc = 2;        // Esc

// Edits the current list; an empty list returns at once with ReadExit 0.
void READ();

// Attaches proc to extended key code key (59..113; others are ignored).
// During READ codes 59..104 reach their procedure, with CurrentGet and
// EditBuffer set; the procedure may replace the edit text, may place and
// read a form of its own (the GET level is raised while it runs).
void SetKeyProc(uint8_t key, GetProc proc);

void AllowEsc();
bool EscAllowed();
// Whether READ shows the fields in the SAY colour when it ends (on at start).
void RepaintOn();
void RepaintOff();

int8_t ReadExit();
// The last key read, after translation; 0 at the start of READ.
uint8_t LastKey();
// The number of the field being edited, for field and key procedures.
uint8_t CurrentGet();
// The text being edited while a field or key procedure runs; null otherwise.
std::string* EditBuffer();

// Start-up: Esc not allowed, repaint on, no key procedures.
void StartRead();

}  // namespace korvelt::forms

#endif  // KORVELT_FORMS_READ_H_
