// Code pages: how files name them, what their bytes stand for, UTF-8 read
// leniently and written back byte for byte, the table a field is edited
// in, and the cells and screen rows that show such text.
#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/headless.h"
#include "platform/video.h"

namespace korvelt::platform {
namespace {

// Encodes each code point with AppendUtf8, so decoded text and expected characters compare as byte
// strings and a mismatch prints as text.
std::string Utf8(std::u32string_view chars) {
  std::string out;
  for (char32_t c : chars) AppendUtf8(out, c);
  return out;
}

// The header-byte lookup gives no page for bytes outside its table, zero included. The name lookup
// accepts any case, surrounding blanks and line ends, a hyphen, an underscore or no separator, and
// a bare number. It refuses the empty name, pages it does not know, and names with a blank or
// letter inside the number.
TEST(CodePage, NamedByHeaderByteAndByName) {
  // clang-format off
  const struct {
    uint8_t byte;
    std::optional<CodePage> page;
  } bytes[] = {{0x00, std::nullopt},     {0x01, CodePage::k437},  {0x1B, CodePage::k437},
               {0x02, CodePage::k850},   {0x64, CodePage::k852},  {0x65, CodePage::k866},
               {0x26, CodePage::k866},   {0x03, CodePage::k1252}, {0x57, CodePage::k1252},
               {0x58, CodePage::k1252},  {0xC9, std::nullopt},    {0x4D, std::nullopt}};
  // clang-format on
  for (const auto& c : bytes) EXPECT_EQ(CodePageOfByte(c.byte), c.page) << int{c.byte};

  // clang-format off
  const struct {
    const char* name;
    std::optional<CodePage> page;
  } names[] = {{"UTF-8", CodePage::kUtf8},        {"utf8\r\n", CodePage::kUtf8},
               {" UTF_8 ", CodePage::kUtf8},      {"65001", CodePage::kUtf8},
               {"1252", CodePage::k1252},         {"Windows-1252", CodePage::k1252},
               {"CP1252", CodePage::k1252},       {"ANSI 1252", CodePage::k1252},
               {"ISO-8859-1", CodePage::kLatin1}, {"88591", CodePage::kLatin1},
               {"latin1", CodePage::kLatin1},     {"437", CodePage::k437},
               {"IBM437", CodePage::k437},        {"850", CodePage::k850},
               {"cp852", CodePage::k852},         {"866\n", CodePage::k866},
               {"", std::nullopt},                {"1251", std::nullopt},
               {"UTF-16", std::nullopt},          {"12 52x", std::nullopt}};
  // clang-format on
  for (const auto& c : names) EXPECT_EQ(CodePageNamed(c.name), c.page) << c.name;
  // Round trip over each of the seven pages listed: the name CodePageName gives must lead
  // CodePageNamed back to the same page.
  for (CodePage p : {CodePage::k437, CodePage::k850, CodePage::k852, CodePage::k866, CodePage::k1252, CodePage::kLatin1,
                     CodePage::kUtf8})
    EXPECT_EQ(CodePageNamed(CodePageName(p)), p) << "a page's own name names it";
}

// In the first cases, bytes that a one-byte page leaves unassigned (0x81 in 1252, 0x80 in Latin-1)
// decode to U+FFFD rather than being dropped, so the character count stays the same as the byte
// count.
TEST(CodePage, BytesStandForTheCharactersOfTheirPage) {
  const struct {
    CodePage page;
    std::string bytes;
    std::u32string chars;
  } cases[] = {
      {CodePage::k1252, "C\xF4te d'Ivoire", U"C\u00F4te d'Ivoire"},
      {CodePage::k1252, "S\xE3o Tom\xE9 \x80 \x81", U"S\u00E3o Tom\u00E9 \u20AC \uFFFD"},
      {CodePage::kLatin1, "\xE9\x80", U"\u00E9\uFFFD"},
      {CodePage::k850,
       "K\x9B"
       "benhavn S\xC6o",
       U"K\u00F8benhavn S\u00E3o"},
      {CodePage::k852,
       "\x9D\xA2"
       "d\xAB",
       U"\u0141\u00F3d\u017A"},
      {CodePage::k866, "\x8C\xAE\xE1\xAA\xA2\xA0", U"\u041C\u043E\u0441\u043A\u0432\u0430"},
      {CodePage::k437, "\x81\xC9", U"\u00FC\u2554"},
      {CodePage::kUtf8, "Z\xC3\xBCrich \xE2\x82\xAC", U"Z\u00FCrich \u20AC"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8(DecodeText(c.page, c.bytes)), Utf8(c.chars)) << c.bytes;
  // Every byte of a one-byte page back through its table to itself.
  for (CodePage p : {CodePage::k437, CodePage::k850, CodePage::k852, CodePage::k866, CodePage::k1252}) {
    CharTable table(p);
    for (int b = 0; b < 256; ++b) {
      const char32_t c = table.Char(static_cast<uint8_t>(b));
      // Bytes with no character in the page are skipped, since Byte cannot give them back.
      if (c == kNoChar) continue;
      EXPECT_EQ(table.Byte(c), b) << CodePageName(p) << " byte " << b;
    }
    EXPECT_EQ(table.Byte(U'\u4E2D'), -1) << "no page here has it";
  }
}

// Truncated, overlong, surrogate-encoding and out-of-range sequences are included alongside valid
// ones. Decoding then writing with AppendUtf8Escaped must give back the exact input in each case.
TEST(CodePage, Utf8ThatIsNoUtf8IsKeptByteForByte) {
  const std::string bytes[] = {"plain",    "Z\xC3\xBCrich", "\xFF\xFE",         "ab\xC3",
                               "\xC0\xAF", "\xED\xA0\x80",  "\xF4\x90\x80\x80", "\xE2\x82\xAC\xF0\x9F\x98\x80"};
  for (const std::string& b : bytes) {
    std::string back;
    for (char32_t c : DecodeUtf8(b)) AppendUtf8Escaped(back, c);
    EXPECT_EQ(back, b) << ::testing::PrintToString(b);
  }
  // A byte that starts no valid sequence decodes to a code point in the surrogate range carrying
  // that byte in its low eight bits, 0xFF becoming 0xDCFF. That is what lets the escaped writer
  // restore it.
  EXPECT_EQ(DecodeUtf8("a\xFF"
                       "b"),
            (std::u32string{U'a', 0xDCFF, U'b'}));
  EXPECT_EQ(DecodeUtf8("\xF0\x9F\x98\x80"), std::u32string(1, 0x1F600));
}

TEST(CodePage, AnOpenTableGivesEachCharacterAByteAndWritesUtf8Back) {
  CharTable table(CodePage::kUtf8);
  std::string text;
  // Non-ASCII characters get bytes from 0x80 upward in order of first appearance: the first ã gets
  // 0x80, é gets 0x81, and the second ã reuses 0x80. The undecodable 0xFF gets 0x82.
  ASSERT_TRUE(table.FromStored("S\xC3\xA3o Tom\xC3\xA9 S\xC3\xA3o \xFF", &text));
  EXPECT_EQ(text, "S\x80o Tom\x81 S\x80o \x82") << "one byte a character, the same for the same";
  EXPECT_EQ(table.Byte(U'\u00E3'), 0x80);
  // Byte assigns a byte to a character not seen before, taking the next free one after 0x82.
  // ToStored then writes 0x83 as that character's UTF-8 and 0x82 as the raw 0xFF again.
  EXPECT_EQ(table.Byte(U'\u0416'), 0x83) << "a new character: the next free byte";
  EXPECT_EQ(table.ToStored(text + "\x83"), "S\xC3\xA3o Tom\xC3\xA9 S\xC3\xA3o \xFF\xD0\x96");

  // Room: the text's UTF-8 and the bytes after it, trailing blanks aside.
  table.SetCapacity(8, "!");
  EXPECT_TRUE(table.Fits("S\x80o\x80"));       // 6 bytes and "!"
  EXPECT_FALSE(table.Fits("S\x80o\x80\x80"));  // 8 bytes and "!"
  // S, ã and o take 4 bytes, and the four blanks 4 more, because the tail follows them. With the
  // tail that is 9 bytes against 8.
  EXPECT_FALSE(table.Fits("S\x80o    ")) << "blanks before the tail take room";
  table.SetCapacity(4);
  EXPECT_TRUE(table.Fits("S\x80o    ")) << "trailing blanks do not";
  // The text takes 4 bytes and the ! a fifth; the ! is not a blank, so it counts, giving 5 against
  // 4.
  EXPECT_FALSE(table.Fits("S\x80o!"));
  CharTable one_byte(CodePage::k1252);
  one_byte.SetCapacity(1);
  EXPECT_TRUE(one_byte.Fits("longer than one")) << "a one-byte page has a byte a character";
  // A one-byte page stores the edit bytes unchanged.
  EXPECT_EQ(one_byte.ToStored("Z\xFC"), "Z\xFC");

  // At most 128 characters beyond ASCII in one edit.
  CharTable full(CodePage::kUtf8);
  std::string many;
  // U+0400 to U+047F are 128 new characters, exactly filling bytes 0x80 to 0xFF in order.
  for (char32_t c = 0x400; c < 0x480; ++c) AppendUtf8(many, c);
  EXPECT_TRUE(full.FromStored(many, &text));
  // U+0416 is the 0x16th of them, so it got 0x96.
  EXPECT_EQ(full.Byte(U'\u0416'), 0x80 + 0x16);
  // With every byte taken, Byte cannot assign one to a character the table has not seen and
  // returns -1.
  EXPECT_EQ(full.Byte(U'\u00E3'), -1);
  std::string more = many;
  AppendUtf8(more, U'\u00E3');
  // A 129th non-ASCII character makes FromStored fail on a fresh table.
  EXPECT_FALSE(CharTable(CodePage::kUtf8).FromStored(more, &text));
}

// A character that code page 437 has becomes its byte, with glyph 0. Any other becomes ? with the
// character kept as a 16-bit glyph. Characters beyond 16 bits, surrogate-escaped bytes and the
// code point 0x85 get U+FFFD as their glyph. The attribute passes through unchanged in each case.
TEST(CodePage, CellsCarryWhatCodePage437Lacks) {
  const struct {
    char32_t c;
    uint8_t ch;
    char16_t glyph;
  } cases[] = {
      {U'a', 'a', 0},
      {U'\u00FC', 0x81, 0},
      {U'\u2554', 0xC9, 0},
      {U'\u00A7', 0x15, 0},
      {U'\u00E3', '?', u'\u00E3'},
      {U'\u0416', '?', u'\u0416'},
      {U'\u20AC', '?', u'\u20AC'},
      {0xDCFF, '?', u'\uFFFD'},
      {0x1F600, '?', u'\uFFFD'},
      {0x85, '?', u'\uFFFD'},
  };
  for (const auto& c : cases) {
    const Cell cell = CellOf(c.c, 0x1E);
    EXPECT_EQ(cell.ch, c.ch) << static_cast<uint32_t>(c.c);
    EXPECT_EQ(cell.glyph, c.glyph) << static_cast<uint32_t>(c.c);
    EXPECT_EQ(cell.attr, 0x1E);
  }
}

TEST(CodePage, ScreenRowsShowTheCharactersCellsCarry) {
  StartHeadless();
  const std::u32string text = U"S\u00E3o \u041C \u00FC\u2554 ";
  for (size_t i = 0; i < text.size(); ++i) VideoCell(static_cast<int>(i), 2) = CellOf(text[i], 7);
  VideoCell(40, 2) = CellOf(U'\u20AC', 7);
  // The row text uses the glyph where a cell has one, pads the gap up to column 40 with blanks,
  // and drops the blanks after the euro sign.
  EXPECT_EQ(ScreenRowText(2), Utf8(text) + std::string(40 - text.size(), ' ') + "\u20AC");
  EXPECT_EQ(TextAt(1, 2, 4), "\u00E3o \u041C");
  EXPECT_EQ(ScreenRow(2).substr(0, 5), "S?o ?") << "the bytes alone: a stand-in";
  // Seven bytes: S and o take one each, ã and М two each, and the blank between them one.
  EXPECT_EQ(ScreenRowUtf8(2).substr(0, 7), "S\u00E3o \u041C");
  // Writing a cell as a byte and attribute leaves nothing of a character behind.
  VideoCell(1, 2) = Cell{'a', 7};
  // Assigning a plain Cell sets the glyph to 0, so the ã written earlier no longer shows.
  EXPECT_EQ(TextAt(0, 2, 3), "Sao");
}

}  // namespace
}  // namespace korvelt::platform
