/*
 * Checks the message screen by building the expected 25 by 80 screen as rows of code points and
 * comparing each row, as UTF-8, with what the platform shows. MessageScreen fills an
 * ExpectedScreen through At, which decodes each text so that every box-drawing character takes one
 * cell. ExpectScreen then reads each row back through Encode. The tests also cover the colour
 * attribute and cursor, the status line's number widths, the word-count rule, and whether the
 * placement table keeps every field inside the frame without overlap.
 */
#include "app/message_screen.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app_fixture.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/video.h"

namespace korvelt::app {
namespace {

// The frame as the operator sees it, rows 4 to 22 from column 6.
const char* const kFrame[19] = {
    "╔════════════════════════╡ KORVELT VER 1.02 ╞═══════════════════════╗",
    "║  Nbr  P  Handling Inst  OrigSta   Place of Origin    Time Mon Day ║",
    "╟───────────────────────────────────────────────────────────────────╢",
    "║           HX                                                      ║",
    "╠═══════════════════════════════════════════════════════════════════╣",
    "║   To:                                Phone # (   )   -            ║",
    "║                                                                   ║",
    "║                                                                   ║",
    "║                                                                   ║",
    "╟───────────────────────────────────────────────────────────────────╢",
    "║                                                                   ║",
    "║                                                                   ║",
    "║                                                                   ║",
    "╟───────────────────────────────────────────────────────────────────╢",
    "║ From:                                Phone # (   )   -            ║",
    "║                                                                   ║",
    "║                                              ┌────────────────────╢",
    "║                                              │Word Count :        ║",
    "╚══════════════════════════════════════════════╧════════════════════╝",
};

std::u32string Decode(const std::string& utf8) {
  std::u32string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the sequence length. For example, 0xE2 gives n = 3 and keeps its low 4
    // bits through the mask 0x3F >> 2 = 0x0F.
    const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = n == 1 ? b : b & (0x3F >> (n - 1));
    // Each continuation byte adds its low six bits below the bits gathered so far.
    for (int k = 1; k < n; ++k) c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    out += c;
    i += static_cast<size_t>(n);
  }
  return out;
}

std::string Encode(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) platform::AppendUtf8(out, c);
  return out;
}

// The 25 rows of a screen, built by writing texts at (column, row) from 1.
class ExpectedScreen {
 public:
  // Starts as an all-blank screen; At overwrites cells from there.
  ExpectedScreen() : rows_(25, std::u32string(80, U' ')) {}
  void At(int column, int row, const std::string& utf8) {
    const std::u32string text = Decode(utf8);
    // Column and row are 1-based and each code point takes one cell, so a 69-character frame line
    // written at column 6 covers columns 6 to 74.
    for (size_t i = 0; i < text.size(); ++i) rows_[row - 1][column - 1 + i] = text[i];
  }
  std::string Row(int row) const { return Encode(rows_[row - 1]); }

 private:
  std::vector<std::u32string> rows_;
};

void ExpectScreen(const ExpectedScreen& want) {
  // ScreenRowUtf8 counts rows from 0 and Row counts from 1, so both are given the same screen row;
  // the failure message names the 1-based row.
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(platform::ScreenRowUtf8(row - 1), want.Row(row)) << "row " << row;
}

// The screen of a message between commands: status line, frame, fields as
// the placement table puts them, menu lines.
ExpectedScreen MessageScreen(const std::string& status, const Message& m, bool deleted) {
  ExpectedScreen s;
  s.At(2, 2, status);
  if (deleted) s.At(10, 3, "DELETED");
  // kFrame line i lands on screen row 4 + i, so the 19 lines fill rows 4 to 22.
  for (int i = 0; i < 19; ++i) s.At(6, 4 + i, kFrame[i]);
  for (const MessageField& p : kMessageFields) {
    auto it = m.find(p.name);
    // A field the message lacks shows as blanks; resize pads or cuts the value to the field's
    // width.
    std::string value = it == m.end() ? "" : it->second;
    value.resize(static_cast<size_t>(p.width), ' ');
    // Phone fields show their picture's literals even when blank, giving "(   )   -    ". A full
    // number such as "(860)555-1212" already has these characters at positions 0, 4 and 8, so it
    // is unchanged.
    if (std::string(p.name) == "PHONE" || std::string(p.name) == "SIGN_PHN") {
      value[0] = '(';
      value[4] = ')';
      value[8] = '-';
    }
    s.At(p.column, p.row, value);
  }
  s.At(3, 23, kMenuLine);
  s.At(34, 24, kHelpHint);
  return s;
}

