/*
 * Runs the messages' read-only table view with the fixed browse command, then clears the screen.
 */
#include "app/browse_messages.h"

#include "browse/browse.h"
#include "platform/console.h"

namespace korvelt::app {

static_assert(sizeof kBrowseCommand - 1 == 60);

void BrowseMessages() {
  browse::BROWSE(kBrowseCommand);
  platform::ClrScr();
}

}  // namespace korvelt::app
