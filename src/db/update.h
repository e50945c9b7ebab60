// Changing which records a database holds: APPEND adds the caller's buffer
// as a new last record; DELETE and RECALL set or clear the deletion flag of
// the current record in place; PACK removes every record marked deleted.
//
// None of these makes the header's count and date durable by itself:
// CommitDbf (record_file.h) or the close does.
#ifndef KORVELT_DB_UPDATE_H_
#define KORVELT_DB_UPDATE_H_

namespace korvelt::db {

// Writes the caller's buffer as record RecCount + 1, makes it current and
// reads it back into the buffer. Not in use: ErrorCode 215 (no text), with
// the halt check.
void APPEND();

// Marks [unmarks] the current record: the caller's flag, RecBuf's first byte
// and that one byte in the file. Past the end or in an empty file nothing
// happens. Not in use: ErrorCode 215 (no text, no halt check). Neither
// moves the position.
void DELETE();
void RECALL();

// Removes every record marked deleted, keeping the order of the others,
// then makes record 1 current (or blanks the buffer with both flags set
// when none is left).
//
// With PackConfirm it first asks "Pack NAME? [y/n] "; with PackProgress it
// shows "N% complete." as it goes. Esc while it runs asks
// "Abort Pack? [y/n] "; Y stops it with the file as it was and moves to the
// bottom. Once a kept record has moved to a new place the abort is refused:
// Esc is then passed over and the pack runs to its end.
//
// Safe against a kill at any instant: when records must move, the packed
// file is built beside the original (NAME + ".PCK~" in the same directory),
// forced to disk, and renamed over it in one step, so the file on disk is
// always either the original or the complete packed file. With nothing
// deleted only the end byte is written. Errors: a read error of the
// original gives "(" + Name + ")"; anything that fails on the way to the
// new file gives "Error packing " + Name. After any error the original file
// and RecCount are unchanged.
void PACK();

// The path of the packed file while PACK builds it.
inline constexpr char kPackSuffix[] = ".PCK~";

void ConfirmPackOff();  // PackConfirm := false
void PackProgressOn();  // PackProgress := true

}  // namespace korvelt::db

#endif  // KORVELT_DB_UPDATE_H_
