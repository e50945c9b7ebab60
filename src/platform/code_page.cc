/*
 * Converts between file bytes and Unicode for the supported code pages, and picks a page from a
 * dBASE language-driver byte or a name. One-byte pages map 0x80..0xFF through their tables (437
 * through Cp437ToUnicode); UTF-8 is read strictly by Utf8CharAt and leniently, with byte escapes,
 * by DecodeUtf8. CharTable builds on CharOfByte: for a one-byte page it preloads all 128 high
 * characters, while for UTF-8 it starts empty and Byte hands out bytes as new characters arrive,
 * so FromStored must fill it before ToStored can turn edited bytes back into UTF-8.
 */
#include "platform/code_page.h"

#include <algorithm>
#include <cctype>

#include "platform/cp437.h"

namespace korvelt::platform {

namespace {

// Bytes 0x80..0xFF; 0 where the byte stands for no character.
constexpr char32_t k850[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 80
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,  // 90
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A0
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,  // B0
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,  // C0
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,  // D0
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,  // E0
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,  // F0
};

constexpr char32_t k852[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x016F, 0x0107, 0x00E7,
    0x0142, 0x00EB, 0x0150, 0x0151, 0x00EE, 0x0179, 0x00C4, 0x0106,  // 80
    0x00C9, 0x0139, 0x013A, 0x00F4, 0x00F6, 0x013D, 0x013E, 0x015A,
    0x015B, 0x00D6, 0x00DC, 0x0164, 0x0165, 0x0141, 0x00D7, 0x010D,  // 90
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x0104, 0x0105, 0x017D, 0x017E,
    0x0118, 0x0119, 0x00AC, 0x017A, 0x010C, 0x015F, 0x00AB, 0x00BB,  // A0
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x011A,
    0x015E, 0x2563, 0x2551, 0x2557, 0x255D, 0x017B, 0x017C, 0x2510,  // B0
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x0102, 0x0103,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,  // C0
    0x0111, 0x0110, 0x010E, 0x00CB, 0x010F, 0x0147, 0x00CD, 0x00CE,
    0x011B, 0x2518, 0x250C, 0x2588, 0x2584, 0x0162, 0x016E, 0x2580,  // D0
    0x00D3, 0x00DF, 0x00D4, 0x0143, 0x0144, 0x0148, 0x0160, 0x0161,
    0x0154, 0x00DA, 0x0155, 0x0170, 0x00FD, 0x00DD, 0x0163, 0x00B4,  // E0
    0x00AD, 0x02DD, 0x02DB, 0x02C7, 0x02D8, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x02D9, 0x0171, 0x0158, 0x0159, 0x25A0, 0x00A0,  // F0
};

constexpr char32_t k866[128] = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // 80
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // 90
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // A0
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B0
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C0
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D0
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // E0
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,  // F0
};

// 1252 is ISO-8859-1 from 0xA0 on; below, its own characters (0 where it
// has none) in place of the C1 controls.
constexpr char32_t k1252Low[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,  // 80
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 90
};

struct PageEntry {
  CodePage page;
  std::string_view name;
};
constexpr PageEntry kNames[] = {
    {CodePage::k437, "437"},   {CodePage::k850, "850"},           {CodePage::k852, "852"},    {CodePage::k866, "866"},
    {CodePage::k1252, "1252"}, {CodePage::kLatin1, "ISO-8859-1"}, {CodePage::kUtf8, "UTF-8"},
};

// Other spellings, as compared: upper case, without blanks, '-' and '_'.
constexpr PageEntry kAliases[] = {
    {CodePage::k437, "CP437"},    {CodePage::k437, "IBM437"},    {CodePage::k437, "OEM"},
    {CodePage::k437, "OEM437"},   {CodePage::k850, "CP850"},     {CodePage::k850, "IBM850"},
    {CodePage::k852, "CP852"},    {CodePage::k852, "IBM852"},    {CodePage::k866, "CP866"},
    {CodePage::k866, "IBM866"},   {CodePage::k1252, "CP1252"},   {CodePage::k1252, "WINDOWS1252"},
    {CodePage::k1252, "ANSI"},    {CodePage::k1252, "ANSI1252"}, {CodePage::kLatin1, "ISO88591"},
    {CodePage::kLatin1, "88591"}, {CodePage::kLatin1, "LATIN1"}, {CodePage::kUtf8, "UTF8"},
    {CodePage::kUtf8, "65001"},
};

// Removes blanks, tabs, line ends, '-' and '_' anywhere in the name, not only around it, and
// upper-cases the rest: "utf_8\n" becomes "UTF8". The unsigned char cast keeps toupper defined for
// bytes above 0x7F.
std::string Folded(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c == ' ' || c == '-' || c == '_' || c == '\t' || c == '\r' || c == '\n') continue;
    out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return out;
}

}  // namespace

