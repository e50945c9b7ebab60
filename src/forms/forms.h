// Form input: GET lists placed with SayGet, PICTURE templates, the READ
// field editor, validation and ranges. The screen and text utilities the
// forms use (Say, ClearEol, ColorArea, cursor, colours, the text routines)
// live one floor down in src/screen, where the pick list and message boxes
// use them too; see screen/screen.h.
//
//   get_list.h    SayGet, SetGetProc, ClearGets, delimiters, the kinds
//   picture.h     Picture and the template characters
//   validation.h  Range, the character, date and time checks
//   read.h        READ, SetKeyProc, AllowEsc, RepaintOn/Off, ReadExit,
//                 LastKey, CurrentGet, EditBuffer
#ifndef KORVELT_FORMS_FORMS_H_
#define KORVELT_FORMS_FORMS_H_

#include "forms/get_list.h"
#include "forms/picture.h"
#include "forms/read.h"
#include "forms/validation.h"

namespace korvelt::forms {

// Start-up of the form facility: empty lists at level 1, no delimiters,
// Esc not allowed, repaint on, no key procedures, range messages on row 1.
// What the forms use from the screen services below them (the country row,
// DateLayout, the cursor and its editing mode, the beep) is started by its
// owner, screen::StartScreen, once.
void StartForms();

}  // namespace korvelt::forms

#endif  // KORVELT_FORMS_FORMS_H_
