/*
 * Tests the checks READ applies to a field: range limits held to each kind's bounds, the
 * characters each kind takes, date and time checks, and the range message shown for a value out of
 * range. Each test builds fields with SayGet, may narrow them with Range or Picture, queues keys
 * with Type and Then, and runs READ. It then inspects the variable, ReadExit and the headless
 * screen. A Then callback runs before its own keys are typed, so a test can capture the screen
 * while a message waits for a key.
 */
#include "forms/validation.h"

#include <gtest/gtest.h>

#include <string>

#include "forms/form_fixture.h"
#include "forms/get_item.h"
#include "forms/get_list.h"
#include "forms/read.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "platform/keyboard.h"
#include "screen/message.h"
#include "screen/say.h"

namespace korvelt::forms {
namespace {

using korvelt::testing::FormTest;
using platform::TextAt;

class ValidationTest : public FormTest {};

TEST_F(ValidationTest, RangeLimitsAreHeldToTheKind) {
  struct Case {
    // Limits past the kind's bounds are pulled in to them, e.g. a Byte given -5 to 300 keeps 0 to
    // 255. Limits inside, like 10 to 20, stay as given.
    uint8_t kind;
    const char *low, *high, *want_low, *want_high;
  } cases[] = {
      {kByte, "-5", "300", "0", "255"},
      {kWord, "-1", "70000", "0", "65535"},
      {kInteger, "-40000", "40000", "-32768", "32767"},
      {kShortInt, "-500", "500", "-128", "127"},
      {kLongInt, "-9999999999", "9999999999", "-2,147,483,648", "2,147,483,647"},
      {kByte, "10", "20", "10", "20"},
      {kReal, "-1e9", "123456789012345678", "-1e9", "12345678901234"},  // cut to 14
      {kChar, "ABX", "", "ABX", ""},
      {kDate, "01/01/90", "12/31/99", "01/01/90", "12/31/99"},
  };
  // Four 32-bit words are enough for every integer kind up to LongInt. Real and Date fields get a
  // variable of their own type instead.
  int32_t storage[4] = {};
  double real = 0;
  std::string text;
  for (const Case& c : cases) {
    void* var = c.kind == kReal   ? static_cast<void*>(&real)
                : c.kind == kDate ? static_cast<void*>(&text)
                                  : static_cast<void*>(storage);
    SayGet(1, 1, "", var, c.kind, 0, 0);
    Range(c.low, c.high);
    const internal::GetItem& item = *internal::LastItem();
    EXPECT_TRUE(item.range_on);
    EXPECT_EQ(item.low, c.want_low) << int(c.kind);
    EXPECT_EQ(item.high, c.want_high) << int(c.kind);
    // Clearing the fields makes LastItem refer to the field of the next case.
    ClearGets();
  }
}

// Boolean and String fields take no range: Range leaves range_on false.
TEST_F(ValidationTest, RangeIgnoredForBooleanAndString) {
  uint8_t flag = 0;
  std::string s;
  SayGet(1, 1, "", &flag, kBoolean, 1, 0);
  Range("1", "2");
  EXPECT_FALSE(internal::LastItem()->range_on);
  SayGet(1, 1, "", &s, kString, 3, 0);
  Range("1", "2");
  EXPECT_FALSE(internal::LastItem()->range_on);
}

TEST_F(ValidationTest, LongLimitsStayReadableWithADecimalComma) {
  // With Restart(3) the clamped LongInt limits carry no thousands separators, unlike the limits of
  // the first test.
  Restart(3);
  int32_t n = 5;
  SayGet(1, 1, "", &n, kLongInt, 0, 0);
  Range("-9999999999", "9999999999");
  EXPECT_EQ(internal::LastItem()->low, "-2147483648");
  EXPECT_EQ(internal::LastItem()->high, "2147483647");
  // PgDn leaves the field at once, and 5 passes the check, so READ needs no further key.
  Type("{PgDn}");
  READ();  // 5 lies inside: no range message, no wait
  EXPECT_EQ(n, 5);
}

TEST_F(ValidationTest, CharactersByKind) {
  struct Case {
    uint8_t kind;
    const char* accepted;
    const char* refused;
  } cases[] = {
      {kBoolean, "FNTYfnty", " xS1"},
      {kByte, "0123456789 ", "-.a"},
      {kWord, "09 ", "-"},
      {kInteger, "09 -", ".a"},
      {kShortInt, "5-", "+"},
      {kLongInt, "5-", ","},
      {kReal, "09 -.", ",a"},
      {kString, "a ~\x01\xFF", ""},
      {kChar, "!", ""},
      {kDate, "x", ""},
  };
  for (const Case& c : cases) {
    // Each accepted character must pass and each refused one fail. The kind and the character name
    // the failing case.
    for (const char* p = c.accepted; *p; ++p) EXPECT_TRUE(KindAccepts(c.kind, *p)) << int(c.kind) << *p;
    for (const char* p = c.refused; *p; ++p) EXPECT_FALSE(KindAccepts(c.kind, *p)) << int(c.kind) << *p;
  }
  // After Restart(3), Reals take ',' and not '.', and Booleans take 'v' but refuse 'T'.
  Restart(3);
  EXPECT_TRUE(KindAccepts(kReal, ','));
  EXPECT_FALSE(KindAccepts(kReal, '.'));
  EXPECT_TRUE(KindAccepts(kBoolean, 'v'));
  EXPECT_FALSE(KindAccepts(kBoolean, 'T'));
}

// Layout 0 is month/day/year, 2 is day/month/year, 3 is day-month-year and 1 puts the year first.
// A blank date passes in layout 0 but not in 3 or 4. A two-digit year 24 counts as a leap year, as
// does 2024.
TEST_F(ValidationTest, DateCheckTable) {
  struct Case {
    uint8_t layout;
    const char* text;
    bool valid;
  } cases[] = {
      {0, "02/29/24", true},   {0, "02/29/23", false},  {0, "04/31/23", false},  {0, "13/01/23", false},
      {0, "00/10/23", false},  {0, "12/32/23", false},  {0, "12/31/23", true},   {0, "02/30/24", false},
      {0, "  /  /  ", true},   {0, "  /  /    ", true}, {0, "01/  /23", false},  {0, " 1/05/23", false},
      {0, "06/31/23", false},  {0, "11/30/23", true},   {0, "02/29/2024", true}, {0, "02/29/2023", false},
      {0, "02/28/2023", true}, {0, "", true},           {2, "29/02/24", true},   {2, "31/04/23", false},
      {3, "31-12-99", true},   {3, "  -  -  ", false},  {4, "  .  .  ", false},  {4, "01.13.99", false},
      {1, "24.02.29", true},   {1, "23.02.29", false},  {1, "2024.02.29", true}, {1, "2023.04.31", false},
  };
  for (const Case& c : cases) {
    // DateLayout is shared state, so it is set anew for each case.
    base::Shared().DateLayout = c.layout;
    EXPECT_EQ(DateValid(c.text), c.valid) << int(c.layout) << " " << c.text;
  }
}

// TimeValid turns blanks into zeros in place, e.g. "1 :2 :3 " becomes "10:20:30". Hours are not
// limited (25 and 99 pass), but minutes and seconds must be under 60.
TEST_F(ValidationTest, TimeCheckTable) {
  struct Case {
    const char* text;
    const char* fixed;
    bool valid;
  } cases[] = {
      {"25:00", "25:00", true},       {"10:60", "10:60", false},      {"10: 5", "10:05", true},
      {"  :  ", "00:00", true},       {"23:59:59", "23:59:59", true}, {"23:59:60", "23:59:60", false},
      {"1 :2 :3 ", "10:20:30", true}, {"99:59", "99:59", true},
  };
  for (const Case& c : cases) {
    // A copy is made because TimeValid rewrites the text it checks.
    std::string t = c.text;
    EXPECT_EQ(TimeValid(t), c.valid) << c.text;
    EXPECT_EQ(t, c.fixed) << c.text;
  }
}

TEST_F(ValidationTest, ByteOutOfRangeShowsTheMessageAndGivesTheRowBack) {
  // clang-format off
  screen::SetColors(14, 1, 4, 7);
  screen::Say(1, 1, "Row one as it was");
  // The last cell gets its own attribute, so restoring the row must bring back attributes as well
  // as characters.
  platform::VideoCell(79, 0) = {'#', 0x4E};
  uint8_t byte = 7;
  SayGet(1, 5, "N:", &byte, kByte, 0, 0);
  // Three digits fill a Byte field, so typing leaves the field and checks 300 without Enter.
  Type("300");  // the last position typed: the field is left and checked
  std::string message;
  uint8_t message_attr = 0;
  int cursor_col = -1;
  // The first callback sees the message still up; the "x" then closes it.
  Then([&] {
    message = platform::ScreenRowText(0);
    message_attr = platform::AttrAt(18, 0);
    cursor_col = platform::CursorCol();
  }, "x");
  std::string after;
  int field_col = -1;
  // Ctrl-Y clears the refused text so that 42 can be typed into the field.
  Then([&] {
    after = platform::ScreenRowText(0);
    field_col = platform::CursorCol();
  }, "{Ctrl-Y}42{Enter}");
  READ();
  // The message starts at column 18 and is 34 characters long, which puts the cursor at 52. Its
  // attribute 30 is 14 + 16 * 1, the first two colours set above.
  EXPECT_EQ(message, std::string(18, ' ') + "Range = 0 to 255  Press any key...");
  EXPECT_EQ(message_attr, 30);
  EXPECT_EQ(cursor_col, 18 + 34);
  // The row comes back as it was: 17 characters, 62 blanks and the '#' in column 79.
  EXPECT_EQ(after, "Row one as it was" + std::string(62, ' ') + "#");
  EXPECT_EQ(platform::AttrAt(79, 0), 0x4E);
  EXPECT_EQ(field_col, 2);  // back on the field's first position
  EXPECT_EQ(byte, 42);
  EXPECT_EQ(ReadExit(), 0);
  // clang-format on
}

// A refused value stays in the field as typed: Enter (or PgDn) checks the
// same text again; the ways out are correcting it, Ctrl-Q and Esc (which
// keep the value from before). Ctrl-U gives back the value from before,
// which Enter then keeps whole.
TEST_F(ValidationTest, RefusedValueIsCheckedAgainNotCutAtTheCursor) {
  // Exits are 0 for Enter, -1 for PgDn, 1 for Ctrl-Q and 2 for Esc. In the first case Enter checks
  // 150 again and shows a second message before Ctrl-Q abandons the field.
  struct Case {
    const char* keys;  // each "x" closes a range message
    uint8_t stored;
    int8_t exit;
  } cases[] = {
      {"150x{Enter}x{Ctrl-Q}", 30, 1},       {"150x{Enter}x{Ctrl-Y}42{Enter}", 42, 0},
      {"150x{PgDn}x{Ctrl-Y}7{PgDn}", 7, -1}, {"150x{Ctrl-U}{Enter}", 30, 0},
      {"9{Ctrl-U}{Enter}", 30, 0},           {"150x{Esc}", 30, 2},
  };
  for (const Case& c : cases) {
    Restart(0);
    // Esc is allowed here so that it can serve as a way out of the field.
    AllowEsc();
    uint8_t age = 30;
    SayGet(1, 5, "Age:", &age, kByte, 0, 0);
    Range("0", "120");
    Type(c.keys);
    READ();
    EXPECT_EQ(age, c.stored) << c.keys;
    EXPECT_EQ(ReadExit(), c.exit) << c.keys;
    // An empty queue shows that each message took exactly one key.
    EXPECT_EQ(platform::PendingKeyCount(), 0u) << c.keys << ": every key was taken by READ";
  }
}

TEST_F(ValidationTest, CharacterRangeIsAListOfLetters) {
  // clang-format off
  char ch = 'A';
  SayGet(1, 5, "", &ch, kChar, 1, 0);
  // For a Char field the low limit is a list of allowed letters and the high limit stays empty.
  Range("ABX", "");
  Type("D");
  std::string message;
  Then([&] { message = platform::ScreenRowText(0); }, "{F1}B");
  READ();
  // The message lists the letters; F1 closes it like any other key, and 'B' is then accepted.
  EXPECT_EQ(message, std::string(18, ' ') + "Range = ABX   Press any key...");
  EXPECT_EQ(ch, 'B');
  // clang-format on
}

TEST_F(ValidationTest, RangeMessageDrainsTypeAheadAndCanBeSwitchedOff) {
  // clang-format off
  uint8_t byte = 0;
  SayGet(1, 5, "", &byte, kByte, 0, 0);
  Type("999");
  // "abc", pushed while the message waits, is drained with the key that closes it. So it never
  // reaches the field, and the byte ends at 1.
  Then([] { platform::PushKeys("abc"); }, "k{Ctrl-Y}1{PgDn}");
  READ();
  EXPECT_EQ(byte, 1);
  EXPECT_FALSE(platform::KeyPressed());

  // With messages off, a refusal gives one beep (count 1), shows nothing and waits for no key.
  RangeMessages().show = false;
  screen::Beeping().count = 1;
  SayGet(1, 5, "", &byte, kByte, 0, 0);
  Type("999{Ctrl-Y}2{PgDn}");
  READ();
  EXPECT_EQ(byte, 2);
  EXPECT_EQ(platform::ToneCount(), 1u);
  EXPECT_EQ(platform::ScreenRowText(0), "");
  // clang-format on
}

TEST_F(ValidationTest, DateRangeLimitsAreReadMonthFirstInEveryLayout) {
  // clang-format off
  Restart(3);  // day-month-year
  std::string date = "15-06-99";
  SayGet(1, 5, "", &date, kDate, 0, 0);
  // Limits are read month first even in day-month-year, so 15-06-99 lies inside and 15-01-99 falls
  // before January 31st.
  Range("01/31/99", "12/31/99");  // January 31st to December 31st
  Type("{PgDn}");
  READ();
  EXPECT_EQ(ReadExit(), -1);
  EXPECT_EQ(platform::ScreenRowText(0), "");  // no message: inside
  date = "15-01-99";
  SayGet(1, 5, "", &date, kDate, 0, 0);
  Range("01/31/99", "12/31/99");
  Type("{PgDn}");
  std::string message;
  Then([&] { message = platform::ScreenRowText(0); }, "x{Ctrl-Q}");
  READ();
  // The message shows the limits as given, month first, not in the field's layout.
  EXPECT_EQ(message, std::string(18, ' ') + "Range = 01/31/99 to 12/31/99  Press any key...");
  EXPECT_EQ(ReadExit(), 1);
  // clang-format on
}

TEST_F(ValidationTest, InvalidDateOrTimeKeepsTheOperatorInTheField) {
  screen::Beeping().count = 1;
  std::string date = "02/29/23", time = "10:60", next = "n";
  SayGet(1, 1, "", &date, kDate, 0, 0);
  SayGet(1, 2, "", &time, kTime, 5, 0);
  SayGet(1, 3, "", &next, kString, 1, 0);
  // Enter on 02/29/23 is refused and the cursor stays in the date. Editing the day to 28 lets
  // Enter move on, and the next Enter is refused on 10:60.
  Type("{Enter}{Right}{Right}{Right}8{Enter}{Enter}");
  // A null callback only queues more keys, here the correction of the minutes and a 'Z' for the
  // last field.
  Then(nullptr, "{Right}{Right}5{Enter}Z");
  READ();
  EXPECT_EQ(date, "02/28/23");
  EXPECT_EQ(time, "10:50");
  EXPECT_EQ(next, "Z");
  EXPECT_GE(platform::ToneCount(), 2u);
  EXPECT_EQ(ReadExit(), 0);
}

TEST_F(ValidationTest, TimeBlanksBecomeZerosAfterAnyKey) {
  // clang-format off
  std::string time = "10:";
  SayGet(1, 1, "", &time, kTime, 5, 0);
  std::string shown_at_entry, shown_after_key;
  // The blanks are still shown on entry and become zeros after the first key.
  Then([&] { shown_at_entry = TextAt(0, 0, 5); }, "{Home}");
  Then([&] { shown_after_key = TextAt(0, 0, 5); }, "{PgDn}");
  READ();
  EXPECT_EQ(shown_at_entry, "10:  ");
  EXPECT_EQ(shown_after_key, "10:00");
  EXPECT_EQ(time, "10:00");
  // clang-format on
}

TEST_F(ValidationTest, CtrlQAndEscLeaveWithoutChecksAndStoreNothing) {
  for (const char* key : {"{Ctrl-Q}", "{Esc}"}) {
    Restart(0);
    AllowEsc();
    uint8_t byte = 7;
    SayGet(1, 5, "", &byte, kByte, 4, 0);
    // Ctrl-Q and Esc skip the check on 300: the byte stays 7 and no message is shown.
    Type(std::string("300") + key);
    READ();
    EXPECT_EQ(byte, 7) << key;
    EXPECT_EQ(platform::ScreenRowText(0), "") << key << ": no range message";
  }
}

// A value that fails its check (an impossible date or time, a number out
// of range, a character the picture refuses) never reaches the variable,
// by any way out of the field: the ways that check it keep the operator
// in the field, Ctrl-Q and Esc leave the variable as it was when the field
// was entered, and the field shows that value again. A refused character
// never enters the text: every way out keeps the value.
TEST_F(ValidationTest, RefusedValuesNeverReachTheVariable) {
  struct Value {
    const char* name;
    uint8_t kind;
    int width;
    const char* picture;  // or null
    const char* before;   // the variable when READ starts
    const char* typed;
    const char* shown;  // the field after READ
    bool held;          // the field cannot be left but by Ctrl-Q or Esc
  } values[] = {
      {"month 13, day 45", kDate, 0, nullptr, "01/02/2003", "13451999", "01/02/2003", true},
      {"February 30th", kDate, 0, nullptr, "01/02/2003", "02302001", "01/02/2003", true},
      {"one digit in a blank date", kDate, 0, nullptr, "", "1", "  /  /    ", true},
      {"minute 60", kTime, 5, nullptr, "09:30", "1060", "09:30", true},
      {"a number out of range", kByte, 0, nullptr, "30", "150", " 30", true},
      {"a digit in a letters' picture", kString, 2, "AA", "CT", "1", "CT", false},
  };
  const char* const ways[] = {
      "{Esc}",
      "{Ctrl-Q}",
      "{Enter}{Esc}",
      "{Enter}{Ctrl-Q}",
      "{Up}{Esc}",
      "{Down}{Esc}",
      "{PgDn}{Esc}",
      "{Ctrl-W}{Ctrl-Q}",
      "{PgUp}{Esc}",
      "{Ctrl-C}{Esc}",
      "{End}{Right}{Right}{Ctrl-Q}",
      "{Enter}{Enter}{Ctrl-Q}",
  };
  for (const Value& v : values) {
    for (const char* way : ways) {
      SCOPED_TRACE(std::string(v.name) + ", then " + way);
      Restart(0);
      // With Century on, dates carry four-digit years, so a blank date shows as "  /  /    ".
      base::Shared().Century = true;
      AllowEsc();
      // With messages off, no key is spent closing a message; each way's keys act on the field.
      RangeMessages().show = false;
      std::string text = v.before, next = "n";
      uint8_t byte = 30;
      // Byte values go to the byte, and every other kind to the text.
      void* variable = v.kind == kByte ? static_cast<void*>(&byte) : static_cast<void*>(&text);
      SayGet(1, 5, "", variable, v.kind, static_cast<uint8_t>(v.width), 0);
      if (v.picture) Picture(v.picture);
      if (v.kind == kByte) Range("0", "120");
      SayGet(1, 6, "", &next, kString, 1, 0);
      Type(std::string(v.typed) + way);
      READ();
      if (v.kind == kByte) {
        EXPECT_EQ(byte, 30);
      } else {
        EXPECT_EQ(text, v.before);
      }
      EXPECT_EQ(next, "n");
      // The field shows the value from before, right-aligned for a Byte: " 30".
      EXPECT_EQ(TextAt(0, 4, static_cast<int>(std::string(v.shown).size())), v.shown);
      if (v.held) {
        // A held field can only be abandoned, so READ ends with a positive exit.
        EXPECT_GT(ReadExit(), 0) << "abandoned";
        EXPECT_EQ(platform::PendingKeyCount(), 0u) << "every key was taken by READ";
      }
    }
  }
}

}  // namespace
}  // namespace korvelt::forms