const Message kFullMessage = {
    {"MSG_NBR", "12"},
    {"PRECEDENCE", "R"},
    {"HANDLING", "C"},
    {"HANDL_EXT", "50"},
    {"STATION", "W1AW"},
    {"ORIGIN", "NEWINGTON CT"},
    {"FILE_TIME", "1846"},
    {"FILE_MONTH", "JAN"},
    {"FILE_DAY", "15"},
    {"ADDRESSEE", "JOHN DOE"},
    {"ADDR1", "12 MAIN ST"},
    {"ADDR2", "APT 4"},
    {"CITY", "HARTFORD"},
    {"STATE", "CT"},
    {"ZIP", "06101"},
    {"PHONE", "(860)555-1212"},
    {"TEXT_1", "HAPPY BIRTHDAY TO YOU"},
    {"TEXT_3", "LOVE (73) X-RAY"},
    {"SIGN", "JANE ROE"},
    {"SIGN_ADR1", "1 ELM ST"},
    {"SIGN_CITY", "BOSTON"},
    {"SIGN_ST", "MA"},
    {"SIGN_ZIP", "02101"},
};

TEST_F(AppTest, MessageScreenOfAKnownRecordMatchesItsTables) {
  // clang-format off
  platform::SetFakeClock({2024, 3, 15}, 0);
  // Record 2 starts out deleted, as the second screen expects.
  MakeMessages("KORVELT.DBF", {kFullMessage, {{"MSG_NBR", "13"}}}, {2});
  Then(
      [] {
        ExpectedScreen want = MessageScreen(
            "Record #    1 of    2      File: KORVELT.DBF      Last Update: 03/15/24",
            kFullMessage, false);
        // Seven words: four from TEXT_1 and three from TEXT_3, right-aligned in three cells after
        // "Word Count :".
        want.At(67, 21, "  7");
        ExpectScreen(want);
        // All 2000 cells must share one attribute; ASSERT stops at the first wrong cell rather
        // than reporting hundreds.
        for (int row = 0; row < 25; ++row)
          for (int col = 0; col < 80; ++col)
            ASSERT_EQ(platform::AttrAt(col, row), 0x1E) << "col " << col + 1 << " row " << row + 1;
        EXPECT_FALSE(platform::CursorVisible());
      },
      "n");
  Then(
      [] {
        // A blank message marked deleted: the pictures' literals stand over
        // the frame, the count is 0.
        ExpectedScreen want = MessageScreen(
            "Record #    2 of    2      File: KORVELT.DBF      Last Update: 03/15/24",
            {{"MSG_NBR", "13"}}, true);
        want.At(67, 21, "  0");
        ExpectScreen(want);
      },
      "d");
  // TextAt counts column and row from 0, so (9, 2) is where DELETED stood at column 10, row 3;
  // blanks there mean "d" recalled the record.
  Then([] { EXPECT_EQ(platform::TextAt(9, 2, 7), "       ") << "recalled"; }, "q");
  EXPECT_EQ(RunTurns(""), 0);
  // clang-format on
}

