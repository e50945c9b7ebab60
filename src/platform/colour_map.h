// Internal to the platform layer: how a PC attribute byte is shown on a
// terminal. Pure, so it can be checked as a table.
#ifndef KORVELT_PLATFORM_COLOUR_MAP_H_
#define KORVELT_PLATFORM_COLOUR_MAP_H_

#include <cstdint>

namespace korvelt::platform::internal {

struct TermStyle {
  short fg = -1;  // terminal (ANSI) colour numbers; -1 on a monochrome terminal
  short bg = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool underline = false;
  bool invisible = false;
};

// attr = foreground + 16 x background in PC colour order (1 blue, 2 green,
// 3 cyan, 4 red, 5 magenta, 6 brown, 7 light grey, +8 bright; bit 7 blink).
// colours: the terminal has colours; bright: it has 16 of them (bright
// foregrounds are colours 8..15, else bold of the base colour).
// Without colours the attribute is shown as a monochrome adapter shows it,
// so that what stood out in colour still stands out: a light background
// (green, cyan, brown, light grey) is reverse video, whatever the
// foreground; on a dark background a bright foreground is bold and a blue
// one underlined; black on black (with any bright or blink bit) is
// invisible. Input fields, the pick list's bar and the cell under the
// cursor of a colour screen thus never vanish on a monochrome one.
TermStyle MapAttribute(uint8_t attr, bool colours, bool bright);

}  // namespace korvelt::platform::internal

#endif  // KORVELT_PLATFORM_COLOUR_MAP_H_
