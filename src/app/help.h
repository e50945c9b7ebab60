// The two help screens: the menu help (H or F1 in the command loop) and the
// editing help (F1 inside any READ). Each draws in a console output window
// in black on light grey, waits for one key with the type-ahead drained,
// and gives the screen, the cursor, the console window and the colours
// back exactly as they were.
#ifndef KORVELT_APP_HELP_H_
#define KORVELT_APP_HELP_H_

namespace korvelt::app {

inline constexpr int kMenuHelpLines = 16;
extern const char* const kMenuHelp[kMenuHelpLines];
inline constexpr int kEditingHelpLines = 18;
extern const char* const kEditingHelp[kEditingHelpLines];
inline constexpr char kHelpPrompt[] = "                        Press any key to return...";

// In the window of columns 5-75, rows 4-23.
void MenuHelp();
// In the window of columns 5-75, rows 3-23. The F1 key procedure of READ.
void EditingHelp();

}  // namespace korvelt::app

#endif  // KORVELT_APP_HELP_H_
