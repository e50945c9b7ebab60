// Internal to the form facility: a field's text made from its variable,
// stored back into it, and drawn on the screen.
//
// Field text by kind: boolean, the country's letter for false or true;
// integers, the number right-aligned; character, itself; real, the number
// with the field's decimals and the country's decimal character; string,
// date and time, the text with the picture's literals written over it.
// A number wider than the field shows as "*" over the width; with function
// letter "Z" a number that shows as zero shows as blanks. Zero never shows
// or is stored with a minus sign. The text is always exactly the field's
// width.
#ifndef KORVELT_FORMS_FIELD_TEXT_H_
#define KORVELT_FORMS_FIELD_TEXT_H_

#include <string>
#include <string_view>

#include "forms/get_item.h"

namespace korvelt::forms::internal {

std::string FieldText(const GetItem& item);
// A real as text in width with decimals and the country's decimal
// character; a value that shows as zero shows without a minus sign.
std::string RealText(double value, int width, int decimals);
// Whether a number's text shows zero (digits, all of them 0).
bool ShowsZero(std::string_view text);
// The text editing starts from: FieldText, and for a real the decimal
// character at position width - decimals as well.
std::string EditText(const GetItem& item);
// text padded with blanks or cut to the field's width.
std::string FitWidth(const GetItem& item, std::string text);

// Whether position pos (0-based) of the field is a literal of its picture.
bool IsLiteral(const GetItem& item, int pos);
// text with the picture's literals put back in their positions.
void PutLiterals(const GetItem& item, std::string& text);

// Stores text into the variable by kind.
void StoreText(const GetItem& item, std::string_view text);

// Absolute cell index of position pos (0-based, may be -1 or width) of the
// field: the field runs on from its column, 80 columns to a row.
int FieldCell(const GetItem& item, int pos);

// Caption and field text, both in the SAY colour.
void ShowPassive(const GetItem& item);
// Only the field text, in the SAY colour.
void ShowFieldPassive(const GetItem& item);
// Delimiters in the SAY colour and text in the GET colour.
void ShowActive(const GetItem& item, std::string_view text);
// text in the GET colour over the field.
void DrawEditText(const GetItem& item, std::string_view text);
// After READ: delimiters blanked, the field's cells in the SAY colour.
void Repaint(const GetItem& item);

}  // namespace korvelt::forms::internal

#endif  // KORVELT_FORMS_FIELD_TEXT_H_
