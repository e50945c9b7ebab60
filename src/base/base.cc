/*
 * Keeps the one shared state and a few text helpers. StartBase resets every shared field and then
 * sets the date layout from the COUNTRY environment variable. The other functions trim,
 * upper-case, cut and right-align strings for the units above.
 */
#include "base/base.h"

#include <cstdlib>

#include "platform/clock.h"

namespace korvelt::base {

SharedState shared_state;

void StartBase() {
  Shared() = SharedState{};
  ReadCountry();
}

// Prefixing the value with "COUNTRY=" lets the search below find the code. For example, " 0 44"
// compacts to "COUNTRY=044" and gives 2, while an empty value or one with no listed code gives 0.
uint8_t CountryLayoutFrom(std::string_view country_value) {
  std::string v;
  if (!country_value.empty()) {
    v = "COUNTRY=";
    v += country_value;
  }
  std::string compact;
  for (char c : v)
    if (c != ' ') compact += c;
  const size_t at = compact.find("COUNTRY=");
  if (at == std::string::npos) return 0;
  const std::string code = compact.substr(at + 8, 3);
  if (code == "001") return 0;
  if (code == "044") return 2;
  if (code == "039") return 3;
  if (code == "033") return 4;
  if (code == "049") return 5;
  if (code == "034") return 6;
  return 0;
}

void ReadCountry() {
  const char* value = std::getenv("COUNTRY");
  Shared().CountryLayout = CountryLayoutFrom(value ? value : "");
}

std::string TrimRight(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return std::string(s.substr(0, n));
}

std::string UpperAscii(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = UpperAscii(c);
  return u;
}

std::string CenturyStr() {
  const int year = platform::Today().year;
  return std::to_string(year / 100);
}

std::string Cut(std::string_view s, int n) {
  if (n <= 0) return std::string();
  return std::string(s.substr(0, static_cast<size_t>(n)));
}

std::string RightAligned(std::string_view s, int width) {
  std::string out;
  if (static_cast<int>(s.size()) < width) out.assign(static_cast<size_t>(width) - s.size(), ' ');
  out += s;
  return out;
}

}  // namespace korvelt::base
