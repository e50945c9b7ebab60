#include "platform/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace korvelt::platform {

namespace {

// clang-format off
constexpr char32_t kLow[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
// clang-format on

// clang-format off
constexpr char32_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};
// clang-format on

using Pair = std::pair<char32_t, uint8_t>;

// Code point -> byte for everything above ASCII, sorted for binary search.
const std::array<Pair, 161>& ReverseTable() {
  // 161 entries: bytes 1..31, 0x7F, 0x80..0xFF and the extra beta, so two code points lead to
  // 0xE1. Byte 0 is skipped since its entry is a plain blank, which ASCII already covers.
  static const std::array<Pair, 161> table = [] {
    std::array<Pair, 161> t{};
    size_t n = 0;
    for (int b = 1; b < 32; ++b) t[n++] = {kLow[b], static_cast<uint8_t>(b)};
    t[n++] = {0x2302, 0x7F};
    for (int b = 0; b < 128; ++b) t[n++] = {kHigh[b], static_cast<uint8_t>(0x80 + b)};
    t[n++] = {0x03B2, 0xE1};  // Greek beta shares the glyph of sharp s
    // Pairs sort by code point first, which the lower_bound search in UnicodeToCp437 relies on.
    std::sort(t.begin(), t.end());
    return t;
  }();
  return table;
}

// Stand-ins on a terminal without UTF-8: 0..31, then 128..255 (127 is "^").
constexpr char kLowAscii[33] = " oo****o#o#oodd*><|!PS_|^v><+-^v";
constexpr char kLowAcs[33] = "    `  ~        +,      -.+,m -.";
constexpr char kHighAscii[129] =
    "CueaaaaceeeiiiAA"   // 80
    "EaAooouuyOUcLYPf"   // 90
    "aiounNao?--?\?!<>"  // A0
    "###|++++++|+++++"   // B0
    "++++-++++++++-++"   // C0
    "+++++++++++#####"   // D0
    "asGpSsutFOOd8fen"   // E0
    "=+><||/~'..vn2# ";  // F0
constexpr char kHighAcs[129] =
    "                "   // 80
    "            }   "   // 90
    "                "   // A0
    "haaxuuukkuxkjjjk"   // B0
    "mvwtqnttmlvwtqnv"   // C0
    "vwwmmllnnjl00000"   // D0
    "   {            "   // E0
    " gzy    f~      ";  // F0

// Base letters of U+00C0..U+017F.
constexpr char kLatinBase[193] =
    "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYPs"   // 00C0
    "aaaaaaaceeeeiiiidnooooo/ouuuuypy"   // 00E0
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGg"   // 0100
    "GgGgHhHhIiIiIiIiIiIiJjKkkLlLlLlL"   // 0120
    "lLlNnNnNnnNnOoOoOoOoRrRrRrSsSsSs"   // 0140
    "SsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";  // 0160

}  // namespace

// Index c - 0xC0 reads kLatinBase, whose 192 letters cover exactly U+00C0..U+017F; every other
// character becomes '?'.
char NarrowStandIn(char32_t c) {
  if (c >= 0xC0 && c < 0x180) return kLatinBase[c - 0xC0];
  return '?';
}

// Each byte gets a character from an acs table and one from an ascii table; a blank in the acs
// table means none and is returned as '\0'. Printable ASCII passes through unchanged, and 127,
// like it, has no acs character.
NarrowGlyph Cp437Narrow(uint8_t b) {
  char acs = ' ', ascii;
  if (b < 32) {
    acs = kLowAcs[b];
    ascii = kLowAscii[b];
  } else if (b == 127) {
    ascii = '^';
  } else if (b < 128) {
    ascii = static_cast<char>(b);
  } else {
    acs = kHighAcs[b - 128];
    ascii = kHighAscii[b - 128];
  }
  return NarrowGlyph{acs == ' ' ? '\0' : acs, ascii};
}

char32_t Cp437ToUnicode(uint8_t b) {
  if (b < 32) return kLow[b];
  if (b == 0x7F) return 0x2302;
  if (b < 0x80) return b;
  return kHigh[b - 0x80];
}

// Code points below 0x80 return themselves, so byte 1 is reached both from U+0001 and from the
// table's entry for its glyph. Anything else absent from the table gives -1.
int UnicodeToCp437(char32_t c) {
  if (c < 0x80) return static_cast<int>(c);
  const auto& t = ReverseTable();
  const auto it = std::lower_bound(t.begin(), t.end(), Pair{c, 0});
  if (it != t.end() && it->first == c) return it->second;
  return -1;
}

// Length by range: U+00E9 gives 0xC0|(0xE9>>6) = 0xC3, then 0x80|(0xE9&0x3F) = 0xA9.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The reserve is only a start: bytes that map above U+007F grow to 2 or 3 bytes each.
std::string Cp437ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char b : bytes) AppendUtf8(out, Cp437ToUnicode(static_cast<uint8_t>(b)));
  return out;
}

}  // namespace korvelt::platform
