/*
 * Holds the text of the two help screens and shows either one through ShowHelp. ShowHelp saves the
 * console state in a guard, paints the lines in the help colours inside a window of columns 5 to
 * 75, and waits for a key. The guard then puts back what it saved when it goes out of scope.
 */
#include "app/help.h"

#include "platform/console.h"
#include "screen/console_guard.h"
#include "screen/screen.h"

namespace korvelt::app {

// The count is fixed by kMenuHelpLines, and ShowHelp writes every entry, the empty last one
// included.
const char* const kMenuHelp[kMenuHelpLines] = {
    "                         Menu Commands",
    "",
    "  N - Next      Skips to and displays next record in file",
    "  P - Prev      Skips back one and displays prior record",
    "  T - Top       Displays first record in file",
    "  O - Bottom    Displays last record in file",
    "  G - Go        Positions database on selected record by number",
    "  S - Search    Allows searching for imbedded string in key field",
    "  E - Edit      Allows modification of currently displayed record",
    "  A - Add       Allows input and appends a new record into database",
    "  D - Delete    Marks or unmarks current record for deletion by Pack",
    "  B - Browse    Spreadsheet-like view of database",
    "  C - Pack      Purges database of all records marked for deletion",
    "  W - Write     Write standard ARRL Korvelt Format for this record",
    "  Q - Quit      Quit viewing of database",
    "",
};

const char* const kEditingHelp[kEditingHelpLines] = {
    "                          Editing Commands",
    "",
    "      <Ctrl-R> or <PgUp>  Move to beginning of first field",
    "      <Ctrl-C>  Move to beginning of last field",
    "      <Ctrl-E> or <Up Arrow> Move to beginning of prior field",
    "      <Ctrl-X> or <Dn Arrow> Move to beginning of next field",
    "      <Ctrl-V> or <Ins>  Toggle insert/overwrite mode",
    "      <Ctrl-G> or <Del>  Delete character at cursor",
    "      <Ctrl-T>  Delete word to right of cursor ",
    "      <Ctrl-Y>  Delete all characters to right of cursor",
    "      <Ctrl-U>  Restore prior data (Undo)",
    "      <Ctrl-S> or <Lft Arrow> Move cursor left one character",
    "      <Ctrl-D> or <Rt Arrow> Move cursor right one character",
    "      <Ctrl-W> or <PgDn> Exit edit session",
    "      <Esc>     Abandon edit",
    "      <Home>    Move cursor to first character in field",
    "      <End>     Move cursor to last charcter in field",
    "",
};

namespace {

// Clears the narrowed window and writes lines[0] to lines[count - 1] from its top, one per row,
// before waiting; lines must hold at least count entries.
void ShowHelp(int top_row, const char* const* lines, int count) {
  // Everything a help screen changes, put back after the key.
  using Guard = screen::ConsoleGuard;
  // Built before any change, so its destructor runs on return, after WaitKey, and puts back all
  // six saved parts.
  const Guard saved(Guard::kWindow | Guard::kScreen | Guard::kColours | Guard::kTextAttr | Guard::kCursorAt |
                    Guard::kCursorShape);
  screen::SetColors(screen::palette::kHelp);
  // From top_row to row 23 there are 20 rows for the 16 menu lines and 21 for the 18 editing
  // lines.
  platform::Window(5, top_row, 75, 23);
  platform::ClrScr();
  for (int i = 0; i < count; ++i) platform::WriteLn(lines[i]);
  screen::WaitKey(kHelpPrompt);
}

}  // namespace

void MenuHelp() { ShowHelp(4, kMenuHelp, kMenuHelpLines); }

void EditingHelp() { ShowHelp(3, kEditingHelp, kEditingHelpLines); }

}  // namespace korvelt::app
