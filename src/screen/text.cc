/*
 * Converts typed field text to numbers and back, and fills, trims and upper-cases strings. The
 * readers skip blanks and a plus sign, drop the thousands separator picked from DecimalChar, cut
 * at the next blank and keep the longest run of number characters. They then return 0 unless that
 * whole run is well formed. Integer results are clamped rather than wrapped, and length-prefixed
 * results are cut to kMaxString.
 */
#include "screen/text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "base/base.h"
#include "platform/file.h"
#include "screen/country.h"

namespace korvelt::screen {

namespace {

constexpr size_t kMaxString = 255;

// Leading blanks, one "+", leading blanks again.
std::string_view SkipSign(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

void CutAtBlank(std::string& t) {
  const size_t blank = t.find(' ');
  if (blank != std::string::npos) t.resize(blank);
}

}  // namespace

std::string Replicate(char ch, int n) {
  if (n <= 0) return {};
  return std::string(static_cast<size_t>(n > 255 ? 255 : n), ch);
}

std::string TrimLeft(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return std::string(s.substr(i));
}

std::string TrimRight(std::string_view s) { return base::TrimRight(s); }

char UpperChar(char ch) {
  const auto c = static_cast<uint8_t>(ch);
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 32);
  switch (c) {
    case 129: return static_cast<char>(154);
    case 130: return static_cast<char>(144);
    case 132: return static_cast<char>(142);
    case 134: return static_cast<char>(143);
    case 135: return static_cast<char>(128);
    case 145: return static_cast<char>(146);
    case 148: return static_cast<char>(153);
    case 164: return static_cast<char>(165);
    default: return ch;
  }
}

std::string UpperCase(std::string_view s) {
  const bool sharp_s = base::Shared().CountryLayout == 5;
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (sharp_s && static_cast<uint8_t>(c) == 225) {
      out += "SS";
    } else {
      out += UpperChar(c);
    }
  }
  // Expanding a sharp s makes the text longer than its input, so the limit is applied after the
  // loop.
  if (out.size() > kMaxString) out.resize(kMaxString);
  return out;
}

int16_t StrToInt(std::string_view s) {
  std::string t(SkipSign(s));
  // The separator is whichever of '.' and ',' is not the decimal character; the decimal character
  // itself stops the prefix scan, so with '.' as decimal "12.5" reads as 12.
  const char separator = DecimalChar() == '.' ? ',' : '.';
  std::erase(t, separator);
  CutAtBlank(t);
  size_t n = 0;
  while (n < t.size() && (base::IsDigit(t[n]) || t[n] == '-')) ++n;
  t.resize(n);
  // A 32-bit integer: an optional "-" and digits, nothing else.
  size_t i = t.empty() || t[0] != '-' ? 0 : 1;
  // An empty text or a lone "-" gives 0; past this point t[0] exists.
  if (i == t.size()) return 0;
  int64_t value = 0;
  for (; i < t.size(); ++i) {
    if (!base::IsDigit(t[i])) return 0;
    // Growth stops past 2^40 so the sum cannot overflow; any value that large is clamped to 32767
    // anyway.
    if (value < (int64_t{1} << 40)) value = value * 10 + (t[i] - '0');
  }
  if (t[0] == '-') value = -value;
  if (value < -32768) return -32768;
  if (value > 32767) return 32767;
  return static_cast<int16_t>(value);
}

double StrToReal(std::string_view s) {
  std::string t(SkipSign(s));
  const char decimal = DecimalChar();
  if (!t.empty() && t[0] == '-') {
    t.erase(0, 1);
    while (!t.empty() && t[0] == ' ') t.erase(0, 1);
    // With ',' as decimal, "- ,5" becomes "-0,5" here and "-0.5" below.
    if (!t.empty() && t[0] == decimal) t = "0" + t;
    t = "-" + t;
  }
  if (decimal == '.') {
    std::erase(t, ',');
  } else {
    std::erase(t, '.');
    const size_t comma = t.find(',');
    // Only the first comma becomes the point; a second one ends the prefix scan, so "1,2,3" reads
    // as 1.2.
    if (comma != std::string::npos) t[comma] = '.';
  }
  if (!t.empty() && t[0] == '.') t = "0" + t;
  CutAtBlank(t);
  size_t n = 0;
  while (n < t.size() && (base::IsDigit(t[n]) || t[n] == '.' || (n == 0 && t[n] == '-'))) ++n;
  t.resize(n);
  // "12." reads as 12; "-." shrinks to "-" and fails the digit check below.
  if (!t.empty() && t.back() == '.') t.pop_back();
  if (t.empty()) return 0;
  // The whole text must be one number: digits with at most one point.
  size_t i = t[0] == '-' ? 1 : 0;
  if (i == t.size() || !base::IsDigit(t[i])) return 0;
  if (std::count(t.begin(), t.end(), '.') > 1) return 0;
  return std::strtod(t.c_str(), nullptr);
}

int32_t StrToLong(std::string_view s) {
  double r = StrToReal(s);
  // Clamping before trunc keeps the cast within the int32 range.
  if (r < -2147483648.0) r = -2147483648.0;
  if (r > 2147483647.0) r = 2147483647.0;
  return static_cast<int32_t>(std::trunc(r));
}

std::string RealToStr(double r, int width, int decimals) {
  if (width < 0) width = 0;
  if (decimals < 0) decimals = 0;
  if (decimals > 60) decimals = 60;
  char buffer[400];
  // The width and decimals caps keep even the largest double's text within the buffer.
  std::snprintf(buffer, sizeof buffer, "%*.*f", width > 255 ? 255 : width, decimals, r);
  std::string out(buffer);
  // With no decimals %f writes no point, so nothing is replaced.
  if (decimals > 0 && DecimalChar() != '.') {
    const size_t point = out.find('.');
    if (point != std::string::npos) out[point] = DecimalChar();
  }
  if (out.size() > kMaxString) out.resize(kMaxString);
  return out;
}

std::string LongToStr(int32_t n, int width) {
  if (width < 0) width = 0;
  char buffer[300];
  std::snprintf(buffer, sizeof buffer, "%*ld", width > 255 ? 255 : width, static_cast<long>(n));
  return buffer;
}

bool FileExists(const std::string& name) { return platform::FileReadable(name); }

}  // namespace korvelt::screen
