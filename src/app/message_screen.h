// The message screen: the current record in a frame drawn like the
// radiogram blank, a status line above it and the word count of its text.
// The same drawing places the 26 fields as GETs where kMessageFields
// (message.h) puts them, so that the entry form (entry_form.h) edits the
// message in the frame the operator sees.
//
//   row  content
//   2    status line from column 2
//   3    "DELETED" at column 10, or 7 blanks
//   4-22 the frame, 69 characters from column 6 (code page 437 lines)
//   21   the word count, right-aligned in 3 columns at column 67
//   23   the command menu; cleared while the form runs
//   24   "<F1> for HELP", or the prompt of the field being edited
//   25   the prompts of S and G
#ifndef KORVELT_APP_MESSAGE_SCREEN_H_
#define KORVELT_APP_MESSAGE_SCREEN_H_

#include <cstdint>
#include <string>

#include "app/message.h"

namespace korvelt::app {

struct AppState;

// The frame line of screen row 4..22, 69 code page 437 bytes.
std::string FrameLine(int row);

// The words of the three text lines: a word starts at a digit or at a
// character of "A".."z" met outside a word and ends at a blank; any other
// character neither starts nor ends one. Each line starts outside a word.
int16_t WordCount(const MessageRecord& record);

// "Record # " + number + " of " + count + "      File: " + name +
// "      Last Update: " + date; both numbers right-aligned in 4 columns
// (wider ones in full), each plus 1 while an add is requested.
std::string StatusLine(bool add_request);

// Draws the screen for the current record and, when the edit or add
// request is set, runs the entry form over it. Leaves the word count in
// the application state.
void DrawMessageScreen(AppState& app);

}  // namespace korvelt::app

#endif  // KORVELT_APP_MESSAGE_SCREEN_H_