std::string_view CodePageName(CodePage page) {
  for (const PageEntry& e : kNames)
    if (e.page == page) return e.name;
  return "437";
}

std::optional<CodePage> CodePageOfByte(uint8_t b) {
  switch (b) {
    case 0x01:
    case 0x1B: return CodePage::k437;
    case 0x02: return CodePage::k850;
    case 0x64: return CodePage::k852;
    case 0x65:
    case 0x26: return CodePage::k866;
    case 0x03:
    case 0x57:
    case 0x58: return CodePage::k1252;
    default: return std::nullopt;
  }
}

// kNames keep their punctuation, so each is folded per comparison; kAliases are stored folded and
// compared as they are. A name of only blanks and separators folds to empty and gives nothing.
std::optional<CodePage> CodePageNamed(std::string_view name) {
  const std::string key = Folded(name);
  if (key.empty()) return std::nullopt;
  for (const PageEntry& e : kNames)
    if (Folded(e.name) == key) return e.page;
  for (const PageEntry& e : kAliases)
    if (e.name == key) return e.page;
  return std::nullopt;
}

// ASCII maps to itself on every page. In 1252 only 0x80..0x9F need a table, since from 0xA0 the
// byte is the code point; ISO-8859-1 gives 0 for 0x80..0x9F and kUtf8 for every high byte, and
// each 0 becomes kNoChar.
char32_t CharOfByte(CodePage page, uint8_t b) {
  if (b < 0x80) return b;
  const int i = b - 0x80;
  char32_t c = 0;
  switch (page) {
    case CodePage::k437: c = Cp437ToUnicode(b); break;
    case CodePage::k850: c = k850[i]; break;
    case CodePage::k852: c = k852[i]; break;
    case CodePage::k866: c = k866[i]; break;
    case CodePage::k1252: c = i < 32 ? k1252Low[i] : b; break;
    case CodePage::kLatin1: c = i < 32 ? 0 : b; break;
    case CodePage::kUtf8: c = 0; break;
  }
  return c ? c : kNoChar;
}

// The lead byte fixes the length and its payload bits; each continuation byte adds six more, so E2
// 82 AC builds 0x2, then 0x82, then 0x20AC. Leads 0xC0, 0xC1 and 0xF5..0xFF and stray continuation
// bytes fail at once.
Utf8Char Utf8CharAt(std::string_view in) {
  if (in.empty()) return {};
  const auto lead = static_cast<uint8_t>(in[0]);
  if (lead < 0x80) return {lead, 1, false};
  size_t len = 0;
  char32_t c = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    len = 2;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    len = 3;
    c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    len = 4;
    c = lead & 0x07;
  } else {
    return {};
  }
  for (size_t i = 1; i < len; ++i) {
    // Running out is checked before the byte's own test, so a valid prefix such as E2 82 alone
    // comes back incomplete with length 0.
    if (i >= in.size()) return {0, 0, true};
    const auto b = static_cast<uint8_t>(in[i]);
    bool ok = b >= 0x80 && b <= 0xBF;
    if (i == 1) {  // no overlong forms, no surrogates, nothing past U+10FFFF
      if (lead == 0xE0) ok = ok && b >= 0xA0;
      if (lead == 0xED) ok = ok && b <= 0x9F;
      if (lead == 0xF0) ok = ok && b >= 0x90;
      if (lead == 0xF4) ok = ok && b <= 0x8F;
    }
    if (!ok) return {};
    c = (c << 6) | (b & 0x3F);
  }
  return {c, len, false};
}

