/*
 * Checks the state and handling tables that the list boxes show, then drives the two chooser boxes
 * with scripted keys on a headless screen. States are numbered from 1, so state n sits at
 * kStates[n - 1]. The item functions write a table's text into the string only for a number they
 * accept and otherwise leave it as it was.
 */
#include "app/lists.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app_fixture.h"
#include "screen/screen.h"

namespace korvelt::app {
namespace {

TEST(StateList, EveryStateHasItsOwnPostalCode) {
  std::set<std::string> codes;
  // Each code must be two upper-case letters and appear once; set::insert returns false for a code
  // it already holds.
  for (const StateEntry& s : kStates) {
    const std::string code = s.code;
    EXPECT_TRUE(code.size() == 2 && isupper(code[0]) && isupper(code[1])) << s.name;
    EXPECT_TRUE(codes.insert(code).second) << code << " twice";
  }
  struct Fixed {
    int number;
    const char* name;
    const char* code;
  } fixed[] = {
      {12, "Hawaii", "HI"},      {15, "Indiana", "IN"},      {16, "Iowa", "IA"},     {17, "Kansas", "KS"},
      {24, "Minnesota", "MN"},   {27, "Montana", "MT"},      {47, "Virginia", "VA"}, {1, "Alabama", "AL"},
      {52, "Puerto Rico", "PR"}, {9, "Dist. of Col.", "DC"}, {22, "Mass.", "MA"},
  };
  for (const Fixed& f : fixed) {
    // Numbers count from 1, so Hawaii, number 12, is kStates[11].
    EXPECT_STREQ(kStates[f.number - 1].name, f.name);
    EXPECT_STREQ(kStates[f.number - 1].code, f.code) << f.name;
  }
}

TEST(StateList, ItemTextsComeFromTheTables) {
  std::string text = "unchanged";
  // 0 and 53 are no state numbers, so the text keeps its old value; 27 then copies Montana's name
  // in.
  StateItem(text, 0);
  EXPECT_EQ(text, "unchanged");
  StateItem(text, 53);
  EXPECT_EQ(text, "unchanged");
  StateItem(text, 27);
  EXPECT_EQ(text, "Montana");
  // Handling 8 is refused in the same way and Montana stays; 6 gives the whole line for F.
  HandlingItem(text, 8);
  EXPECT_EQ(text, "Montana");
  HandlingItem(text, 6);
  EXPECT_EQ(text, "F - Hold delivery until .... date");
  // Handlings run in letter order: entry i has the letter 'A' + i and a line that starts with it.
  for (int i = 0; i < kHandlingCount; ++i) {
    EXPECT_EQ(std::string(kHandlings[i].letter), std::string(1, static_cast<char>('A' + i)));
    EXPECT_EQ(kHandlings[i].line[0], 'A' + i);
  }
}

// The lists in their boxes, chosen from with the keys an operator uses.
TEST_F(AppTest, ChoosingFromTheListsFillsTheEditText) {
  // Each case gives the keys, which box to open and the text expected after it; "xx" means the box
  // left the text alone. Eight m's end on MT, and four PgDn presses end on PR, state 52.
  struct Case {
    const char* keys;
    bool state;
    const char* result;
  } cases[] = {
      {"{Enter}", true, "AL"},
      {"mmmmmmmm{Enter}", true, "MT"},
      {"{End}{Up}{Enter}", true, "WY"},  // the last item, then up
      {"pp{Enter}", true, "PR"},
      {"{PgDn}{PgDn}{PgDn}{PgDn}{Enter}", true, "PR"},
      {"{Esc}", true, "xx"},
      {"{Left}", true, "xx"},
      {"{Right}", true, "xx"},
      {"{Down}{Down}{Enter}", false, "C"},
      {"g{Enter}", false, "G"},
      {"{Esc}", false, "xx"},
  };
  // Platform, base and screen start again for each case. The key script is queued before the box
  // opens, so the box reads it as typed keys.
  for (const Case& c : cases) {
    platform::StartHeadless();
    base::StartBase();
    screen::StartScreen();
    platform::PushScript(c.keys);
    std::string text = "xx";
    if (c.state) {
      ChooseState(text);
    } else {
      ChooseHandling(text);
    }
    EXPECT_EQ(text, c.result) << c.keys;
    // Once the box closes, the screen must again show the 25 empty lines it showed before.
    EXPECT_EQ(platform::ScreenText(), std::string(25, '\n')) << "the screen under the box back";
  }
}

}  // namespace
}  // namespace korvelt::app
