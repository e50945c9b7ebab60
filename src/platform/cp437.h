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
void AppendUtf8(std::string& out, char32_t c);

}  // namespace korvelt::platform

#endif  // KORVELT_PLATFORM_CP437_H_
