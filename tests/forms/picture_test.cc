/*
 * Tests how a field's shown text is formed for each variable kind and country layout, and how a
 * PICTURE argument becomes a template, a function letter and a width. It also covers which
 * characters a template accepts and the fatal error 217 when memory for a picture runs out. Each
 * case builds a field with SayGet, then optionally refines it with Picture, and checks the newest
 * item through internal::LastItem. So Picture and Shown always act on the field made just before
 * them.
 */
#include "forms/picture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "forms/field_text.h"
#include "forms/form_fixture.h"
#include "forms/get_item.h"
#include "forms/get_list.h"
#include "platform/memory.h"

namespace korvelt::forms {
namespace {

using korvelt::testing::FormTest;
using platform::TextAt;

class PictureTest : public FormTest {
 protected:
  // Reads the newest field only, so every check must come right after the SayGet or Picture it is
  // about.
  static std::string Shown() { return internal::FieldText(*internal::LastItem()); }
};

TEST_F(PictureTest, FieldTextByKind) {
  uint8_t yes = 1, no = 0, byte = 255;
  char ch = 'q';
  int8_t small = -5;
  int16_t integer = -1234;
  uint16_t word = 65535;
  int32_t big = -2147483647 - 1;
  double real = 12.5;
  std::string s = "abc";

  SayGet(1, 1, "", &yes, kBoolean, 1, 0);
  EXPECT_EQ(Shown(), "Y");
  SayGet(1, 1, "", &no, kBoolean, 1, 0);
  EXPECT_EQ(Shown(), "N");
  // With width 0 the kind sets the width: 255 takes three columns, and -5 below takes three
  // columns with a leading blank.
  SayGet(1, 1, "", &byte, kByte, 0, 0);
  EXPECT_EQ(Shown(), "255");
  // A width too narrow for the value fills the field with stars rather than cutting digits.
  SayGet(1, 1, "", &byte, kByte, 2, 0);
  EXPECT_EQ(Shown(), "**");
  SayGet(1, 1, "", &ch, kChar, 1, 0);
  EXPECT_EQ(Shown(), "q");
  SayGet(1, 1, "", &small, kShortInt, 0, 0);
  EXPECT_EQ(Shown(), " -5");
  SayGet(1, 1, "", &integer, kInteger, 0, 0);
  EXPECT_EQ(Shown(), " -1234");
  SayGet(1, 1, "", &word, kWord, 0, 0);
  EXPECT_EQ(Shown(), "65535");
  SayGet(1, 1, "", &big, kLongInt, 0, 0);
  EXPECT_EQ(Shown(), "-2147483648");
  // 12.5 with width 8 and 2 decimals is right-aligned as "   12.50". The edit text matches it.
  SayGet(1, 1, "", &real, kReal, 8, 2);
  EXPECT_EQ(Shown(), "   12.50");
  EXPECT_EQ(internal::EditText(*internal::LastItem()), "   12.50");
  SayGet(1, 1, "", &real, kReal, 3, 2);
  EXPECT_EQ(Shown(), "***");
  for (double zero : {-0.0, -0.001, -0.004}) {  // zero never shows a minus sign
    SayGet(1, 1, "", &zero, kReal, 8, 2);
    EXPECT_EQ(Shown(), "    0.00") << zero;
  }
  // -0.006 rounds to -0.01, which is not zero, so the minus sign stays.
  double below = -0.006;
  SayGet(1, 1, "", &below, kReal, 8, 2);
  EXPECT_EQ(Shown(), "   -0.01");
  SayGet(1, 1, "", &s, kString, 5, 0);
  EXPECT_EQ(Shown(), "abc  ");
  SayGet(1, 1, "", &s, kString, 2, 0);
  EXPECT_EQ(Shown(), "ab");
}

// Layouts 3 and 5 show a decimal comma; layouts 3, 4, 5 and 6 change the letter for true. False is
// N in every row.
TEST_F(PictureTest, CountryRowsShowBooleansAndDecimals) {
  struct Case {
    uint8_t layout;
    const char *yes, *no, *real;
  } cases[] = {{0, "Y", "N", "   12.50"}, {1, "Y", "N", "   12.50"}, {2, "Y", "N", "   12.50"},
               {3, "S", "N", "   12,50"}, {4, "O", "N", "   12.50"}, {5, "J", "N", "   12,50"},
               {6, "S", "N", "   12.50"}, {9, "Y", "N", "   12.50"}};
  for (const Case& c : cases) {
    Restart(c.layout);
    uint8_t t = 1, f = 0;
    double r = 12.5;
    SayGet(1, 1, "", &t, kBoolean, 1, 0);
    EXPECT_EQ(Shown(), c.yes) << int(c.layout);
    SayGet(1, 1, "", &f, kBoolean, 1, 0);
    EXPECT_EQ(Shown(), c.no) << int(c.layout);
    SayGet(1, 1, "", &r, kReal, 8, 2);
    EXPECT_EQ(Shown(), c.real) << int(c.layout);
  }
}

// @Z blanks a zero value and rewrites the screen at once. An integer field keeps no picture after
// it.
TEST_F(PictureTest, FunctionZShowsZeroAsBlanksAndRedrawsAtOnce) {
  int16_t zero = 0, one = 1;
  SayGet(1, 1, "N:", &zero, kInteger, 4, 0);
  EXPECT_EQ(TextAt(0, 0, 6), "N:   0");
  Picture("@Z");
  EXPECT_EQ(TextAt(0, 0, 6), "N:    ");
  EXPECT_FALSE(internal::LastItem()->has_picture());
  SayGet(1, 2, "N:", &one, kInteger, 4, 0);
  Picture("@Z");
  EXPECT_EQ(TextAt(0, 1, 6), "N:   1");
  double r = 0;
  SayGet(1, 3, "", &r, kReal, 6, 2);
  Picture("@Z");
  EXPECT_EQ(internal::LastItem()->picture_text(), "###.##");  // the real keeps its template
  EXPECT_EQ(Shown(), "      ");
  // The edit text keeps the template's decimal point even while the shown text is blank.
  EXPECT_EQ(internal::EditText(*internal::LastItem()), "   .  ");
  // What counts is the text shown, not the variable.
  struct Case {
    double value;
    const char* shown;
  } cases[] = {{0.004, "      "}, {-0.004, "      "}, {0.006, "  0.01"}, {-0.006, " -0.01"}};
  for (const Case& c : cases) {
    double v = c.value;
    SayGet(1, 4, "", &v, kReal, 6, 2);
    Picture("@Z");
    EXPECT_EQ(Shown(), c.shown) << c.value;
  }
  int32_t big = 100000;
  SayGet(1, 5, "", &big, kLongInt, 3, 0);  // too wide: stars, not blanks
  Picture("@Z");
  EXPECT_EQ(Shown(), "***");
}

// An argument starting with @ sets function_letter, and 255 stays when there is none. @! and @A
// alone repeat the letter over the old width; a template after a blank or comma sets the width.
TEST_F(PictureTest, ArgumentForms) {
  struct Case {
    const char* argument;
    int width_before;
    const char* picture;  // nullptr: none
    uint8_t letter;
    int width;
  } cases[] = {
      {"(999)999-9999", 13, "(999)999-9999", 255, 13},
      {"AA", 5, "AA", 255, 2},
      {"@!", 4, "!!!!", '!', 4},
      {"@A", 3, "AAA", 'A', 3},
      {"@K", 4, nullptr, 'K', 4},
      {"@Z", 4, nullptr, 'Z', 4},
      {"@E", 4, nullptr, 'E', 4},
      {"@e", 4, nullptr, 'e', 4},
      {"@k", 4, nullptr, 'k', 4},
      {"@! 999", 10, "999", '!', 3},
      {"@K,XX-X", 10, "XX-X", 'K', 4},
  };
  for (const Case& c : cases) {
    std::string s;
    SayGet(5, 1, "Ab", &s, kString, static_cast<uint8_t>(c.width_before), 0);
    Picture(c.argument);
    const internal::GetItem& item = *internal::LastItem();
    EXPECT_EQ(item.has_picture(), c.picture != nullptr) << c.argument;
    if (c.picture) {
      EXPECT_EQ(item.picture_text(), c.picture) << c.argument;
    }
    EXPECT_EQ(item.function_letter, c.letter) << c.argument;
    EXPECT_EQ(item.width, c.width) << c.argument;
    // The field begins at column 7, after the two-column label at column 5. For example, a width
    // of 13 ends at column 19.
    EXPECT_EQ(item.end_column, 7 + c.width - 1) << c.argument;
    // Empties the list so that each case's LastItem is its own field.
    ClearGets();
  }
}

TEST_F(PictureTest, LiteralsShowInStringText) {
  std::string phone = "";
  SayGet(1, 1, "", &phone, kString, 13, 0);
  Picture("(999)999-9999");
  // Literals of the template fill their positions even in an empty string.
  EXPECT_EQ(Shown(), "(   )   -    ");
  // Shown reads the variable afresh. Characters at literal positions 0, 4 and 8 are replaced:
  // "x5551234567xx" becomes "(555)234-67xx".
  phone = "x5551234567xx";
  EXPECT_EQ(Shown(), "(555)234-67xx");  // written over, not shifted
}

// A date or time field keeps its own template whatever picture is given, and its function letter
// stays 255.
TEST_F(PictureTest, DateAndTimeFieldsIgnorePicture) {
  std::string d = "01/02/03", t = "10:20";
  SayGet(1, 1, "", &d, kDate, 8, 0);
  Picture("XXXXXXXX");
  EXPECT_EQ(internal::LastItem()->picture_text(), "99/99/99");
  SayGet(1, 1, "", &t, kTime, 5, 0);
  Picture("@!");
  EXPECT_EQ(internal::LastItem()->picture_text(), "99:99");
  EXPECT_EQ(internal::LastItem()->function_letter, 255);
}

TEST_F(PictureTest, DateTemplatesByLayout) {
  struct Case {
    uint8_t layout;
    const char *century, *short_form;
  } cases[] = {{0, "99/99/9999", "99/99/99"}, {1, "9999.99.99", "99.99.99"}, {2, "99/99/9999", "99/99/99"},
               {3, "99-99-9999", "99-99-99"}, {4, "99.99.9999", "99.99.99"}, {5, "99.99.9999", "99.99.99"},
               {6, "99.99.9999", "99.99.99"}};
  for (const Case& c : cases) {
    // The second argument picks a four-digit or a two-digit year; layout 1 puts the year first.
    EXPECT_EQ(DateTemplate(c.layout, true), c.century);
    EXPECT_EQ(DateTemplate(c.layout, false), c.short_form);
  }
  Restart(3);
  std::string date = "31-12-99";
  // Width 0 takes the width of the layout's short date template.
  SayGet(1, 1, "", &date, kDate, 0, 0);
  EXPECT_EQ(Shown(), "31-12-99");
}

TEST_F(PictureTest, TemplateCharacters) {
  struct Case {
    char t, c;
    bool accepted;
    char stored;
  } cases[] = {
      {'9', '5', true, '5'},       {'9', ' ', true, ' '}, {'9', 'a', false, 0},  {'9', '-', false, 0},
      {'#', '-', true, '-'},       {'#', '.', true, '.'}, {'#', 'x', false, 0},  {'A', 'b', true, 'B'},
      {'A', '\x81', true, '\x9A'}, {'A', '1', false, 0},  {'a', 'b', true, 'b'}, {'a', '\xA7', true, '\xA7'},
      {'a', '\xA8', false, 0},     {'L', 'T', true, 'T'}, {'L', ' ', true, ' '}, {'L', 't', false, 0},
      {'Y', 'y', true, 'Y'},       {'Y', 'T', false, 0},  {'X', '%', true, '%'}, {'x', 'q', true, 'q'},
      {'!', 'q', true, 'Q'},       {'-', '-', false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TemplateAccepts(c.t, c.c), c.accepted) << c.t << " " << c.c;
    if (c.accepted) {
      EXPECT_EQ(TemplateCase(c.t, c.c), c.stored) << c.t << " " << c.c;
    }
  }
  EXPECT_FALSE(IsTemplateChar('('));
  EXPECT_TRUE(IsTemplateChar('x'));
}

// dup2 sends stdout to stderr, where EXPECT_EXIT matches the error text printed before the exit
// with code 217.
TEST_F(PictureTest, NoMemoryForThePictureIsFatal217) {
  EXPECT_EXIT(
      {
        dup2(2, 1);
        std::string s;
        SayGet(1, 1, "", &s, kString, 5, 0);
        platform::FailAllocationsAfter(0);
        Picture("99999");
      },
      ::testing::ExitedWithCode(217), "Error # 217 Insufficient Memory for PICTURE");
  // With HaltOnError off, the failed picture leaves the field without one and at its old width.
  base::Shared().HaltOnError = false;
  double r = 0;
  SayGet(1, 1, "", &r, kReal, 6, 2);
  platform::FailAllocationsAfter(0);
  Picture("999999");
  platform::FailAllocationsAfter(-1);
  EXPECT_FALSE(internal::LastItem()->has_picture());  // the field keeps no picture
  EXPECT_EQ(internal::LastItem()->width, 6);
}

}  // namespace
}  // namespace korvelt::forms
