/*
 * Maps a PC attribute byte to a terminal style. With colours, the low three bits of each nibble
 * are reordered to ANSI numbers and the foreground's bright bit gives colours 8..15 or bold;
 * without colours, only reverse, bold, underline or invisible is chosen; blink carries over either
 * way.
 */
#include "platform/colour_map.h"

namespace korvelt::platform::internal {

namespace {
// PC colour number (0..7) -> ANSI colour number.
constexpr short kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
}  // namespace

TermStyle MapAttribute(uint8_t attr, bool colours, bool bright) {
  TermStyle s;
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  s.blink = (attr & 0x80) != 0;
  if (!colours) {
    if ((attr & 0x77) == 0) {
      s.invisible = true;
    } else if (bg == 2 || bg == 3 || bg == 6 || bg == 7) {
      s.reverse = true;
    } else {
      s.underline = (fg & 7) == 1;
      s.bold = (fg & 8) != 0;
    }
    return s;
  }
  s.fg = kPcToAnsi[fg & 7];
  s.bg = kPcToAnsi[bg];
  if (fg & 8) {
    if (bright) {
      s.fg = static_cast<short>(s.fg + 8);
    } else {
      s.bold = true;
    }
  }
  return s;
}

}  // namespace korvelt::platform::internal
