// Fields whose text is in another code page (SetGetChars): shown as its
// characters, typed characters stored as that code page's bytes, and what
// the field cannot hold refused with a message instead of stored as
// something else.
#include <gtest/gtest.h>

#include <string>

#include "forms/form_fixture.h"
#include "forms/get_list.h"
#include "forms/picture.h"
#include "forms/read.h"
#include "platform/code_page.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "screen/message.h"

namespace korvelt::forms {
namespace {

using korvelt::testing::FormTest;
using platform::CharTable;
using platform::CodePage;
using platform::TextAt;

class FieldCharsTest : public FormTest {};

const std::string kMessageRow = "the message row, from column 19";
std::string Message() { return platform::ScreenRowText(0).substr(18); }

TEST_F(FieldCharsTest, TextOfACodePageIsShownAndTypedInIt) {
  CharTable cp1252(CodePage::k1252);
  std::string place = "S\xE3o Tom\xE9";
  SayGet(1, 3, "", &place, kString, 12, 0);
  SetGetChars(&cp1252);
  EXPECT_EQ(TextAt(0, 2, 12), "S\u00E3o Tom\u00E9    ") << "shown at once, as its characters";
  std::string typed;
  SayGet(1, 4, "", &typed, kString, 12, 0);
  SetGetChars(&cp1252);
  Type("{Down}Z{\u00FC}rich {\u20AC}{\u00E3}{PgDn}");
  READ();
  EXPECT_EQ(typed, "Z\xFCrich \x80\xE3   ") << "the code page's bytes";
  EXPECT_EQ(TextAt(0, 3, 12), "Z\u00FCrich \u20AC\u00E3   ");
  EXPECT_EQ(place, "S\xE3o Tom\xE9    ") << "a field left alone keeps its bytes";
}

TEST_F(FieldCharsTest, ACharacterTheCodePageLacksIsRefusedWithAMessage) {
  // clang-format off
  screen::Beeping().count = 1;
  CharTable cp1252(CodePage::k1252);
  std::string text, plain, digits;
  int32_t number = 5;
  SayGet(1, 3, "", &text, kString, 6, 0);
  SetGetChars(&cp1252);
  SayGet(1, 4, "", &plain, kString, 6, 0);  // code page 437
  SayGet(1, 5, "", &number, kLongInt, 6, 0);
  SayGet(1, 6, "", &digits, kString, 3, 0);
  Picture("999");
  Type("a{\u0416}");
  Then([] { EXPECT_EQ(Message(), "Not in code page 1252: \u0416  Press any key...") << kMessageRow; },
       "xb{Enter}{\u00FC}{\u20AC}");
  Then([] { EXPECT_EQ(Message(), "Not in code page 437: \u20AC  Press any key..."); },
       "xc{Enter}{\u20AC}1{Enter}{\u20AC}2{PgDn}");
  READ();
  EXPECT_EQ(text, "ab    ") << "the key that ended the message (x) is not typed";
  EXPECT_EQ(plain, "\x81" "c    ");
  // A number field, or a text field whose picture takes digits only, beeps
  // as at any letter: no message took the key after it.
  EXPECT_EQ(number, 1);
  EXPECT_EQ(digits, "2  ");
  EXPECT_EQ(platform::ScreenRowText(0), "") << "the message row given back";
  EXPECT_EQ(platform::ToneCount(), 4u);
  // clang-format on
}

TEST_F(FieldCharsTest, UpperCasingKeepsAnotherCodePagesBytes) {
  // Code page 437 would make 0x84 (1252: a low quotation mark) 0x8E (1252: Z with caron).
  CharTable cp1252(CodePage::k1252);
  std::string text;
  SayGet(1, 3, "", &text, kString, 3, 0);
  SetGetChars(&cp1252);
  Picture("@!");
  Type("{\u201E}a{\u00E4}");
  READ();
  EXPECT_EQ(text,
            "\x84"
            "A\xE4");
}

TEST_F(FieldCharsTest, Utf8IsEditedAsCharactersAndNeverPastTheFieldsBytes) {
  // clang-format off
  CharTable utf8(CodePage::kUtf8);
  std::string text;
  ASSERT_TRUE(utf8.FromStored("Z\xC3\xBCrich", &text));
  utf8.SetCapacity(8);
  SayGet(1, 3, "", &text, kString, 8, 0);
  SetGetChars(&utf8);
  Picture("@E");
  EXPECT_EQ(TextAt(0, 2, 8), "Z\u00FCrich  ");
  Type("{\u00FC}");
  Then([] { EXPECT_EQ(Message(), "No room: the field holds 8 bytes of UTF-8  Press any key..."); },
       "x");
  Then([] { EXPECT_EQ(TextAt(0, 2, 8), "Z\u00FCrich  ") << "nothing typed"; }, "s{PgDn}");
  READ();
  EXPECT_EQ(utf8.ToStored(text), "Z\xC3\xBCrichs ");
  // clang-format on
}

}  // namespace
}  // namespace korvelt::forms
