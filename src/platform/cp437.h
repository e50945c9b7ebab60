// Code page 437: the PC's character set, and its Unicode equivalents.
#ifndef KORVELT_PLATFORM_CP437_H_
#define KORVELT_PLATFORM_CP437_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace korvelt::platform {

// The glyph the PC shows for byte b (0 shows as a blank, 1..31 as the PC's
// symbols, 127 as a house).
char32_t Cp437ToUnicode(uint8_t b);
// The byte for code point c, or -1 when code page 437 has none. ASCII maps to
// itself; the PC symbols of 1..31 map back to their bytes.
int UnicodeToCp437(char32_t c);

std::string Cp437ToUtf8(std::string_view bytes);

// How byte b is shown on a terminal that takes no UTF-8: a character of the
// terminal's alternate (line-drawing) set, named by its VT100 letter ('q' a
// horizontal line, 'l' a top-left corner, '+' a right arrow ...), when there
// is one; otherwise, and where the terminal has no such character, the
// plain ASCII stand-in. acs is 0 when there is none; ascii is always a
// printable ASCII character.
struct NarrowGlyph {
  char acs;
  char ascii;
};
NarrowGlyph Cp437Narrow(uint8_t b);
// The ASCII stand-in for a character beyond code page 437 on such a
// terminal: a Latin letter's base letter (ã a, Ł L), else '?'.
char NarrowStandIn(char32_t c);
void AppendUtf8(std::string& out, char32_t c);

}  // namespace korvelt::platform

#endif  // KORVELT_PLATFORM_CP437_H_
