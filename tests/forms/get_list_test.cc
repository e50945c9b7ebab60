/*
 * Checks how SayGet builds the list of GET fields that READ later edits: the kind, width and range
 * each variable gets, where the field lands on screen, and what happens at the limits. The typed
 * SayGet overloads are checked at compile time through a concept and at run time by reading items
 * back with internal::LastItem and internal::ListItem. Fields build up in the list until ClearGets
 * or a READ, so loops that need one item at a time clear it between cases. Further tests cover the
 * 128-field limit, a third nesting level, failed allocations with and without halting, and which
 * settings StartForms resets.
 */
#include "forms/get_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "base/base.h"
#include "forms/field_text.h"
#include "forms/form_fixture.h"
#include "forms/get_item.h"
#include "forms/picture.h"
#include "forms/read.h"
#include "forms/validation.h"
#include "platform/console.h"
#include "platform/memory.h"
#include "screen/country.h"
#include "screen/cursor.h"
#include "screen/say.h"
#include "screen/screen.h"

namespace korvelt::forms {
namespace {

using korvelt::testing::FormTest;
using platform::TextAt;

class GetListTest : public FormTest {};

// The typed forms of SayGet take the kind from the variable; a variable no
// kind holds, or a kind beside a typed variable, does not compile.
template <typename V, typename... Args>
concept Placeable = requires(V& v, Args... args) {
  // Placeable holds when a SayGet call with a V and these arguments compiles, so the asserts below
  // test overload resolution without running anything.
  SayGet(1, 1, "", v, args...);
};
static_assert(Placeable<uint8_t> && Placeable<uint8_t, int>);
static_assert(Placeable<bool> && Placeable<char> && Placeable<int8_t, int>);
static_assert(Placeable<uint16_t> && Placeable<int16_t> && Placeable<int32_t, int>);
static_assert(Placeable<double, int, int> && !Placeable<double>);
static_assert(Placeable<std::string> && Placeable<std::string, TextKind, int, bool>);
// A raw Kind beside a typed variable is rejected, as are types no kind holds (long, float,
// uint32_t) and a width for char or bool.
static_assert(!Placeable<uint8_t, Kind> && !Placeable<int32_t, Kind, int, int>);
static_assert(!Placeable<std::string, Kind> && !Placeable<std::string, Kind, int, int>);
static_assert(!Placeable<long> && !Placeable<float, int, int> && !Placeable<uint32_t>);
static_assert(!Placeable<char, int> && !Placeable<bool, int>);

TEST_F(GetListTest, TypedFormsBindTheKindOfTheVariable) {
  uint8_t flag = 1, byte = 200;
  bool on = false;
  char ch = 'k';
  int8_t s8 = -5;
  uint16_t u16 = 65535;
  int16_t i16 = -300;
  int32_t i32 = 7;
  double real = 2.5;
  std::string text = "abc", date = "03/15/24", time = "12:30";
  struct Case {
    std::function<void()> place;
    void* variable;
    uint8_t kind;
    int width;
    const char* shown;
  } cases[] = {
      {[&] { SayGet(1, 1, "", AsBoolean(flag)); }, &flag, kBoolean, 1, "Y"},
      {[&] { SayGet(1, 1, "", on); }, &on, kBoolean, 1, "N"},
      {[&] { SayGet(1, 1, "", byte); }, &byte, kByte, 3, "200"},
      {[&] { SayGet(1, 1, "", byte, 5); }, &byte, kByte, 5, "  200"},
      {[&] { SayGet(1, 1, "", ch); }, &ch, kChar, 1, "k"},
      {[&] { SayGet(1, 1, "", s8); }, &s8, kShortInt, 3, " -5"},
      {[&] { SayGet(1, 1, "", u16); }, &u16, kWord, 5, "65535"},
      {[&] { SayGet(1, 1, "", i16); }, &i16, kInteger, 6, "  -300"},
      {[&] { SayGet(1, 1, "", i32, 4); }, &i32, kLongInt, 4, "   7"},
      {[&] { SayGet(1, 1, "", real, 6, 2); }, &real, kReal, 6, "  2.50"},
      {[&] { SayGet(1, 1, "", text); }, &text, kString, 3, "abc"},
      {[&] { SayGet(1, 1, "", text, TextKind::kString, 5); }, &text, kString, 5, "abc  "},
      {[&] { SayGet(1, 1, "", date, TextKind::kDate); }, &date, kDate, 8, "03/15/24"},
      {[&] { SayGet(1, 1, "", time, TextKind::kTime, 5); }, &time, kTime, 5, "12:30"},
  };
  // For example, AsBoolean makes the uint8_t bind as a boolean and shows its 1 as Y; the byte with
  // no width gets 3 columns, enough for 255, and at width 5 it is right-aligned as "  200".
  for (const Case& c : cases) {
    c.place();
    // The list is not cleared in this loop, so the items build up and LastItem is the one just
    // placed.
    const internal::GetItem& item = *internal::LastItem();
    EXPECT_EQ(item.variable, c.variable) << c.shown;
    EXPECT_EQ(item.kind, c.kind) << c.shown;
    EXPECT_EQ(item.width, c.width) << c.shown;
    EXPECT_EQ(internal::FieldText(item), c.shown);
  }
  // ListItem counts from 1: item 3 is the byte placed with no width in the third case.
  EXPECT_EQ(internal::ListItem(3)->low, "0") << "a typed byte keeps its default range";
  EXPECT_EQ(internal::ListItem(3)->high, "255");

  // A bool and a trimmed string are stored as the raw kinds store them.
  ClearGets();
  std::string padded = "  x  ";
  SayGet(1, 1, "", on);
  // Width 0 takes the string's current length of 5, and the last argument asks for the stored text
  // to be trimmed.
  SayGet(1, 2, "", padded, TextKind::kString, 0, true);
  Type("y{Enter}{End}{Ctrl-W}");
  READ();
  EXPECT_TRUE(on);
  EXPECT_EQ(padded, "x");
}

// From the cases: an unsigned kind narrower than its maximum gets a high of all nines (byte at
// width 2 gives 0..99), but width 1 gets no range. A signed kind gets a range only when the width
// holds its positive maximum, and the low bound then shrinks to fit, as int16 at width 5 gets
// -9999, five characters.
TEST_F(GetListTest, WidthsAndRangesByKind) {
  struct Case {
    uint8_t kind, width;
    int want_width;
    const char *low, *high;  // nullptr: no range
  } cases[] = {
      {kBoolean, 5, 1, nullptr, nullptr},
      {kChar, 9, 1, nullptr, nullptr},
      {kByte, 0, 3, "0", "255"},
      {kByte, 2, 2, "0", "99"},
      {kByte, 1, 1, nullptr, nullptr},
      {kByte, 4, 4, "0", "255"},
      {kWord, 0, 5, "0", "65535"},
      {kWord, 1, 1, nullptr, nullptr},
      {kWord, 3, 3, "0", "999"},
      {kWord, 7, 7, "0", "65535"},
      {kInteger, 0, 6, "-32768", "32767"},
      {kInteger, 5, 5, "-9999", "32767"},
      {kInteger, 4, 4, nullptr, nullptr},
      {kShortInt, 0, 3, "-99", "127"},
      {kShortInt, 2, 2, nullptr, nullptr},
      {kShortInt, 4, 4, "-128", "127"},
      {kLongInt, 0, 11, "-2147483648", "2147483647"},
      {kLongInt, 10, 10, "-999999999", "2147483647"},
      {kLongInt, 9, 9, nullptr, nullptr},
      {kReal, 7, 7, nullptr, nullptr},
      {kTime, 5, 5, nullptr, nullptr},
      {kTime, 6, 8, nullptr, nullptr},
      {kTime, 0, 8, nullptr, nullptr},
  };
  uint8_t b = 0;
  uint16_t w = 0;
  int16_t i = 0;
  int8_t s = 0;
  double r = 0;
  int32_t l = 0;
  std::string text;
  for (const Case& c : cases) {
    // Boolean, char and byte cases share b; each other kind points at a variable of its own type.
    void* var = &b;
    if (c.kind == kWord) var = &w;
    if (c.kind == kInteger) var = &i;
    if (c.kind == kShortInt) var = &s;
    if (c.kind == kReal) var = &r;
    if (c.kind == kLongInt) var = &l;
    if (c.kind == kTime) var = &text;
    SayGet(1, 1, "", var, c.kind, c.width, 0);
    const internal::GetItem& item = *internal::LastItem();
    EXPECT_EQ(item.width, c.want_width) << int(c.kind) << "/" << int(c.width);
    EXPECT_EQ(item.range_on, c.low != nullptr) << int(c.kind) << "/" << int(c.width);
    if (c.low) {
      EXPECT_EQ(item.low, c.low);
      EXPECT_EQ(item.high, c.high);
    }
    // Clearing keeps LastItem on the next case's own item.
    ClearGets();
  }
}

TEST_F(GetListTest, DateWidthFollowsCenturyNotTheWidthArgument) {
  std::string date = "12/31/99";
  // Without Century the width argument 3 is ignored and the date takes 8 columns with a
  // two-digit-year picture.
  SayGet(1, 1, "", &date, kDate, 3, 0);
  EXPECT_EQ(internal::LastItem()->width, 8);
  EXPECT_EQ(internal::LastItem()->picture_text(), "99/99/99");
  // Century is a shared setting; with it on, the width argument 30 is ignored as well and the
  // field takes 10 columns.
  base::Shared().Century = true;
  SayGet(1, 2, "", &date, kDate, 30, 0);
  EXPECT_EQ(internal::LastItem()->width, 10);
  EXPECT_EQ(internal::LastItem()->picture_text(), "99/99/9999");
}

TEST_F(GetListTest, StringWidthZeroTakesTheCurrentLength) {
  std::string s = "abcd";
  std::string empty;
  SayGet(1, 1, "", &s, kString, 0, 0);
  EXPECT_EQ(internal::LastItem()->width, 4);
  SayGet(1, 2, "", &empty, kString, 0, 0);
  // An empty string at width 0 gives a field with no columns, whose end column sits one left of
  // its start.
  EXPECT_EQ(internal::LastItem()->width, 0);
  EXPECT_EQ(internal::LastItem()->end_column, internal::LastItem()->field_column - 1);
}

TEST_F(GetListTest, PassiveFieldInSayColourAndTheCursorBehind) {
  screen::SetColors(14, 1, 4, 7);
  std::string city = "Boston";
  SayGet(3, 5, "City:", &city, kString, 10, 0);
  EXPECT_EQ(TextAt(2, 4, 15), "City:Boston    ");
  // AttrAt takes 0-based positions: (2,4) is column 3, row 5, where the caption starts, and (16,4)
  // is column 17, the field's last.
  EXPECT_EQ(platform::AttrAt(2, 4), 30);
  EXPECT_EQ(platform::AttrAt(7, 4), 30);
  EXPECT_EQ(platform::AttrAt(16, 4), 30);
  EXPECT_EQ(platform::AttrAt(17, 4), 7);
  // End column 17: the cursor goes to column 19.
  EXPECT_EQ(platform::WhereX(), 19);
  EXPECT_EQ(platform::WhereY(), 5);
}

TEST_F(GetListTest, LeftDelimiterMovesTheFieldOneColumnRight) {
  SetDelimiters("[", "]");
  std::string s = "ab";
  // "Say" takes columns 1 to 3 and column 4 is kept for the left delimiter, so the field starts at
  // 5 and its two columns end at 6.
  SayGet(1, 1, "Say", &s, kString, 2, 0);
  EXPECT_EQ(internal::LastItem()->field_column, 5);
  EXPECT_EQ(internal::LastItem()->end_column, 6);
  EXPECT_EQ(TextAt(0, 0, 6), "Say ab");  // passive: no delimiters shown
  EXPECT_EQ(GetDelimiters().left, "[");
  SetDelimiters("", "");
  SayGet(1, 2, "Say", &s, kString, 2, 0);
  EXPECT_EQ(internal::LastItem()->field_column, 4);
}

TEST_F(GetListTest, The129thFieldSaysTooManyGets) {
  uint8_t flags[129] = {};
  // Columns come from i%40 and rows from i/40, which spreads the 128 fields over four rows.
  for (int i = 0; i < 128; ++i) SayGet(1 + i % 40, 1 + i / 40, "", &flags[i], kBoolean, 1, 0);
  EXPECT_EQ(GetCount(), 128);
  // The 129th call adds nothing and prints its message at its own position, 0-based (9,19).
  SayGet(10, 20, "Last", &flags[128], kBoolean, 1, 0);
  EXPECT_EQ(GetCount(), 128);
  EXPECT_EQ(TextAt(9, 19, 13), "Too many GETs");
  EXPECT_EQ(platform::WhereY(), 21);  // the line was ended
  EXPECT_EQ(internal::ListItem(128)->variable, &flags[127]);
}

TEST_F(GetListTest, RefinementsOfAnEmptyListDoNothing) {
  // With no fields these settings have nothing to apply to and add no item; once a field exists,
  // SetGetProc gives it an entry procedure.
  SetGetProc([] {});
  Picture("999");
  Range("1", "2");
  EXPECT_EQ(GetCount(), 0);
  uint8_t b = 0;
  SayGet(1, 1, "", &b, kBoolean, 1, 0);
  SetGetProc([] {});
  EXPECT_NE(internal::LastItem()->entry, nullptr);
}

TEST_F(GetListTest, ClearGetsLeavesTheFieldsOnTheScreen) {
  std::string s = "keep";
  SayGet(1, 1, "A:", &s, kString, 4, 0);
  // ClearGets empties only the list; what was drawn stays on the screen.
  ClearGets();
  EXPECT_EQ(GetCount(), 0);
  EXPECT_EQ(TextAt(0, 0, 6), "A:keep");
}

void NestedSayGets() {
  // Level 2 holds a list; level 3 does not.
  static std::string inner = "in";
  SayGet(1, 10, "", &inner, kString, 2, 0);
  EXPECT_EQ(internal::GetLevel(), 2);
  EXPECT_EQ(GetCount(), 1);
}

TEST_F(GetListTest, ProceduresBuildAtTheDeeperLevelWhichIsFreedAfter) {
  std::string outer = "out";
  SayGet(1, 1, "", &outer, kString, 3, 0);
  // NestedSayGets becomes the outer field's procedure, so its SayGet runs while READ holds level
  // 2.
  SetGetProc(NestedSayGets);
  Type("{PgDn}");
  READ();
  EXPECT_EQ(internal::GetLevel(), 1);
  EXPECT_EQ(GetCount(), 0);
}

TEST_F(GetListTest, BeyondTwoLevelsSaysTheNestingLimit) {
  // Two raises bring the level to 3, where SayGet prints the limit message at its own position and
  // adds nothing.
  internal::RaiseLevel();
  internal::RaiseLevel();
  std::string s = "x";
  SayGet(4, 7, "", &s, kString, 1, 0);
  EXPECT_EQ(TextAt(3, 6, 29), "SayGet nesting limit exceeded");
  EXPECT_EQ(GetCount(), 0);
  internal::LowerLevel();
  internal::LowerLevel();
  EXPECT_EQ(internal::GetLevel(), 1);
}

TEST_F(GetListTest, NoMemoryIsFatal217) {
  // Each allocation of a field in turn: record, caption, picture.
  for (long n : {0L, 1L, 2L}) {
    // EXPECT_EXIT runs the block in a child process; dup2 sends stdout to stderr, where the
    // exit-message matcher reads.
    EXPECT_EXIT(
        {
          dup2(2, 1);
          double r = 0;
          platform::FailAllocationsAfter(n);
          SayGet(1, 1, "Amount", &r, kReal, 8, 2);
        },
        ::testing::ExitedWithCode(217), "Error # 217 Insufficient Memory for GET")
        << n;
  }
}

TEST_F(GetListTest, NoMemoryWithoutHaltingMakesNoField) {
  base::Shared().HaltOnError = false;
  double r = 0;
  for (long n : {0L, 1L, 2L}) {
    platform::FailAllocationsAfter(n);
    SayGet(1, 1, "Amount", &r, kReal, 8, 2);
    // Undoing the injected failure lets the next call allocate normally.
    platform::FailAllocationsAfter(-1);
    EXPECT_EQ(GetCount(), 0) << n;
  }
  SayGet(1, 1, "Amount", &r, kReal, 8, 2);
  EXPECT_EQ(GetCount(), 1);
  // The field that succeeds is numbered 1, so the failed attempts used up no number.
  EXPECT_EQ(internal::LastItem()->number, 1);
}

// Each start-up value has one owner: the forms' start-up resets the lists
// and READ's settings, the screen services' start-up the country row, the
// date layout, the cursor and the editing mode.
TEST_F(GetListTest, StartUpResetsOnlyWhatTheFormsOwn) {
  // Each setting is changed before StartForms to show which ones it puts back.
  SetDelimiters("[", "]");
  AllowEsc();
  screen::SetOverwrite(false);
  screen::ApplyCountry(3);
  base::Shared().DateLayout = 3;
  StartForms();
  EXPECT_EQ(GetDelimiters().left, "");
  EXPECT_FALSE(EscAllowed());
  EXPECT_FALSE(screen::Overwrite()) << "the screen services own the editing mode";
  // The decimal comma from country 3 and DateLayout 3 survive StartForms; only StartScreen resets
  // them, together with overwrite mode.
  EXPECT_EQ(screen::DecimalChar(), ',');
  EXPECT_EQ(base::Shared().DateLayout, 3);
  screen::StartScreen();
  EXPECT_TRUE(screen::Overwrite());
  EXPECT_EQ(screen::DecimalChar(), '.');
  EXPECT_EQ(base::Shared().DateLayout, 0);
}

}  // namespace
}  // namespace korvelt::forms
