/*
 * Converts between the 6-byte real and double, and checks and parses number text. It also formats
 * numbers to a width and moves dates between the file's YYYYMMDD and seven display layouts. The
 * real conversions work on the bit fields directly through ldexp and frexp. FormatReal prints the
 * exact binary value with many digits and rounds that decimal text itself. The date functions send
 * any layout number past 6 to layout 0 through Known.
 */
#include "db/field_codec.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/base.h"

namespace korvelt::db {

namespace {

constexpr double kTwo39 = 549755813888.0;  // 2^39

// Pascal's Copy: up to count characters from the 1-based index.
std::string_view Copy(std::string_view s, size_t index, size_t count) {
  // Index 0 or an index past the end gives an empty view, and substr cuts a count that runs past
  // the end: Copy("03/15", 4, 4) is "15".
  if (index < 1 || index > s.size()) return {};
  return s.substr(index - 1, count);
}

uint8_t Known(uint8_t layout) { return layout < 7 ? layout : 0; }

}  // namespace

double RealToDouble(const uint8_t* r) {
  if (r[0] == 0) return 0.0;
  uint64_t mantissa = 0;
  // Bytes 5 down to 1 are packed high byte first. The 40th bit, which is the sign, is then masked
  // off.
  for (int i = 5; i >= 1; --i) mantissa = (mantissa << 8) | r[i];
  mantissa &= (uint64_t{1} << 39) - 1;
  // Worked: 87 00 00 00 00 48 has exponent 135 - 129 = 6. Its mantissa 0x48 << 32 is 0.5625 of
  // 2^39, so the value is 1.5625 * 64 = 100.
  const double v = std::ldexp(1.0 + static_cast<double>(mantissa) / kTwo39, r[0] - 129);
  return (r[5] & 0x80) ? -v : v;
}

bool DoubleToReal(double value, uint8_t* r) {
  if (!std::isfinite(value)) return false;
  if (value == 0.0) {
    std::memset(r, 0, kRealSize);
    return true;
  }
  const bool negative = value < 0;
  int e = 0;
  // For 100, frexp gives m = 0.78125 and e = 7.
  const double m = std::frexp(std::fabs(value), &e);  // |value| = m * 2^e, m in [0.5, 1)
  // |value| = (2m) * 2^(e-1); 2m in [1, 2). Exact: 2m - 1 has at most 52
  // fraction bits, so the scaled value is exact before rounding.
  double scaled = std::nearbyint((2.0 * m - 1.0) * kTwo39);
  int exponent = e - 1 + 129;
  // A mantissa that rounds up to 2^39 means the value doubled. It becomes mantissa 0 with the
  // exponent one higher.
  if (scaled >= kTwo39) {  // rounded up to the next power of two
    scaled = 0;
    ++exponent;
  }
  // This returns before anything is written, so the caller's six bytes stay as they were.
  if (exponent > 255) return false;
  // Exponent byte 0 stands for zero, so magnitudes below 2^-128 are flushed to zero rather than
  // refused.
  if (exponent < 1) {
    std::memset(r, 0, kRealSize);
    return true;
  }
  uint64_t mantissa = static_cast<uint64_t>(scaled);
  r[0] = static_cast<uint8_t>(exponent);
  for (int i = 1; i <= 5; ++i) {
    r[i] = static_cast<uint8_t>(mantissa & 0xFF);
    mantissa >>= 8;
  }
  // The mantissa fits in 39 bits, which leaves bit 7 of byte 5 free for the sign.
  if (negative) r[5] |= 0x80;
  return true;
}

bool ParseReal(std::string_view text, double* value) {
  size_t i = 0;
  const size_t n = text.size();
  // The grammar is checked first so that strtod is never handed hex, inf, nan or blanks, all of
  // which it would otherwise accept.
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < n && base::IsDigit(text[i])) ++i, ++digits;
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && base::IsDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < n && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    size_t exp_digits = 0;
    while (i < n && base::IsDigit(text[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  if (i != n) return false;
  // strtod needs a NUL-terminated string, which a string_view does not promise.
  const std::string copy(text);
  const double v = std::strtod(copy.c_str(), nullptr);
  if (!std::isfinite(v)) return false;
  *value = v;
  return true;
}

bool ParseLong(std::string_view text, int32_t* value) {
  size_t i = 0;
  const size_t n = text.size();
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == n) return false;
  int64_t v = 0;
  for (; i < n; ++i) {
    if (!base::IsDigit(text[i])) return false;
    v = v * 10 + (text[i] - '0');
    // Accumulation stops once v passes 2^31, which keeps v bounded for any length of text and
    // still lets -2147483648 through.
    if (v > int64_t{INT32_MAX} + 1) return false;
  }
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  *value = static_cast<int32_t>(v);
  return true;
}

std::string FormatReal(double value, int width, int decimals) {
  if (decimals < 0) decimals = 0;
  // The exact decimal expansion of a 6-byte real needs at most 167 digits
  // after the point; print them all, then round half away from zero.
  // 39 integer digits at most (the largest real is about 1.7e38), the
  // point, and at most 256 decimals.
  if (decimals > 255) decimals = 255;
  // The precision is at least 170 digits, beyond the 167 an exact real needs, and always one more
  // than the kept decimals so the rounding digit exists.
  const int precision = decimals + 1 > 170 ? decimals + 1 : 170;
  char text[40 + 1 + 256 + 1];
  // The magnitude is printed so that rounding half up here rounds away from zero; the sign is
  // added at the end.
  const int size = std::snprintf(text, sizeof text, "%.*f", precision, std::fabs(value));
  // An integer part too long for the buffer gives width asterisks.
  if (size < 0 || static_cast<size_t>(size) >= sizeof text) return std::string(static_cast<size_t>(width), '*');
  const std::string digits(text, static_cast<size_t>(size));
  const size_t point = digits.find('.');
  // The digit after the last kept decimal decides the rounding. 2.345 is 2.34499… in binary, so at
  // 2 decimals its third digit, 4, gives 2.34.
  const bool round_up = digits[point + 1 + static_cast<size_t>(decimals)] >= '5';
  std::string kept = digits.substr(0, point);
  if (decimals > 0) kept += digits.substr(point, 1 + static_cast<size_t>(decimals));
  // Carry example: 9.96 at 1 decimal keeps "9.9", and the next digit 6 rounds up. The 9 becomes 0,
  // the point is skipped, the next 9 becomes 0, and a 1 is put in front: "10.0".
  if (round_up) {
    size_t k = kept.size();
    for (;;) {
      if (k == 0) {
        kept.insert(kept.begin(), '1');
        break;
      }
      --k;
      if (kept[k] == '.') continue;
      if (kept[k] == '9') {
        kept[k] = '0';
        continue;
      }
      ++kept[k];
      break;
    }
  }
  // -0.001 at 2 decimals gives 0.00 with no sign.
  const bool all_zero = kept.find_first_not_of("0.") == std::string::npos;
  if (value < 0 && !all_zero) kept.insert(kept.begin(), '-');
  return base::RightAligned(kept, width);
}

std::string FormatLong(int32_t value, int width) { return base::RightAligned(std::to_string(value), width); }

std::string BlankDate(uint8_t layout, bool century) {
  layout = Known(layout);
  const char sep = layout == 3 ? '-' : (layout == 0 || layout == 2) ? '/' : '.';
  std::string s = century ? "          " : "        ";
  s[2] = sep;
  s[5] = sep;
  return s;
}

std::string DateToText(const char* f, uint8_t layout, bool century) {
  layout = Known(layout);
  if (std::memcmp(f, "        ", 8) == 0) return BlankDate(layout, century);
  // Without century, the year is file positions 2 and 3, so "20240315" in layout 0 is "03/15/24".
  const std::string year = century ? std::string(f, 4) : std::string(f + 2, 2);
  const std::string month(f + 4, 2);
  const std::string day(f + 6, 2);
  if (layout == 0) return month + "/" + day + "/" + year;
  if (layout == 1) return year + "." + month + "." + day;
  // Layouts 2 to 6 put the day first; only the separator differs.
  std::string s = day + "/" + month + "/" + year;
  if (layout >= 3) {
    const char sep = layout == 3 ? '-' : '.';
    s[2] = sep;
    s[5] = sep;
  }
  return s;
}

void TextToDate(std::string_view text, uint8_t layout, bool century, std::string_view century_prefix, char* out) {
  static constexpr std::string_view kBlankForms[] = {
      "        ", "          ", "  /  /  ", "  /  /    ", "  -  -  ", "  -  -    ", "  .  .  ", "  .  .    ",
  };
  layout = Known(layout);
  bool blank = text.empty();
  // Only exact matches count as blank; any other spacing goes through the rearranging below.
  for (std::string_view form : kBlankForms) blank = blank || text == form;
  if (blank) {
    std::memset(out, ' ', 8);
    return;
  }
  const size_t y = century ? 4 : 2;
  std::string result;
  if (layout == 0) {
    // Layout 0 text "03/15/24" gives 24, 03 and 15. With century_prefix "20" the file text is
    // 20240315.
    result.append(Copy(text, 7, y)).append(Copy(text, 1, 2)).append(Copy(text, 4, 2));
  } else if (layout == 1) {
    // In the year-first layout, month and day sit after the year and a separator, so their
    // positions depend on the year's width.
    result.append(Copy(text, 1, y)).append(Copy(text, y + 2, 2)).append(Copy(text, y + 5, 2));
  } else {
    result.append(Copy(text, 7, y)).append(Copy(text, 4, 2)).append(Copy(text, 1, 2));
  }
  // Exactly six characters means a two-digit year with all parts found; a four-digit year is taken
  // as it stands.
  if (result.size() == 6) result.insert(0, century_prefix);
  // A short result is padded with blanks and a long one is cut to eight.
  result.resize(8, ' ');
  std::memcpy(out, result.data(), 8);
}

}  // namespace korvelt::db
