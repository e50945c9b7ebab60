// GET lists: forms built one field at a time. SayGet places a caption and,
// behind it on the same row, a field bound to a caller's variable;
// Picture, Range and SetGetProc refine the field placed last; READ
// (read.h) edits the list, stores the values and frees it; ClearGets drops
// a list that was only shown.
//
// A list belongs to a nesting level: level 1 is the form being built or
// read, level 2 the form of a field or key procedure that runs while READ
// edits level 1. Each level holds at most 128 fields.
//
// The caller's variable, by kind (it must stay valid until the list is
// read or cleared):
//   kind  variable                                  default width
//   0     uint8_t, boolean (0 false, else true)     1
//   1     uint8_t                                   3
//   2     char                                      1
//   3     std::string, date in the display layout   10 with Century, else 8
//   4     std::string, "hh:mm" or "hh:mm:ss"        5 when width is 5, else 8
//   5     double                                    the width given
//   6     std::string                               its current length
//   7     uint16_t                                  5
//   8     int16_t                                   6
//   9     int8_t                                    3
//   10    int32_t                                   11
// Positions are (column, row) from 1, relative to the console window, or
// (row, column) from 0 in RowColMode.
#ifndef KORVELT_FORMS_GET_LIST_H_
#define KORVELT_FORMS_GET_LIST_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/code_page.h"

namespace korvelt::forms {

enum Kind : uint8_t {
  kBoolean = 0,
  kByte = 1,
  kChar = 2,
  kDate = 3,
  kTime = 4,
  kReal = 5,
  kString = 6,
  kWord = 7,
  kInteger = 8,
  kShortInt = 9,
  kLongInt = 10,
};

using GetProc = void (*)();

inline constexpr int kMaxGets = 128;

// Places a field: caption say at (x, y), the field behind it, both shown
// in the SAY colour. Kinds 1, 7, 8, 9, 10 get their default range. A full
// list writes "Too many GETs" at (x, y), a level past 2 writes "SayGet
// nesting limit exceeded"; no memory: error 217 "Insufficient Memory for
// GET" through FatalError. In each case no field is made.
void SayGet(int x, int y, std::string_view say, void* value, uint8_t kind, uint8_t width, uint8_t decimals);

// The same, with the kind worked out from the variable, so that a
// variable of the wrong size or kind cannot be bound (the raw form above
// stays the one every typed form ends in). An 8-bit boolean and a byte are
// both uint8_t: a byte is placed as it is, a boolean through AsBoolean (or
// as a bool). A std::string is a string field unless TextKind says date or
// time. Width 0 gives the kind's default width; a string's trim means
// blanks are cut on both sides when it is stored.
struct BooleanByte {
  uint8_t* value;
};
inline BooleanByte AsBoolean(uint8_t& value) { return BooleanByte{&value}; }
enum class TextKind : uint8_t { kString = kString, kDate = kDate, kTime = kTime };

void SayGet(int x, int y, std::string_view say, BooleanByte value);
void SayGet(int x, int y, std::string_view say, bool& value);
void SayGet(int x, int y, std::string_view say, char& value);
void SayGet(int x, int y, std::string_view say, uint8_t& value, uint8_t width = 0);
void SayGet(int x, int y, std::string_view say, int8_t& value, uint8_t width = 0);
void SayGet(int x, int y, std::string_view say, uint16_t& value, uint8_t width = 0);
void SayGet(int x, int y, std::string_view say, int16_t& value, uint8_t width = 0);
void SayGet(int x, int y, std::string_view say, int32_t& value, uint8_t width = 0);
void SayGet(int x, int y, std::string_view say, double& value, uint8_t width, uint8_t decimals);
void SayGet(int x, int y, std::string_view say, std::string& value, TextKind kind = TextKind::kString,
            uint8_t width = 0, bool trim = false);
// A kind number beside a typed variable is a mistake (it would be taken
// for a width): it does not compile.
template <typename T, typename... Rest>
requires(!std::is_pointer_v<T>) void SayGet(int x, int y, std::string_view say, T& value, Kind kind,
                                            Rest... rest) = delete;

// Attaches an entry procedure to the field placed last (none: nothing).
void SetGetProc(GetProc proc);

// Gives the string field placed last the character table its text is in
// (text of a file in another code page; platform/code_page.h): the text's
// bytes are shown as the table's characters, and a typed character
// becomes the table's byte. A character the table has not, or (an open
// table with a capacity) one that would not fit, is refused with a message
// on the message row. Without a table a field's text is code page 437, and
// a typed character that code page lacks is refused with the message too.
// The table is the caller's and must stay valid until the list is read or
// cleared.
void SetGetChars(platform::CharTable* chars);

// Frees every field of the current level; the fields stay on the screen.
void ClearGets();

// Number of fields in the current level's list.
int GetCount();

// The delimiters drawn around each field while READ runs (one character
// each, or empty); copied into a field when it is placed.
void SetDelimiters(std::string_view left, std::string_view right);
struct DelimiterPair {
  std::string left, right;
};
DelimiterPair GetDelimiters();

}  // namespace korvelt::forms

#endif  // KORVELT_FORMS_GET_LIST_H_
