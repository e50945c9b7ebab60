// Changing which records a database holds: APPEND adds the caller's buffer
// as a new last record; DELETE and RECALL set or clear the deletion flag of
// the current record in place; PACK removes every record marked deleted.
//
// None of these makes the header's count and date durable by itself:
// CommitDbf (workarea.h) or the close does. On a workarea opened
// read-only each is refused with 5 before anything changes (Access,
// workarea.h).
#ifndef KORVELT_DB_UPDATE_H_
#define KORVELT_DB_UPDATE_H_

namespace korvelt::db {

// Writes the caller's buffer as record RecCount + 1, makes it current and
// reads it back into the buffer. Not in use: ErrorCode 215 (no text), with
// the halt check. When the record cannot be written the workarea is as it
// was before the call (position, flags, record buffer; the caller's buffer
// keeps what it was to append) and the index is not told.
void APPEND();

// Marks [unmarks] the current record: the caller's flag, RecBuf's first byte
// and that one byte in the file. Past the end or in an empty file nothing
// happens. Not in use: ErrorCode 215 (no text, no halt check). Neither
// moves the position. When the byte cannot be written both flags go back.
void DELETE();
void RECALL();

// Removes every record marked deleted, keeping the order of the others,
// then makes record 1 current (or blanks the buffer with both flags set
// when none is left).
//
// With PackConfirm it first asks "Pack NAME? [y/n] "; with PackProgress it
// shows "N% complete." as it goes (each percentage once, on the terminal
// as soon as it is written). Esc while it runs asks "Abort Pack? [y/n] ";
// Y stops it, at any point, with the file as it was, and moves to the
// bottom. The keyboard is looked at once per block of records read and
// once per change of the percentage.
//
// Safe against a kill at any instant: when records must move, the packed
// file is built where nobody sees it (platform/new_file.h: unnamed, or under
// the temporary name of the file the data file's name ends at through any
// symbolic links), with the original's owner, group and permissions and its
// lock, forced to disk once, and renamed over the original in one step: the
// file on disk is always either the original or the complete packed file, a
// symbolic link stays a link to the packed file, and another name of a
// hard-linked original goes on naming the original as it was. The keyboard
// is looked at once more after that sync, right before the rename; an Esc
// that arrives after the rename is dropped. The workarea then holds the
// packed file, committed. With nothing deleted only the end byte is written
// after the last record (the commit writes count and date).
//
// Errors: a read error of the original gives "(" + Name + ")"; anything
// that fails on the way to the new file gives "Error packing " + Name, with
// ": " + path + " is in the way" when something that is not this program's
// (a link, a directory) has the packed file's temporary name.
// After any error the original file and RecCount are unchanged.
void PACK();

void ConfirmPackOff();  // PackConfirm := false
void PackProgressOn();  // PackProgress := true

}  // namespace korvelt::db

#endif  // KORVELT_DB_UPDATE_H_
