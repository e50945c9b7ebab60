// Conversions between the text of a field in the file and the typed values
// of the caller's record buffer: dates in the seven layouts, numbers as
// text, and the 6-byte real.
//
// The 6-byte real, as it lies in the caller's buffer:
//
//   byte 0     exponent biased by 129; 0 means the value 0
//   bytes 1..5 39-bit mantissa, little-endian, below an implied leading 1
//   byte 5 bit 7  sign (1 = negative)
//
//   value = (-1)^sign * 2^(byte0 - 129) * (1 + mantissa / 2^39)
//   100.0 = 87 00 00 00 00 48
#ifndef KORVELT_DB_FIELD_CODEC_H_
#define KORVELT_DB_FIELD_CODEC_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace korvelt::db {

inline constexpr int kRealSize = 6;

// Exact: every 6-byte real is a double.
double RealToDouble(const uint8_t* real6);
// The nearest 6-byte real (ties to even). Returns false, leaving real6
// alone, when |value| is beyond the largest 6-byte real or not finite;
// values below the smallest become 0.
bool DoubleToReal(double value, uint8_t* real6);

// Number text as the file holds it, with the leading blanks already
// removed: [+|-] digits [. digits] [E [+|-] digits], at least one digit
// before the exponent. Anything else, an empty text included, is invalid.
bool ParseReal(std::string_view text, double* value);
// [+|-] digits, within 32-bit signed range.
bool ParseLong(std::string_view text, int32_t* value);

// value with `decimals` digits after the point (rounded half away from
// zero on the exact binary value), right-aligned in `width` characters;
// longer than width when it does not fit. A result that rounds to zero
// carries no minus sign. A value past the 6-byte real's range gives width
// asterisks.
std::string FormatReal(double value, int width, int decimals);
// value right-aligned in width characters (longer when it does not fit).
std::string FormatLong(int32_t value, int width);

// The empty date of a layout: "  /  /  ", with '-' (layout 3) or '.'
// (layouts 1, 4, 5, 6) in the third and sixth places, and two more blanks
// with Century.
std::string BlankDate(uint8_t layout, bool century);
// Eight file characters YYYYMMDD -> buffer text in the layout. Eight blanks
// give BlankDate.
std::string DateToText(const char* yyyymmdd, uint8_t layout, bool century);
// Buffer text -> eight file characters. A blank form (any of the known
// empty dates, or an empty text) gives eight blanks; otherwise the text is
// rearranged character by character by the layout, and a two-digit year
// gets century_prefix in front. Missing characters become blanks.
void TextToDate(std::string_view text, uint8_t layout, bool century, std::string_view century_prefix, char* yyyymmdd);

}  // namespace korvelt::db

#endif  // KORVELT_DB_FIELD_CODEC_H_