TEST_F(AppTest, StatusLineNumbersPlusOneWhileAddingAndWiderNumbersInFull) {
  // clang-format off
  MakeDatabase("KORVELT.DBF", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
  // Two "n" keys from record 1 leave record 3 of 10 shown.
  Then([] { EXPECT_EQ(platform::TextAt(1, 1, 21), "Record #    3 of   10"); }, "a");
  Then(
      [] {
        // While the add form runs, both the record number and the count are one more than the file
        // holds.
        EXPECT_EQ(platform::TextAt(1, 1, 21), "Record #    4 of   11");
        EXPECT_EQ(platform::ScreenRowText(22), "") << "the menu is cleared while the form runs";
      },
      "{Esc}q");
  EXPECT_EQ(RunTurns("nn"), 0);

  std::vector<std::string> many;
  for (int i = 1; i <= 10000; ++i) many.push_back(std::to_string(i));
  MakeDatabase("KORVELT.DBF", many);
  Then(
      [] {
        // Screen row 2 starts with a blank; a five-digit number fills its field with no leading
        // blank.
        EXPECT_EQ(platform::ScreenRowText(1).substr(0, 36), " Record # 10000 of 10000      File: ");
      },
      "a");
  Then([] { EXPECT_EQ(platform::TextAt(1, 1, 23), "Record # 10001 of 10001"); }, "{Esc}q");
  EXPECT_EQ(RunTurns("o"), 0);
  // clang-format on
}

TEST(WordCount, CountsByItsRule) {
  struct Case {
    std::string line1, line2, line3;
    int16_t words;
  } cases[] = {
      {"", "", "", 0},
      {"HELLO  WORLD", "", "", 2},
      {"X-RAY", "", "", 1},
      {"(73)", "", "", 1},
      {"-----", "", "", 0},
      {"A.B C", "", "", 2},
      {"ONE", "TWO", "THREE", 3},
      {"BROKEN WO", "RD", "", 3},      // each line starts outside a word
      {"a_b [x] `q ^z", "", "", 4},    // "[", "^", "_" and "`" lie in "A".."z"
      {"{curly} |bar| ~", "", "", 2},  // characters above "z" start nothing
      {"1ST 2ND 3RD", "", "", 3},
      {"TAB\tSEPARATED", "", "", 1},  // only a blank ends a word
      {"\x82t\x82 caf\x82", "", "", 2},
      {std::string(65, 'A'), std::string(65, ' '), "A A A A A", 6},
  };
  // The cases show the rule. A word begins at a digit or at a character from "A" to "z" met
  // outside a word, and only a blank ends it. The counts of the three lines add up; for example, 1
  // + 0 + 5 = 6 in the last case.
  for (const Case& c : cases) {
    // Value-initialised, so fields left unassigned stay zero.
    MessageRecord r{};
    r.TEXT_1.assign(c.line1);
    r.TEXT_2.assign(c.line2);
    r.TEXT_3.assign(c.line3);
    EXPECT_EQ(WordCount(r), c.words) << c.line1 << " | " << c.line2 << " | " << c.line3;
  }
}

// That each row of the table is the record's field of its width is checked
// when it compiles; here, where the rows put the fields on the screen.
TEST(MessageFields, PlacesStayInsideTheFrameApart) {
  // insert returns false for a cell already taken, which means two fields overlap.
  std::set<std::pair<int, int>> cells;  // column, row
  for (const MessageField& p : kMessageFields) {
    EXPECT_GE(p.column, 7) << p.name << " stays inside the frame";
    // The frame spans columns 6 to 74, so the inside runs from 7 to 73.
    EXPECT_LE(p.column + p.width - 1, 73) << p.name << " stays inside the frame";
    // Rows 4 and 22 are the frame's top and bottom borders.
    EXPECT_TRUE(p.row > 4 && p.row < 22) << p.name << " stays inside the frame";
    for (int c = p.column; c < p.column + p.width; ++c)
      EXPECT_TRUE(cells.insert({c, p.row}).second) << p.name << " over another field";
  }
  // Every frame row from 4 to 22 has the 69-column width that the bounds above assume.
  for (int row = 4; row <= 22; ++row) EXPECT_EQ(FrameLine(row).size(), 69u) << row;
}

}  // namespace
}  // namespace korvelt::app
