// Text routines shared by the forms, the table view, the pick list and the
// application: blank-filling, trimming, upper-casing in code page 437, and
// lenient number conversions that read what an operator typed into a field.
// Results that stand for the system's length-prefixed strings hold at most
// 255 characters.
#ifndef KORVELT_SCREEN_TEXT_H_
#define KORVELT_SCREEN_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace korvelt::screen {

// n copies of ch; n <= 0 gives "", n > 255 gives 255 copies.
std::string Replicate(char ch, int n);
inline std::string Spaces(int n) { return Replicate(' ', n); }

std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

// a-z to A-Z and the code page 437 pairs 129->154, 130->144, 132->142,
// 134->143, 135->128, 145->146, 148->153, 164->165; others unchanged.
char UpperChar(char ch);
// Every character through UpperChar; in country layout 5 each sharp s
// (code 225) also becomes "SS". At most 255 characters.
std::string UpperCase(std::string_view s);

// Blanks and one "+" skipped, thousands separators dropped, cut at a blank,
// the longest prefix of digits and "-" read as a 32-bit integer (0 when
// empty or malformed) and limited to -32768..32767.
int16_t StrToInt(std::string_view s);
// As StrToInt but for reals: the country's decimal character is the point,
// the other of "." and "," is a thousands separator; 0 when empty or
// malformed.
double StrToReal(std::string_view s);
// StrToReal limited to the 32-bit range, fraction cut off.
int32_t StrToLong(std::string_view s);

// r in fixed notation with `decimals` decimals, right-aligned in width
// (wider when it needs more); the point becomes the country's decimal
// character when decimals > 0.
std::string RealToStr(double r, int width, int decimals);
// n right-aligned in width (wider when needed).
std::string LongToStr(int32_t n, int width);

// True when the file can be opened for reading (it is closed again); no
// error is recorded either way.
bool FileExists(const std::string& name);

}  // namespace korvelt::screen

#endif  // KORVELT_SCREEN_TEXT_H_
