// The entry form: E and A are READ over the 26 fields that the message
// screen has just placed, with the field's prompt on row 24 while it is
// edited and F10 for a list or the system time in four of the fields.
//
//   F10 in  HANDLING (3)          the handling-instruction list: its letter
//           FILE_TIME (7)         the time of day as hhmm
//           STATE (14), SIGN_ST (24)  the state list: its code
//           any other field       nothing
#ifndef KORVELT_APP_ENTRY_FORM_H_
#define KORVELT_APP_ENTRY_FORM_H_

namespace korvelt::app {

struct AppState;

// The field-entry procedure of every placed field: row 24 cleared from
// column 10, then the prompt of the field entered (CurrentGet, its row of
// kMessageFields) written there.
void PromptRoutine();

// The F10 key procedure. It acts only on the message form: in any other
// READ (the prompts of S and G, the table view) F10 does nothing.
void F10Action();

// Runs READ over the placed fields and copies what it stored into the
// record buffer. Completed (ReadExit 0 or below): an edit is written back
// with REPLACE, an add is appended with APPEND (the add request is
// cleared), and the change is committed before returning true. Abandoned:
// nothing is written, the buffer keeps what was typed, false.
bool RunEntryForm(AppState& app);

}  // namespace korvelt::app

#endif  // KORVELT_APP_ENTRY_FORM_H_
