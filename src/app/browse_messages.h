// Command B: the messages as a table (number, addressee, sender) in the
// browse window set at start-up, to look and move; nothing can be changed.
#ifndef KORVELT_APP_BROWSE_MESSAGES_H_
#define KORVELT_APP_BROWSE_MESSAGES_H_

namespace korvelt::app {

inline constexpr char kBrowseCommand[] = R"(FIELDS [MSG_NBR "Nbr", ADDRESSEE "To", SIGN "From"] NOMODIFY)";

// BROWSE with kBrowseCommand, then a clear screen. The record current when
// the table is left is the one shown next.
void BrowseMessages();

}  // namespace korvelt::app

#endif  // KORVELT_APP_BROWSE_MESSAGES_H_
