// BROWSE: the database of the current workarea as a table in the browse
// window (window.h), one record per row and one field per column, shaped by
// a command string (command.h).
//
// The window, from the top of its inner area: the key legend, the heading
// row, the data rows, the status line and the prompt line (NOMENU,
// NOSTATUS and NOPROMPT leave one out and give its row to the table).
//
// Keys: Up, Down, PgUp, PgDn, Home, End move through the records in SKIP
// order (index order while an index is open), Left and Right through the
// columns (LOCK columns stay put); F2 or a typed character edits the cursor
// cell, F3 appends a record, F4 packs, Ctrl-U marks or unmarks, F5 goes to
// a record number, F6 finds a key in the open index, F7 changes the command;
// Enter or Esc ends the browse. The settings refuse what they forbid with a
// line on the prompt row. A file opened read-only (db::Access) is shown as
// with NOMODIFY, its status line starting "READ-ONLY"; each change is
// refused with "... not permitted: the file is read-only. Press any key...".
//
// Every change made inside a browse (edit, append, mark, unmark, pack) is
// committed, header included, before the next key is read. The record
// current at the end stays current. The screen is not restored: the caller
// draws its own again.
#ifndef KORVELT_BROWSE_BROWSE_H_
#define KORVELT_BROWSE_BROWSE_H_

#include <string_view>

#include "browse/command.h"
#include "browse/index_seam.h"
#include "browse/window.h"

namespace korvelt::browse {

// Runs a browse over the current workarea (command: at most 255
// characters, copied). Returns at once, drawing nothing, when the database
// has no records or stands at its end. Saves and gives back the SAY and GET
// colours, RowColMode, the field delimiters, the console window and the
// cursor shape; the cursor ends at the top left of the screen.
void BROWSE(std::string_view command);

}  // namespace korvelt::browse

#endif  // KORVELT_BROWSE_BROWSE_H_
