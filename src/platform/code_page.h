// Code pages of the text in data files: which character each byte stands
// for, how a file names its code page, and UTF-8.
//
//   code page   header byte 29 (language driver)   names taken (.cpg, -e)
//   437         0x01, 0x1B                          437 CP437 IBM437 OEM
//   850         0x02                                850 CP850 IBM850
//   852         0x64                                852 CP852 IBM852
//   866         0x65, 0x26                          866 CP866 IBM866
//   1252        0x03, 0x57, 0x58                    1252 CP1252 WINDOWS-1252 ANSI
//   ISO-8859-1  -                                   ISO-8859-1 ISO8859-1 88591 LATIN1
//   UTF-8       -                                   UTF-8 UTF8 65001
//
// Byte 29 = 0 states nothing; such a file, and one whose byte this table
// does not know, is read as code page 437. Names are compared ignoring
// case, blanks, '-' and '_', so "windows 1252" and "utf_8" are taken too.
//
// Every code page here keeps ASCII (bytes below 0x80) as it is; the one-
// byte code pages differ in 0x80..0xFF. A byte that stands for no
// character (0x81 in 1252, the C1 controls 0x80..0x9F in ISO-8859-1) is
// shown as U+FFFD and kept as it is.
#ifndef KORVELT_PLATFORM_CODE_PAGE_H_
#define KORVELT_PLATFORM_CODE_PAGE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace korvelt::platform {

enum class CodePage : uint8_t { k437, k850, k852, k866, k1252, kLatin1, kUtf8 };

// "437", "850", "852", "866", "1252", "ISO-8859-1", "UTF-8".
std::string_view CodePageName(CodePage page);

// The code page a dBASE header's byte 29 names; nothing for 0 and for a
// byte the table above does not know.
std::optional<CodePage> CodePageOfByte(uint8_t language_driver);

// The code page a name gives (a .cpg file's text, an operator's -e); its
// surrounding blanks and line ends are ignored. Nothing when unknown.
std::optional<CodePage> CodePageNamed(std::string_view name);

// Stands for no character.
inline constexpr char32_t kNoChar = 0xFFFD;

// The character byte b of a one-byte code page stands for (kNoChar when
// none). REQUIRES: page is not kUtf8.
char32_t CharOfByte(CodePage page, uint8_t b);

// The UTF-8 character at the start of bytes: its code point and length.
// Length 0 when the bytes begin none (an overlong form, a surrogate,
// anything past U+10FFFF, a stray byte); incomplete besides when they are
// the valid start of one that ends after them.
struct Utf8Char {
  char32_t c = 0;
  size_t length = 0;
  bool incomplete = false;
};
Utf8Char Utf8CharAt(std::string_view bytes);

// UTF-8 read leniently: each byte that begins no valid character stands
// for U+DC80 + the byte (an escape, as Python's surrogateescape), so that
// text read this way is written back byte for byte by AppendUtf8Escaped.
std::u32string DecodeUtf8(std::string_view bytes);
// c as UTF-8; an escape (U+DC80..U+DCFF) as the byte it stands for.
void AppendUtf8Escaped(std::string& out, char32_t c);
inline bool IsByteEscape(char32_t c) { return c >= 0xDC80 && c <= 0xDCFF; }

// The characters bytes of a file's text stand for, one per byte in a one-
// byte code page, decoded (DecodeUtf8) in UTF-8.
std::u32string DecodeText(CodePage page, std::string_view bytes);

// Text of one byte per character, and the character each byte stands for:
// bytes below 0x80 are ASCII; bytes 0x80..0xFF the table's characters. A
// one-byte code page is such a table. So is a UTF-8 text while it is
// edited: an open table, which gives each character beyond ASCII the next
// free byte as it comes (128 at most), and turns the text back into UTF-8.
class CharTable {
 public:
  // The table of a one-byte code page; for UTF-8, an empty open one.
  explicit CharTable(CodePage page);

  CodePage page() const { return page_; }
  bool open() const { return page_ == CodePage::kUtf8; }

  // The character of byte b; kNoChar when it stands for none.
  char32_t Char(uint8_t b) const { return b < 0x80 ? b : high_[b - 0x80] ? high_[b - 0x80] : kNoChar; }
  // The byte of c: found in the table, or (open) given the next free byte.
  // -1 when there is none, or no free byte is left.
  int Byte(char32_t c);

  // Text to edit (this table's bytes) from the bytes stored in the file,
  // and back: the same bytes for a one-byte code page; from and to UTF-8
  // for an open table, where FromStored fails (false) when the text holds
  // more than 128 different characters beyond ASCII.
  bool FromStored(std::string_view stored, std::string* text);
  std::string ToStored(std::string_view text) const;

  // Open tables: text fits when its UTF-8 followed by `tail` (bytes stored
  // after the edited part) takes at most `capacity` bytes, trailing blanks
  // aside. Every text fits a one-byte table, and an open one without a
  // capacity.
  void SetCapacity(int capacity, std::string tail = {}) {
    capacity_ = capacity;
    tail_ = std::move(tail);
  }
  bool Fits(std::string_view text) const;
  int capacity() const { return capacity_; }

 private:
  CodePage page_;
  char32_t high_[128] = {};  // 0: no character (yet)
  int used_ = 0;             // open tables: bytes given out
  int capacity_ = 0;         // 0: no limit
  std::string tail_;
};

}  // namespace korvelt::platform

#endif  // KORVELT_PLATFORM_CODE_PAGE_H_
