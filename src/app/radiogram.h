// The radiogram writer (W): the message in the record buffer, as it stands,
// written as a text file in the layout of an ARRL radiogram, lines ended by
// CR LF:
//
//   preamble   MSG_NBR (4) PRECEDENCE (2) [" HX" HANDLING (1)]
//              [HANDL_EXT (6)] STATION (11) word count (4) ORIGIN (16)
//              FILE_TIME (5) FILE_MONTH (4) FILE_DAY (3)
//              each right-aligned in (n) columns, a longer value whole;
//              the bracketed groups only when their field is not blank
//   ""
//   address    ADDRESSEE; ADDR1, ADDR2 when not blank; CITY [" " STATE]
//              [" " ZIP] (always a line, each part only when not blank);
//              PHONE when it holds more than blanks and the literals of
//              its picture
//   ""
//   text       TEXT_1, TEXT_2, TEXT_3, each when not blank
//   ""
//   signature  as the address, from SIGN ... SIGN_PHN
//
// Lines of the blocks hold the fields as held: full width, trailing blanks
// included.
#ifndef KORVELT_APP_RADIOGRAM_H_
#define KORVELT_APP_RADIOGRAM_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "app/message.h"

namespace korvelt::app {

struct AppState;

// "MSG" + MSG_NBR without its trailing blanks + "." + extension.
std::string RadiogramFileName(const MessageRecord& record, const std::string& extension);

// The file's bytes.
std::string RadiogramText(const MessageRecord& record, int16_t word_count);

// True when a phone field holds more than blanks and the literals of its
// picture: one the form passed through empty holds "(   )   -    ".
bool PhonePresent(std::string_view value);

// Writes text as the file `name` in the current directory in one step: it
// is written where nobody sees it, forced to disk and renamed over the name
// (platform/new_file.h), so an earlier file of that name is only ever
// replaced by a complete one, whose access rights it keeps. A name holding
// "/" or NUL would leave the current directory and is refused with error 3
// (Path not found); an existing file that cannot be written (read-only, a
// directory) with its open error. 0 or the error number; after a failure
// nothing of the new file is left.
int WriteFileInOneStep(const std::string& name, const std::string& text);

// The radiogram file of the message, written with WriteFileInOneStep. Any
// failure ends the program through the halt on error (the exit chain
// closes the workareas first), with the text "(" + name + ")" and the
// error number as exit code.
void WriteRadiogram(const AppState& app);

}  // namespace korvelt::app

#endif  // KORVELT_APP_RADIOGRAM_H_
