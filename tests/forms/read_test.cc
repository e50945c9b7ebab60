#include "forms/read.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "base/base.h"
#include "forms/form_fixture.h"
#include "forms/get_list.h"
#include "forms/picture.h"
#include "forms/validation.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "screen/cursor.h"
#include "screen/message.h"
#include "screen/say.h"
#include "screen/text.h"

namespace korvelt::forms {
namespace {

using korvelt::testing::FormTest;
using platform::TextAt;

class ReadTest : public FormTest {
 protected:
  // Three string fields of width 10 on rows 5, 6 and 7.
  void ThreeFields() {
    a_ = "hello";
    b_ = "world";
    c_ = "third";
    SayGet(1, 5, "A:", &a_, kString, 10, 0);
    SayGet(1, 6, "B:", &b_, kString, 10, 0);
    SayGet(1, 7, "C:", &c_, kString, 10, 0);
  }
  static std::string Pad(const std::string& s, size_t n = 10) {
    std::string t = s;
    t.resize(n, ' ');
    return t;
  }
  std::string a_, b_, c_;
};

// The key table over a form of three text fields.
TEST_F(ReadTest, KeyTable) {
  struct Case {
    const char* keys;
    bool allow_esc;
    const char *a, *b, *c;
    int8_t exit;
    uint8_t last_key;
  } cases[] = {
      {"X{Enter}{Enter}{Enter}", false, "Xello", "world", "third", 0, key::kEnter},
      {"{Right}{Right}Z{PgDn}", false, "heZlo", "world", "third", -1, key::kPgDn},
      {"{Ctrl-D}{Ctrl-D}Z{Ctrl-W}", false, "heZlo", "world", "third", -1, key::kCtrlW},
      {"Q{Ctrl-End}", false, "Qello", "world", "third", -1, key::kCtrlW},
      {"{End}!{PgDn}", false, "hello!", "world", "third", -1, key::kPgDn},
      {"{Del}{PgDn}", false, "ello", "world", "third", -1, key::kPgDn},
      {"{Ctrl-G}{PgDn}", false, "ello", "world", "third", -1, key::kPgDn},
      {"{Right}{BS}{PgDn}", false, "ello", "world", "third", -1, key::kPgDn},
      {"{BS}{PgDn}", false, "hello", "world", "third", -1, key::kPgDn},
      {"{Ins}XY{PgDn}", false, "XYhello", "world", "third", -1, key::kPgDn},
      {"{Ctrl-V}XY{Ctrl-V}Z{PgDn}", false, "XYZello", "world", "third", -1, key::kPgDn},
      {"{Ctrl-Y}{PgDn}", false, "", "world", "third", -1, key::kPgDn},
      {"{Right}{Right}{Ctrl-Y}{PgDn}", false, "he", "world", "third", -1, key::kPgDn},
      {"XYZ{Ctrl-U}Q{PgDn}", false, "Qello", "world", "third", -1, key::kPgDn},
      {"{Down}Q{PgDn}", false, "hello", "Qorld", "third", -1, key::kPgDn},
      {"{Ctrl-X}Q{PgDn}", false, "hello", "Qorld", "third", -1, key::kPgDn},
      {"{Ctrl-J}Q{PgDn}", false, "hello", "Qorld", "third", -1, key::kPgDn},
      {"{Down}{Up}Q{PgDn}", false, "Qello", "world", "third", -1, key::kPgDn},
      {"{Down}{Ctrl-E}Q{PgDn}", false, "Qello", "world", "third", -1, key::kPgDn},
      {"{Up}", false, "hello", "world", "third", -2, key::kUp},
      {"{Ctrl-E}", false, "hello", "world", "third", -2, key::kUp},
      {"{Left}", false, "hello", "world", "third", -2, key::kLeft},
      {"{Ctrl-S}", false, "hello", "world", "third", -2, key::kLeft},
      {"{Down}{Left}Q{PgDn}", false, "Qello", "world", "third", -1, key::kPgDn},
      {"{Down}{Right}{Left}{Left}Q{PgDn}", false, "Qello", "world", "third", -1, key::kPgDn},
      {"{Ctrl-C}Q{PgDn}", false, "hello", "world", "Qhird", -1, key::kPgDn},
      {"{Down}{Down}{PgUp}Q{PgDn}", false, "Qello", "world", "third", -1, key::kPgDn},
      {"{Down}{Down}{Ctrl-R}Q{PgDn}", false, "Qello", "world", "third", -1, key::kPgDn},
      {"{Right}{Right}{Home}Q{PgDn}", false, "Qello", "world", "third", -1, key::kPgDn},
      {"{Right}{Right}{Ctrl-K}Q{PgDn}", false, "Qello", "world", "third", -1, key::kPgDn},
      // Ctrl-Q and Esc leave the field's variable as it was; the fields
      // left before keep what was stored.
      {"X{Ctrl-Q}", false, "hello", "world", "third", 1, key::kCtrlQ},
      {"X{Esc}Y{PgDn}", false, "XYllo", "world", "third", -1, key::kPgDn},
      {"X{Esc}", true, "hello", "world", "third", 2, key::kEsc},
      {"{Down}W{Esc}", true, "hello", "world", "third", 2, key::kEsc},
      {"X{Enter}W{Esc}", true, "Xello", "world", "third", 2, key::kEsc},
      {"X{Enter}W{Up}{Ctrl-Q}", false, "Xello", "World", "third", 1, key::kCtrlQ},
      {"{Tab}{Ctrl-B}{Ctrl-Z}{Ctrl-Left}{Ctrl-Right}{Shift-Tab}Q{PgDn}", false, "Qello", "world", "third", -1,
       key::kPgDn},
      {"{F5}{Alt-F1}{Ctrl-F10}Q{PgDn}", false, "Qello", "world", "third", -1, key::kPgDn},
      // Control characters that are no editing key are not typed.
      {"{Ctrl-L}{Ctrl-N}{Ctrl-O}{Ctrl-P}\x1c\x1d\x1e\x1fQ{PgDn}", false, "Qello", "world", "third", -1, key::kPgDn},
      // Typed 240 and 241 are the characters they are, never End or PgDn.
      {"\xf0\xf1{PgDn}", false, "\xf0\xf1llo", "world", "third", -1, key::kPgDn},
      {"{Ctrl-C}ABCDEFGHIJ", false, "hello", "world", "ABCDEFGHIJ", 0, 'J'},
      {"{Down}{Down}{Down}", false, "hello", "world", "third", 0, key::kDown},
      {"{Right}{Right}{Right}{Right}{Right}{Right}{Right}{Right}{Right}{Right}Q{PgDn}", false, "hello", "Qorld",
       "third", -1, key::kPgDn},
  };
  for (const Case& c : cases) {
    Restart(0);
    if (c.allow_esc) AllowEsc();
    ThreeFields();
    Type(c.keys);
    READ();
    // A visited field is stored at its full width; compare without the
    // trailing blanks (PgDnVisitsNoMoreFields tells the two apart).
    EXPECT_EQ(screen::TrimRight(a_), c.a) << c.keys;
    EXPECT_EQ(screen::TrimRight(b_), c.b) << c.keys;
    EXPECT_EQ(screen::TrimRight(c_), c.c) << c.keys;
    EXPECT_EQ(ReadExit(), c.exit) << c.keys;
    EXPECT_EQ(LastKey(), c.last_key) << c.keys;
    EXPECT_EQ(GetCount(), 0) << c.keys;
  }
}

// The translated codes are part of the interface (LastKey, and callers
// such as BROWSE that act on it): the names stand for these numbers.
TEST_F(ReadTest, KeyCodesKeepTheirNumbers) {
  const std::pair<key::Code, int> codes[] = {
      {key::kCtrlA, 1},    {key::kCtrlB, 2},  {key::kCtrlC, 3},     {key::kRight, 4},  {key::kUp, 5},
      {key::kCtrlF, 6},    {key::kDel, 7},    {key::kBackspace, 8}, {key::kCtrlJ, 10}, {key::kHome, 11},
      {key::kEnter, 13},   {key::kCtrlQ, 17}, {key::kPgUp, 18},     {key::kLeft, 19},  {key::kCtrlT, 20},
      {key::kCtrlU, 21},   {key::kIns, 22},   {key::kCtrlW, 23},    {key::kDown, 24},  {key::kCtrlY, 25},
      {key::kNothing, 26}, {key::kEsc, 27},   {key::kEnd, 240},     {key::kPgDn, 241},
  };
  for (const auto& [code, number] : codes) EXPECT_EQ(static_cast<int>(code), number);
}

// Pasted text is typed into the open field; a pasted line break moves on
// as Enter does; a paste never ends the READ: at the end of the last field
// it stops and the rest of it is dropped. Typed keys around it keep their
// place.
TEST_F(ReadTest, PastedTextFillsTheFormButNeverEndsIt) {
  const std::string pgdn("\0\x51", 2);
  struct Case {
    std::vector<std::string> input;  // typed keys and, after "paste:", pasted text
    const char *a, *b, *c;
    int8_t exit;
  } cases[] = {
      {{"paste:ab\rcd\ref", pgdn}, "abllo", "cdrld", "efird", -1},
      {{"X", "paste:\xf1\xf0", "Y", pgdn}, "X\xf1\xf0Yo", "world", "third", -1},
      // Past the last field's end: the rest is dropped, the form stays.
      {{"paste:0123456789ABCDEFGHIJabcdefghijXYZ\r", pgdn}, "0123456789", "ABCDEFGHIJ", "abcdefghij", -1},
      {{"paste:x\r\r\r\r\ry", "Q", pgdn}, "xello", "world", "Qhird", -1},
      // Esc and Ctrl-Q in a paste are no keys; a pasted Esc, Ctrl-W ... is dropped.
      {{"paste:a\x1b\x11\x17\x03"
        "b",
        pgdn},
       "abllo",
       "world",
       "third",
       -1},
      // Typed keys after a paste act as typed.
      {{"paste:zz", "{Esc}"}, "hello", "world", "third", 2},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const std::string& part : c.input) trace += "[" + part + "]";
    SCOPED_TRACE(::testing::PrintToString(trace));
    Restart(0);
    AllowEsc();
    ThreeFields();
    for (const std::string& part : c.input) {
      if (part.rfind("paste:", 0) == 0) {
        platform::PushPaste(part.substr(6));
      } else if (part[0] == '{') {
        Type(part);
      } else {
        platform::PushKeys(part);
      }
    }
    READ();
    EXPECT_EQ(screen::TrimRight(a_), c.a);
    EXPECT_EQ(screen::TrimRight(b_), c.b);
    EXPECT_EQ(screen::TrimRight(c_), c.c);
    EXPECT_EQ(ReadExit(), c.exit);
    EXPECT_EQ(platform::PendingKeyCount(), 0u) << "READ took every typed key";
  }
}

// What is left of a paste when a field refuses to be left, or when the
// READ ends, is dropped: it never reaches another field or the next form.
TEST_F(ReadTest, LeftoversOfAPasteAreDropped) {
  AllowEsc();
  std::string date = "01/02/2003", name = "n";
  base::Shared().Century = true;
  SayGet(1, 1, "", &date, kDate, 0, 0);
  SayGet(1, 2, "", &name, kString, 3, 0);
  platform::PushPaste("13451999\rabc");  // refused on leaving: "abc" goes nowhere
  Type("{Enter}{Down}{Ctrl-Y}12252024{Esc}");
  READ();
  EXPECT_EQ(date, "12/25/2024") << "what was typed after";
  EXPECT_EQ(name, "n");

  std::string first = "one", second = "two";
  SayGet(1, 1, "", &first, kString, 3, 0);
  platform::PushKeys(std::string("\0\x51", 2));  // PgDn, then a paste behind it
  platform::PushPaste("XYZ");
  READ();
  SayGet(1, 1, "", &second, kString, 3, 0);
  Type("{PgDn}");
  READ();
  EXPECT_EQ(first, "one");
  EXPECT_EQ(second, "two") << "the paste was for the first form only";
}

TEST_F(ReadTest, PgDnVisitsNoMoreFields) {
  ThreeFields();
  Type("{Down}{PgDn}");
  READ();
  EXPECT_EQ(a_, Pad("hello"));  // left, so stored at full width
  EXPECT_EQ(b_, Pad("world"));
  EXPECT_EQ(c_, "third");  // never entered, never stored
  EXPECT_EQ(ReadExit(), -1);
}

TEST_F(ReadTest, WordKeys) {
  struct Case {
    const char* keys;
    const char* result;
  } cases[] = {
      {"{Ctrl-F}X{PgDn}", "one Xwo three  "},
      {"{Ctrl-F}{Ctrl-F}X{PgDn}", "one two Xhree  "},
      {"{Ctrl-F}{Ctrl-F}{Ctrl-F}X{PgDn}", "one two threeX "},  // behind the last word
      {"{End}{Ctrl-A}X{PgDn}", "one two Xhree  "},
      {"{End}{Ctrl-A}{Ctrl-A}{Ctrl-A}{Ctrl-A}X{PgDn}", "Xne two three  "},
      {"{Right}{Right}{Ctrl-A}X{PgDn}", "Xne two three  "},
      {"{Ctrl-T}{PgDn}", " two three     "},
      {"{Right}{Right}{Right}{Ctrl-T}{PgDn}", "onetwo three   "},
      {"{Ctrl-F}{Ctrl-F}{Ctrl-F}{Ctrl-T}{PgDn}", "one two three  "},
  };
  for (const Case& c : cases) {
    Restart(0);
    std::string s = "one two three";
    SayGet(1, 1, "", &s, kString, 15, 0);
    Type(c.keys);
    READ();
    EXPECT_EQ(s, c.result) << c.keys;
  }
  // With a picture the word keys do nothing.
  std::string s = "ab cd";
  SayGet(1, 1, "", &s, kString, 5, 0);
  Picture("XXXXX");
  Type("{Ctrl-F}Z{PgDn}");
  READ();
  EXPECT_EQ(s, "Zb cd");
}

TEST_F(ReadTest, PhoneTemplateInOverwriteAndInsertMode) {
  screen::Beeping().count = 1;
  std::string phone;
  SayGet(1, 1, "", &phone, kString, 13, 0);
  Picture("(999)999-9999");
  Type("555x1234567");  // the x is refused; the last digit moves on
  READ();
  EXPECT_EQ(phone, "(555)123-4567");
  EXPECT_EQ(platform::ToneCount(), 1u);
  EXPECT_EQ(ReadExit(), 0);

  phone = "(123)456-7890";
  SayGet(1, 1, "", &phone, kString, 13, 0);
  Picture("(999)999-9999");
  Type("{Ins}9{Right}{Right}8{PgDn}");
  READ();
  EXPECT_EQ(phone, "(912)845-7890");  // only the run up to the literal shifts
  EXPECT_FALSE(screen::Overwrite());  // Ins is kept between READs

  SayGet(1, 1, "", &phone, kString, 13, 0);
  Picture("(999)999-9999");
  Type("{Right}{Right}{Right}{BS}{PgDn}");  // back over ")" and delete the 2
  READ();
  EXPECT_EQ(phone, "(91 )845-7890");

  SayGet(1, 1, "", &phone, kString, 13, 0);
  Picture("(999)999-9999");
  Type("{Right}{Right}{Right}{Del}{Ctrl-Y}{PgDn}");
  READ();
  EXPECT_EQ(phone, "(91 )   -    ");
}

TEST_F(ReadTest, PictureCaseAndRefusals) {
  screen::Beeping().count = 1;
  std::string state, word;
  SayGet(1, 1, "", &state, kString, 2, 0);
  Picture("AA");
  SayGet(1, 2, "", &word, kString, 4, 0);
  Picture("@!");
  Type(
      "n1y"
      "ab1{PgDn}");
  READ();
  EXPECT_EQ(state, "NY");
  EXPECT_EQ(word, "AB1 ");
  EXPECT_EQ(platform::ToneCount(), 1u);  // the digit in the state
}

TEST_F(ReadTest, FunctionsKAndE) {
  std::string k = "hello", e = "hello";
  SayGet(1, 1, "", &k, kString, 8, 0);
  Picture("@K");
  SayGet(1, 2, "", &e, kString, 8, 0);
  Picture("@E");
  Type("X{Enter}!{PgDn}");
  READ();
  EXPECT_EQ(k, "X       ");
  EXPECT_EQ(e, "hello!  ");
  // K only blanks for a typed first key.
  std::string k2 = "hello";
  SayGet(1, 1, "", &k2, kString, 8, 0);
  Picture("@K");
  Type("{Right}X{PgDn}");
  READ();
  EXPECT_EQ(k2, "hXllo   ");
  // E on a full field stays on its last position.
  std::string full = "abcd";
  SayGet(1, 1, "", &full, kString, 4, 0);
  Picture("@E");
  Type("Z");
  READ();
  EXPECT_EQ(full, "abcZ");
}

TEST_F(ReadTest, RealFieldDecimalKeys) {
  // clang-format off
  struct Case {
    const char* keys;
    const char* text;  // the field as shown when the probe looks
    int cursor_col0;
    double stored;
    const char* after;  // the field as shown after READ
  } cases[] = {
      {"12.", "   12.00", 6, 12, "   12.00"},
      {"12.5", "   12.50", 7, 12.5, "   12.50"},
      {"-.", "    -.00", 6, 0, "    0.00"},  // zero: never a minus sign
      {"-.5", "    -.50", 7, -0.5, "   -0.50"},
      {"-1.2", "   -1.20", 7, -1.2, "   -1.20"},
      {"-0", "-0  0.00", 2, 0, "    0.00"},
      {"{Right}{Right}{Right}{Right}{Right}{Right}.", "    0.00", 7, 0, "    0.00"},
      {"1-", "1   0.00", 1, 1, "    1.00"},
      {"{Right}{Right}{Right}{Right}{Right}{Right}-", "    0.00", 7, 0, "    0.00"},
  };
  for (const Case& c : cases) {
    Restart(0);
    double r = 0;
    SayGet(1, 1, "", &r, kReal, 8, 2);
    Type(c.keys);
    std::string shown;
    int col = -1;
    Then([&] {
      shown = TextAt(0, 0, 8);
      col = platform::CursorCol();
    }, "{Ctrl-W}");
    READ();
    EXPECT_EQ(shown, c.text) << c.keys;
    EXPECT_EQ(col, c.cursor_col0) << c.keys;
    EXPECT_DOUBLE_EQ(r, c.stored) << c.keys;
    EXPECT_FALSE(r == 0 && std::signbit(r)) << c.keys << ": -0 stored";
    EXPECT_EQ(TextAt(0, 0, 8), c.after) << c.keys;
  }
  // clang-format on
}

TEST_F(ReadTest, RealFieldWithDecimalComma) {
  Restart(3);
  double r = 0;
  SayGet(1, 1, "", &r, kReal, 8, 2);
  Type("12,5{PgDn}");
  READ();
  EXPECT_DOUBLE_EQ(r, 12.5);
  EXPECT_EQ(TextAt(0, 0, 8), "   12,50");
}

TEST_F(ReadTest, EnterKeepsOnlyTheDigitsLeftOfTheCursor) {
  struct Case {
    const char* keys;
    int32_t stored;
  } cases[] = {
      {"42{Enter}", 42},           {"4{Enter}", 4},
      {"4{Right}{Enter}", 412345},  // the cursor was moved there: all counts
      {"{Enter}", 12345},           // nothing typed
      {"4{Ctrl-U}{Enter}", 12345},  // undone: nothing typed any more
  };
  for (const Case& c : cases) {
    Restart(0);
    int32_t n = 12345;
    SayGet(1, 1, "", &n, kLongInt, 6, 0);
    Type(c.keys);
    READ();
    EXPECT_EQ(n, c.stored) << c.keys;
  }
  // An unsigned 16-bit field keeps its whole text and stores up to 65535.
  uint16_t w = 0;
  SayGet(1, 1, "", &w, kWord, 0, 0);
  Type("40000");
  READ();
  EXPECT_EQ(w, 40000);
  SayGet(1, 1, "", &w, kWord, 0, 0);
  Type("6553{Enter}");
  READ();
  EXPECT_EQ(w, 65530);  // kind 7 is not cut at the cursor
}

TEST_F(ReadTest, StoringByKind) {
  uint8_t flag = 0, byte = 0;
  int8_t small = 0;
  int16_t integer = 0;
  char ch = 'a';
  std::string trimmed = "x";
  SayGet(1, 1, "", &flag, kBoolean, 1, 0);
  SayGet(1, 2, "", &byte, kByte, 3, 0);
  RangeMessages().show = false;
  SayGet(1, 3, "", &small, kShortInt, 4, 0);
  SayGet(1, 4, "", &integer, kInteger, 6, 0);
  SayGet(1, 5, "", &ch, kChar, 1, 0);
  SayGet(1, 6, "", &trimmed, kString, 6, 1);
  Type(
      "y"
      "200"
      "-100"
      "-1234{Enter}"
      "z"
      "{Right}ab{Ctrl-W}");
  READ();
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(byte, 200);
  EXPECT_EQ(small, -100);
  EXPECT_EQ(integer, -1234);
  EXPECT_EQ(ch, 'z');
  EXPECT_EQ(trimmed, "xab");  // trimmed on both sides
}

TEST_F(ReadTest, BooleanLettersByCountry) {
  screen::Beeping().count = 1;
  uint8_t flag = 1;
  SayGet(1, 1, "", &flag, kBoolean, 1, 0);
  Type("xn");
  READ();
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(platform::ToneCount(), 1u);
  Restart(3);
  SayGet(1, 1, "", &flag, kBoolean, 1, 0);
  Type("s");
  READ();
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(TextAt(0, 0, 1), "S");
}

TEST_F(ReadTest, FieldRunningOverTheRowEnd) {
  // clang-format off
  std::string long_text;
  SayGet(75, 3, "L:", &long_text, kString, 20, 0);  // columns 77..96
  Type("abcdefg");
  int row = -1, col = -1;
  Then([&] {
    row = platform::CursorRow();
    col = platform::CursorCol();
  }, "{PgDn}");
  READ();
  EXPECT_EQ(TextAt(76, 2, 4), "abcd");
  EXPECT_EQ(TextAt(0, 3, 3), "efg");
  EXPECT_EQ(row, 3);
  EXPECT_EQ(col, 3);
  // clang-format on
}

TEST_F(ReadTest, SingleFieldFormEndsOnPgUpAndCtrlC) {
  for (const char* key : {"{PgUp}", "{Ctrl-R}", "{Ctrl-C}"}) {
    Restart(0);
    std::string s = "x";
    SayGet(1, 1, "", &s, kString, 3, 0);
    Type(key);
    READ();
    EXPECT_EQ(ReadExit(), 0) << key;
    EXPECT_EQ(GetCount(), 0) << key;
  }
}

TEST_F(ReadTest, EmptyListReturnsAtOnce) {
  READ();
  EXPECT_EQ(ReadExit(), 0);
  EXPECT_EQ(LastKey(), 0);
  EXPECT_EQ(platform::KeyWaitCount(), 0u);
}

std::vector<int> g_entered;
void RecordEntry() { g_entered.push_back(CurrentGet()); }

TEST_F(ReadTest, EntryProcedureRunsOnEveryEntry) {
  g_entered.clear();
  ThreeFields();
  for (int i = 1; i <= 3; ++i) {
    // Attach to each: the list's fields are refined through the last one
    // only, so place the procedure while building.
  }
  ClearGets();
  SayGet(1, 5, "A:", &a_, kString, 10, 0);
  SetGetProc(RecordEntry);
  SayGet(1, 6, "B:", &b_, kString, 10, 0);
  SetGetProc(RecordEntry);
  SayGet(1, 7, "C:", &c_, kString, 10, 0);
  SetGetProc(RecordEntry);
  Type("{Down}{Down}{Up}{PgUp}{PgDn}");
  READ();
  EXPECT_EQ(g_entered, (std::vector<int>{1, 2, 3, 2, 1}));
  EXPECT_EQ(EditBuffer(), nullptr);
}

void PutCode() {
  ASSERT_NE(EditBuffer(), nullptr);
  EXPECT_EQ(CurrentGet(), 2);
  *EditBuffer() = "MN";
}

TEST_F(ReadTest, KeyProcedureReplacesTheEditText) {
  // clang-format off
  std::string name = "x", state = "  ";
  SayGet(1, 1, "", &name, kString, 3, 0);
  SayGet(1, 2, "", &state, kString, 2, 0);
  Picture("AA");
  SetKeyProc(68, PutCode);
  Type("{Down}{F10}");
  std::string shown;
  Then([&] { shown = TextAt(0, 1, 2); }, "{Enter}");
  READ();
  EXPECT_EQ(shown, "MN");
  EXPECT_EQ(state, "MN");
  EXPECT_EQ(ReadExit(), 0);
  EXPECT_EQ(EditBuffer(), nullptr);
  // clang-format on
}

void PutTooLongTextWithoutLiterals() { *EditBuffer() = "1234567890123456"; }

TEST_F(ReadTest, KeyProcedureTextIsFittedAndGetsItsLiteralsBack) {
  std::string phone;
  SayGet(1, 1, "", &phone, kString, 13, 0);
  Picture("(999)999-9999");
  SetKeyProc(60, PutTooLongTextWithoutLiterals);
  Type("{F2}{PgDn}");
  READ();
  EXPECT_EQ(phone, "(234)678-0123");
  EXPECT_EQ(TextAt(13, 0, 1), " ");  // nothing past the field
}

void InnerForm() {
  // A form of the procedure's own, read while the outer READ waits.
  static std::string inner;
  inner = "in";
  SayGet(1, 20, "Inner:", &inner, kString, 4, 0);
  READ();
  *EditBuffer() = inner;
}

TEST_F(ReadTest, KeyProcedureCanReadAFormOfItsOwn) {
  std::string outer = "out";
  SayGet(1, 1, "", &outer, kString, 4, 0);
  SetKeyProc(59, InnerForm);
  Type("{F1}Z{Enter}Q{PgDn}");
  READ();
  EXPECT_EQ(outer, "Qn  ");  // the inner text came back; the cursor stayed
  EXPECT_EQ(ReadExit(), -1);
}

TEST_F(ReadTest, SetKeyProcIgnoresCodesOutside59To113) {
  SetKeyProc(58, PutCode);
  SetKeyProc(114, PutCode);
  SetKeyProc(113, PutCode);  // accepted but out of reach: Alt-F10 does nothing
  std::string s = "ab";
  SayGet(1, 1, "", &s, kString, 2, 0);
  platform::PushExtended(113);
  Type("{PgDn}");
  READ();
  EXPECT_EQ(s, "ab");
}

TEST_F(ReadTest, ActiveFieldsDelimitersAndRepaint) {
  // clang-format off
  screen::SetColors(14, 1, 4, 7);
  SetDelimiters("[", "]");
  std::string s = "ab";
  SayGet(2, 1, "S", &s, kString, 3, 0);
  std::string during;
  uint8_t attr_during = 0;
  Then([&] {
    during = TextAt(1, 0, 6);
    attr_during = platform::AttrAt(3, 0);
  }, "{PgDn}");
  READ();
  EXPECT_EQ(during, "S[ab ]");
  EXPECT_EQ(attr_during, 4 + 7 * 16);
  EXPECT_EQ(TextAt(1, 0, 6), "S ab  ");  // delimiters blanked
  EXPECT_EQ(platform::AttrAt(3, 0), 14 + 16);

  RepaintOff();
  SayGet(2, 2, "S", &s, kString, 3, 0);
  Type("{PgDn}");
  READ();
  EXPECT_EQ(TextAt(1, 1, 6), "S[ab ]");
  EXPECT_EQ(platform::AttrAt(3, 1), 4 + 7 * 16);
  // clang-format on
}

TEST_F(ReadTest, CursorShapesOnColourAndMonochrome) {
  // clang-format off
  struct Case {
    bool mono;
    uint16_t overwrite, insert;
  } cases[] = {{false, 0x0607, 0x0407}, {true, 0x0C0D, 0x070D}};
  for (const Case& c : cases) {
    Restart(0);
    platform::SetHeadlessMonochrome(c.mono);
    screen::CursorOff();
    std::string s;
    SayGet(1, 1, "", &s, kString, 3, 0);
    uint16_t first = 0, second = 0;
    Then([&] { first = platform::CursorShape(); }, "{Ins}");
    Then([&] { second = platform::CursorShape(); }, "{Ins}{PgDn}");
    READ();
    EXPECT_EQ(first, c.overwrite);
    EXPECT_EQ(second, c.insert);
    EXPECT_EQ(platform::CursorShape(), platform::cursor_shape::kHidden);  // put back
  }
  // clang-format on
}

TEST_F(ReadTest, TypedCharacterInTheLastPositionMovesOn) {
  std::string a = "ab", b = "cd";
  SayGet(1, 1, "", &a, kString, 2, 0);
  SayGet(1, 2, "", &b, kString, 2, 0);
  Type("xyz{PgDn}");
  READ();
  EXPECT_EQ(a, "xy");
  EXPECT_EQ(b, "zd");
}

TEST_F(ReadTest, ZeroWidthFieldIsPassedWithoutWriting) {
  platform::VideoCell(5, 0) = {'#', 9};
  std::string empty, next = "n";
  SayGet(5, 1, "", &empty, kString, 0, 0);
  SayGet(1, 2, "", &next, kString, 1, 0);
  Type("xQ");
  READ();
  EXPECT_EQ(empty, "");
  EXPECT_EQ(next, "Q");
  EXPECT_EQ(platform::CharAt(5, 0), '#');
}

}  // namespace
}  // namespace korvelt::forms
