// The cursor through the BIOS-style shape: hidden, or one of two shapes
// that tell overwrite from insert mode (platform::cursor_shape, video.h:
// overwrite 0607h colour / 0C0Dh monochrome, insert 0407h / 070Dh). The
// editing mode (Overwrite) lives here, below the field editor, because
// CursorOn shows the shape of the mode wherever it is called from.
#ifndef KORVELT_SCREEN_CURSOR_H_
#define KORVELT_SCREEN_CURSOR_H_

#include <cstdint>

namespace korvelt::screen {

// Remembers the shape in force (put back at program end), sets the visible
// flag and overwrite mode on.
void StartCursor();

// The current shape; on a monochrome screen 0607h reads as 0C0Dh.
uint16_t ReadCursorShape();
// Sets a shape; the visible flag goes on.
void SetCursor(uint16_t shape);
// The shape of the current editing mode on this screen.
uint16_t ModeShape();

void CursorOn();   // the mode's shape; visible flag on
void CursorOff();  // hidden; visible flag off
bool CursorVisibleFlag();

// The editing mode of the field editor: on = typed characters replace,
// off = they are inserted. Starts on; kept between edits.
bool Overwrite();
void SetOverwrite(bool on);

}  // namespace korvelt::screen

#endif  // KORVELT_SCREEN_CURSOR_H_
