/*
 * Puts every screen unit back to its start values, country row first, clock last.
 */
#include "screen/screen.h"

#include "base/base.h"

namespace korvelt::screen {

void StartScreen() {
  ApplyCountry(base::Shared().CountryLayout);
  StartCursor();
  StartMessages();
  StartWindowStack();
  StartPickList();
  StartClock();
}

}  // namespace korvelt::screen
