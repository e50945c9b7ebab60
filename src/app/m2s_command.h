// korvelt_m2s: the messages of KORVELT.<EXT> in the current directory
// written as flmsg radiogram files, and flmsg radiogram files added to it
// as messages (app/m2s.h has the file and which field travels where).
//
//   export [EXT] [NUMBER...]  MSG + number + ".m2s" for each message with
//                             one of the numbers (every message when none
//                             is given); marked or wholly blank messages
//                             are not written
//   import [EXT] FILE...      one message appended per radiogram file, in
//                             the order given, each committed before the
//                             next file is read
//
// EXT is the data file's extension as KORVELT takes it (1 to 3 printable
// characters; "DBF" when not given). For export a first argument of digits
// only is a message number, not EXT. The data file is opened through the
// engine, which locks it: import for writing, refused with 214 while
// KORVELT (or any program) holds the file; export read-only, beside other
// readers, on a file it may not write too, and refused with 214 while a
// program holds the file for writing (KORVELT does while it runs). Import
// creates a missing data file as KORVELT does; export writes each file in
// one step, as W does.
//
// Reports, one line each: on out, each file written and each message added
// (with its record number); on err, each failure and each note of what a
// radiogram lost on the way (a value cut, a character replaced).
//
// Exit code: 0 when everything was done (notes or not); 1 when a message or
// a file failed (it is skipped, the rest go on): a radiogram file that is
// unreadable or no radiogram, a number no message has, a file that cannot
// be written; 2 for a command line it does not take; a failure of the data
// file itself stops at once with its error number as exit code (2 missing,
// 214 in use, 216 not the message database, ...).
#ifndef KORVELT_APP_M2S_COMMAND_H_
#define KORVELT_APP_M2S_COMMAND_H_

#include <ctime>
#include <ostream>

namespace korvelt::app {

struct M2sOptions {
  // The terminal takes UTF-8: names and notes are shown as they are;
  // otherwise anything but printable ASCII is shown as "?". Control
  // characters never reach out or err.
  bool utf8 = false;
  // The time for the header entries of exported files.
  std::time_t now = 0;
};

// Runs korvelt_m2s with its arguments (argv[0] the program). Starts the
// base unit and the database engine itself, with the halt on error off,
// and closes every workarea before it returns.
int RunM2s(int argc, const char* const argv[], const M2sOptions& options, std::ostream& out, std::ostream& err);

}  // namespace korvelt::app

#endif  // KORVELT_APP_M2S_COMMAND_H_
