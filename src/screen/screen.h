// Screen services: the window stack, message boxes and key waits, the pick
// list, the clock, and (moved down here from the form facility, which uses
// them, so that nothing below the forms has to call up into them) the
// screen primitives, Say and friends, the cursor and the text routines.
//
//   cells.h         cell writers by cell index or absolute position
//   colours.h       colours by name, and the palette of every colour used
//   console_guard.h the console state an operation gives back on leaving
//   country.h       decimal character and boolean letters of the country
//   text.h          Replicate, Spaces, Trim*, UpperChar/UpperCase, StrTo*,
//                   RealToStr, LongToStr, FileExists
//   say.h           Say, ClearEol, ColorArea, SetColors/GetColors, RowColMode
//   cursor.h        CursorOn/CursorOff, shapes, overwrite/insert mode
//   message.h       ErrorMessage, WaitKey, FatalError, Beep
//   window_stack.h  PushWindow/PopWindow, SaveScreen/RestoreScreen, DrawBox
//   pick_list.h     SetPickWindow, PickList
//   time_of_day.h   TimeOfDay, TimeString, SetDateLayout
#ifndef KORVELT_SCREEN_SCREEN_H_
#define KORVELT_SCREEN_SCREEN_H_

#include "screen/cells.h"
#include "screen/colours.h"
#include "screen/console_guard.h"
#include "screen/country.h"
#include "screen/cursor.h"
#include "screen/message.h"
#include "screen/pick_list.h"
#include "screen/say.h"
#include "screen/text.h"
#include "screen/time_of_day.h"
#include "screen/window_stack.h"

namespace korvelt::screen {

// Every unit of the screen services back to its start values: country row
// and date layout from CountryLayout, cursor shape remembered (and put back
// at program end), visible flag and overwrite mode on, beep settings, empty
// window stack, default pick window, clock. The one owner of these values:
// the form facility's start-up leaves them alone.
void StartScreen();

}  // namespace korvelt::screen

#endif  // KORVELT_SCREEN_SCREEN_H_