// Only bytes 0x80..0xFF can fail, so escapes stay within U+DC80..U+DCFF; since Utf8CharAt refuses
// encoded surrogates, no real character in that range can be read in and mistaken for one. A
// truncated sequence at the end is escaped byte by byte.
std::u32string DecodeUtf8(std::string_view in) {
  std::u32string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size();) {
    const Utf8Char u = Utf8CharAt(in.substr(i));
    if (u.length == 0) {
      out += static_cast<char32_t>(0xDC00 + static_cast<uint8_t>(in[i]));
      ++i;
      continue;
    }
    out += u.c;
    i += u.length;
  }
  return out;
}

void AppendUtf8Escaped(std::string& out, char32_t c) {
  if (IsByteEscape(c)) {
    out += static_cast<char>(c - 0xDC00);
    return;
  }
  AppendUtf8(out, c);
}

std::u32string DecodeText(CodePage page, std::string_view bytes) {
  if (page == CodePage::kUtf8) return DecodeUtf8(bytes);
  std::u32string out(bytes.size(), U' ');
  for (size_t i = 0; i < bytes.size(); ++i) out[i] = CharOfByte(page, static_cast<uint8_t>(bytes[i]));
  return out;
}

// Zeros in high_ mark bytes with no character, so Byte never matches them and Char maps them back
// to kNoChar. For UTF-8 high_ stays all zero and used_ at 0.
CharTable::CharTable(CodePage page) : page_(page) {
  if (page == CodePage::kUtf8) return;
  for (int b = 0x80; b <= 0xFF; ++b) {
    const char32_t c = CharOfByte(page, static_cast<uint8_t>(b));
    high_[b - 0x80] = c == kNoChar ? 0 : c;
  }
}

// A one-byte table searches all 128 slots, an open one only the used_ slots filled so far. In an
// open table the first two distinct characters beyond ASCII get 0x80 and 0x81, and the 129th gets
// -1.
int CharTable::Byte(char32_t c) {
  if (c < 0x80) return static_cast<int>(c);
  if (c == kNoChar) return -1;
  for (int i = 0; i < (open() ? used_ : 128); ++i)
    if (high_[i] == c) return 0x80 + i;
  if (!open() || used_ == 128) return -1;
  high_[used_] = c;
  return 0x80 + used_++;
}

// Escapes from DecodeUtf8 get bytes like any character, which lets ToStored restore them; the same
// character always gets the same byte. On failure text holds the bytes converted so far.
bool CharTable::FromStored(std::string_view stored, std::string* text) {
  if (!open()) {
    text->assign(stored);
    return true;
  }
  text->clear();
  for (char32_t c : DecodeUtf8(stored)) {
    const int b = Byte(c);
    if (b < 0) return false;
    *text += static_cast<char>(b);
  }
  return true;
}

// A byte never given out has no character and so turns into kNoChar's three UTF-8 bytes.
std::string CharTable::ToStored(std::string_view text) const {
  if (!open()) return std::string(text);
  std::string out;
  for (char b : text) AppendUtf8Escaped(out, Char(static_cast<uint8_t>(b)));
  return out;
}

// Trimming runs after the tail is appended, so it reaches the text's trailing blanks only when the
// tail is empty or all blanks. With capacity 4 and an empty tail, text of é and two blanks stores
// as 2 bytes and fits.
bool CharTable::Fits(std::string_view text) const {
  if (!open() || capacity_ <= 0) return true;
  std::string bytes = ToStored(text) + tail_;
  while (!bytes.empty() && bytes.back() == ' ') bytes.pop_back();
  return static_cast<int>(bytes.size()) <= capacity_;
}

}  // namespace korvelt::platform
