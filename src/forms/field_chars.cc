#include "forms/field_chars.h"

#include <string>

#include "forms/get_list.h"
#include "forms/range_check.h"
#include "screen/message.h"

namespace korvelt::forms::internal {

namespace {

std::u32string Wide(std::string_view ascii) { return std::u32string(ascii.begin(), ascii.end()); }

// A field that takes letters: one of text whose picture, if any, has a
// place for them (a picture of digits takes none).
bool HoldsText(const GetItem& item) {
  if (item.kind != kString && item.kind != kChar) return false;
  return !item.has_picture() || item.picture_text().find_first_of("XxAa!") != std::string_view::npos;
}

}  // namespace

int TypedByte(GetItem& item, char32_t c, uint8_t key) {
  if (!item.chars) {
    if (key >= 0x80) return key;  // code page 437 has it
  } else if (const int b = item.chars->Byte(c); b >= 0) {
    return b;
  }
  screen::Beep();
  if (!HoldsText(item)) return -1;
  if (item.chars && item.chars->open()) {
    ShowFieldMessage(U"Too many different characters for one edit  Press any key...");
  } else {
    const platform::CodePage page = item.chars ? item.chars->page() : platform::CodePage::k437;
    ShowFieldMessage(Wide("Not in code page " + std::string(platform::CodePageName(page)) + ": ") + c +
                     U"  Press any key...");
  }
  return -1;
}

bool TextFits(const GetItem& item, std::string_view text) {
  if (!item.chars || item.chars->Fits(text)) return true;
  screen::Beep();
  ShowFieldMessage(
      Wide("No room: the field holds " + std::to_string(item.chars->capacity()) + " bytes of UTF-8  Press any key..."));
  return false;
}

}  // namespace korvelt::forms::internal
