// Internal to the form facility: typed characters beyond ASCII in a field,
// as its character table (SetGetChars) or code page 437 holds them.
#ifndef KORVELT_FORMS_FIELD_CHARS_H_
#define KORVELT_FORMS_FIELD_CHARS_H_

#include <cstdint>
#include <string_view>

#include "forms/get_item.h"

namespace korvelt::forms::internal {

// The byte typed character c (beyond ASCII; key: the byte the keyboard
// gave for it, 0 when code page 437 lacks it) takes in the field's text.
// -1 when the field cannot hold it: after the message saying so for a
// field that takes letters; a number or logical field (or one whose
// picture takes no letters) refuses it as any other wrong character.
int TypedByte(GetItem& item, char32_t c, uint8_t key);

// Whether text fits the field's table (an open table's UTF-8 bytes);
// when not, the message saying so has been shown.
bool TextFits(const GetItem& item, std::string_view text);

}  // namespace korvelt::forms::internal

#endif  // KORVELT_FORMS_FIELD_CHARS_H_
