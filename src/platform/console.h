// Console output in the style of a Pascal CRT unit: a current window, a text
// attribute and the cursor. Write and WriteLn put characters at the cursor,
// wrapping at the window's right edge and scrolling the window at its
// bottom. Characters 7 (bell), 8 (backspace), 10 (line feed) and 13
// (carriage return) act as on the PC. While the program runs, this console
// is its standard output.
//
// Coordinates are 1-based. Window() takes absolute screen coordinates;
// GotoXY, WhereX and WhereY are relative to the current window.
#ifndef KORVELT_PLATFORM_CONSOLE_H_
#define KORVELT_PLATFORM_CONSOLE_H_

#include <cstdint>
#include <string_view>

namespace korvelt::platform {

struct WindowRect {
  int x1, y1, x2, y2;  // absolute, 1-based, inclusive
};

// Sets the output window and homes the cursor in it. An invalid rectangle
// (outside the screen or inverted) is ignored, as in CRT.
void Window(int x1, int y1, int x2, int y2);
WindowRect CurrentWindow();

void SetTextAttr(uint8_t attr);
uint8_t TextAttr();

void ClrScr();              // window filled with blanks in TextAttr; cursor to (1, 1)
void ClrEol();              // blanks from the cursor to the window's right edge
void GotoXY(int x, int y);  // ignored when outside the window
int WhereX();
int WhereY();
void InsLine();  // inserts a blank line at the cursor row; lines below move down
void DelLine();  // deletes the cursor row; lines below move up

void Write(std::string_view text);
void WriteLn(std::string_view text = {});

// BIOS-style scroll of an absolute 1-based rectangle: lines > 0 scrolls up,
// lines < 0 scrolls down, lines == 0 (or |lines| >= height) clears it.
// Uncovered rows are filled with blanks in attr.
void ScrollRect(int x1, int y1, int x2, int y2, int lines, uint8_t attr);

// Number of bell characters written so far (the speaker stays silent).
unsigned long BellCount();

}  // namespace korvelt::platform

#endif  // KORVELT_PLATFORM_CONSOLE_H_
