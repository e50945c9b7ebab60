// The application's browse: its window 15..75 x 5..19 with a double frame,
// its colours and its command, on a message database.
#include <gtest/gtest.h>

#include "browse_fixture.h"

namespace korvelt::browse::testing {
namespace {

// The command the application passes to BROWSE: three columns with their headings, and every
// modifying key refused.
constexpr char kAppCommand[] = R"(FIELDS [MSG_NBR "Nbr", ADDRESSEE "To", SIGN "From"] NOMODIFY)";
constexpr uint8_t kSay = 0x1E;  // yellow on blue
constexpr uint8_t kGet = 0x74;  // red on light grey
// Colours of the heading and status rows (7 and 17) and of the legend and message rows (6 and 18).
constexpr uint8_t kHeading = 0x70;
constexpr uint8_t kLegend = 0x0E;

class AppBrowseTest : public BrowseTest {
 protected:
  // The fixture's SetUp starts every unit before AppWindow sets the window and colours; each test
  // then opens its own message database.
  void SetUp() override {
    BrowseTest::SetUp();
    AppWindow();
  }
  // Record numbers on the data rows 8..16.
  static std::string Page() { return Shown(16, 4, 8, 16); }
  // The data row (8..16) whose first cell carries the cursor colour.
  static int CursorLine() {
    // Only column 16 is looked at, the first cell of the first column, which carries the highlight
    // while the cursor is in that column. A result of 0 means no data row there is highlighted.
    for (int row = 8; row <= 16; ++row)
      if (Attr(16, row) == kGet) return row;
    return 0;
  }
};

TEST_F(AppBrowseTest, TheCommandIsSixtyCharacters) { EXPECT_EQ(std::string(kAppCommand).size(), 60u); }

// The frame takes columns 15 and 75 and rows 5 and 19, leaving an inner width of 59 from column
// 16. Row 6 holds the legend, row 7 the headings, rows 8 to 16 nine data rows, row 17 the status
// line and row 18 the message row.
TEST_F(AppBrowseTest, WindowColumnsHeadingsStatusAndColours) {
  // clang-format off
  OpenMessages(20);
  // Each Then runs its probe at the next key wait and then types its keys; here the two Rights
  // move the cursor from the first column to the third.
  Then([] {
    EXPECT_EQ(At(15, 5, 1), "╔");
    EXPECT_EQ(At(75, 19, 1), "╝");
    EXPECT_EQ(At(16, 6, 59), "Enter/Esc=Quit  F5=GoTo" + std::string(36, ' '));
    EXPECT_EQ(Attr(16, 6), kLegend);
    EXPECT_EQ(Attr(74, 6), kLegend);
    EXPECT_EQ(Attr(75, 6), kSay) << "the frame keeps the window's colour";
    // Columns at 16, 21 and 47: widths 4, 25, 25 and a blank between.
    EXPECT_EQ(At(16, 7, 59), "Nbr--To" + std::string(24, '-') + "From" + std::string(24, '-'));
    for (int col = 16; col <= 74; ++col) ASSERT_EQ(Attr(col, 7), kHeading) << col;
    EXPECT_EQ(At(16, 8, 59), "1    Addressee 1" + std::string(15, ' ') + "Sign 1" + std::string(22, ' '));
    EXPECT_EQ(At(16, 16, 31), "9    Addressee 9" + std::string(15, ' '));
    EXPECT_EQ(At(16, 17, 59),
              "BROWSE ║< :>║KORVELT.DBF ║            ║KL:   ║         ║Rec");
    for (int col = 16; col <= 74; ++col) ASSERT_EQ(Attr(col, 17), kHeading) << col;
    EXPECT_EQ(At(16, 18, 59), std::string(59, ' '));
    // The cursor cell: the field's width in the GET colour, the cursor on it.
    for (int col = 16; col <= 19; ++col) EXPECT_EQ(Attr(col, 8), kGet) << col;
    EXPECT_EQ(Attr(20, 8), kSay);
    EXPECT_EQ(Attr(21, 8), kSay);
    EXPECT_EQ(CursorRow(), 8);
    EXPECT_EQ(CursorCol(), 16);
    EXPECT_TRUE(platform::CursorVisible());
    // Nothing outside the window.
    EXPECT_EQ(Row(4), "");
    EXPECT_EQ(Row(20), "");
    EXPECT_EQ(At(1, 10, 14), std::string(14, ' '));
  }, "{Right}{Right}");
  Then([] {
    for (int col = 47; col <= 71; ++col) EXPECT_EQ(Attr(col, 8), kGet) << col;
    EXPECT_EQ(Attr(16, 8), kSay) << "the highlight left the first cell";
    EXPECT_EQ(CursorCol(), 47);
  }, "{Right}");
  Then([] { EXPECT_EQ(CursorCol(), 47) << "Right on the last column does nothing"; });
  // The turns are queued before the call, and BROWSE uses them up at its key waits. The Esc typed
  // once they run out ends it.
  BROWSE(kAppCommand);
  EXPECT_EQ(db::RecNo(), 1);
  EXPECT_EQ(CursorRow(), 1) << "the cursor ends at the top left of the screen";
  EXPECT_EQ(CursorCol(), 1);
  // Row/column mode is off again, and the SAY colour is still the one AppWindow set.
  EXPECT_FALSE(base::Shared().RowColMode);
  EXPECT_EQ(base::Shared().SayColor, kSay);
  EXPECT_EQ(Attr(16, 7), kHeading) << "the screen is not restored";
  // clang-format on
}

// Record 2 is marked deleted so that Ctrl-U on it is a recall rather than a delete. For each key,
// the refusal must fill the message row in the legend colour with the cursor on that row, and
// after any key the row must be blank in the SAY colour. The file's bytes at the end show that
// nothing was written.
TEST_F(AppBrowseTest, EveryModifyingKeyIsRefusedWithItsText) {
  // clang-format off
  OpenMessages(5, {2});
  const Bytes before = FileBytes("KORVELT.DBF");
  const std::string tail = " not permitted. Press any key...";
  struct Case {
    const char* keys;
    std::string text;
  } cases[] = {
      {"{F2}", "Editing Records" + tail},
      {"a", "Editing Records" + tail},
      {"{Ctrl-B}", "Editing Records" + tail},
      {"{F3}", "Appending Records" + tail},
      {"{F4}", "Packing" + tail},
      {"{Ctrl-U}", "Deleting Records" + tail},
      {"{F6}", "No Open Index. Finding records" + tail},
      {"{F7}", "Altering BROWSE Command" + tail},
      {"{Down}{Ctrl-U}", "Recalling Records" + tail},  // record 2 is marked
  };
  for (const Case& c : cases) {
    // A null probe only types the keys.
    Then(nullptr, c.keys);
    Then([&c] {
      // Cut to the inner width: F6's text loses its dots.
      EXPECT_EQ(At(16, 18, 59), (c.text + std::string(59, ' ')).substr(0, 59)) << c.keys;
      for (int col = 16; col <= 74; ++col) ASSERT_EQ(Attr(col, 18), kLegend) << c.keys << col;
      EXPECT_EQ(CursorRow(), 18);
    }, "x");  // any key
    Then([&c] {
      EXPECT_EQ(At(16, 18, 59), std::string(59, ' ')) << c.keys;
      EXPECT_EQ(Attr(16, 18), kSay) << c.keys;
    }, "");
    // Each case runs a browse of its own and then goes back to the top, so the "{Down}" of the
    // last case lands on record 2.
    BROWSE(kAppCommand);
    db::GoTop();
  }
  EXPECT_EQ(FileBytes("KORVELT.DBF"), before);
  // clang-format on
}

TEST_F(AppBrowseTest, TheKeysWaitingAreDroppedWithARefusal) {
  // clang-format off
  OpenMessages(5);
  // The typed-ahead keys are read before any turn. Only "b" is acted on, and its refusal empties
  // the queue, so the "x" of the turn answers the prompt and a single Down then moves the cursor
  // to row 9.
  platform::PushKeys("bcd");  // typed ahead: the refusal of b drops c and d
  Then([] { EXPECT_EQ(At(16, 18, 15), "Editing Records"); }, "x");
  Then(nullptr, "{Down}");
  Then([] { EXPECT_EQ(Page(), "1,2,3,4,5,,,,"); EXPECT_EQ(CursorLine(), 9); });
  BROWSE(kAppCommand);
  // clang-format on
}

// F5 prompts on the message row with a six-cell number field (columns 29 to 34) in the GET colour,
// starting at 1. Entering 15 puts record 15 at the top of the page, and two Downs then Enter end
// the browse on record 17.
TEST_F(AppBrowseTest, GoToWorksAndEnterReturnsOnTheChosenRecord) {
  // clang-format off
  OpenMessages(20);
  Then(nullptr, "{F5}");
  Then([] {
    EXPECT_EQ(At(16, 18, 19), "Go to record      1");
    EXPECT_EQ(Attr(29, 18), kGet);
    EXPECT_EQ(Attr(34, 18), kGet);
    EXPECT_EQ(Attr(35, 18), kSay);
  }, "15{Enter}");
  Then([] {
    EXPECT_EQ(Page(), "15,16,17,18,19,20,,,");
    EXPECT_EQ(CursorLine(), 8);
    EXPECT_EQ(At(16, 18, 59), std::string(59, ' ')) << "the prompt row is given back";
  }, "{Down}{Down}{Enter}");
  BROWSE(kAppCommand);
  EXPECT_EQ(db::RecNo(), 17);
  // clang-format on
}

// PgDn and PgUp move eight records, one page less a line, and put that record at the top. From
// record 1 PgDn goes to 9 and then 17, and then stops at 20. From 20 PgUp goes to 12, and from 14
// it goes to 6. Down on the bottom row and Up on the top row scroll by one line. Home goes to
// record 1, and End shows the last record alone at the top.
TEST_F(AppBrowseTest, NavigationOverTwentyRecordsWithAPageOfNine) {
  // clang-format off
  OpenMessages(20);
  Then([] { EXPECT_EQ(Page(), "1,2,3,4,5,6,7,8,9"); EXPECT_EQ(CursorLine(), 8); }, "{PgDn}");
  Then([] { EXPECT_EQ(Page(), "9,10,11,12,13,14,15,16,17"); EXPECT_EQ(db::RecNo(), 9); }, "{PgDn}");
  Then([] { EXPECT_EQ(Page(), "17,18,19,20,,,,,"); }, "{PgDn}");
  Then([] { EXPECT_EQ(Page(), "20,,,,,,,,"); EXPECT_EQ(db::RecNo(), 20); }, "{PgDn}");
  Then([] { EXPECT_EQ(Page(), "20,,,,,,,,") << "PgDn on the last record stays"; }, "{PgUp}");
  Then([] { EXPECT_EQ(Page(), "12,13,14,15,16,17,18,19,20"); EXPECT_EQ(db::RecNo(), 12); },
       "{Down}{Down}{PgUp}");
  Then([] { EXPECT_EQ(Page(), "6,7,8,9,10,11,12,13,14"); EXPECT_EQ(CursorLine(), 8); }, "{Home}");
  Then([] { EXPECT_EQ(Page(), "1,2,3,4,5,6,7,8,9"); }, "{PgUp}{Up}");
  Then([] {
    EXPECT_EQ(Page(), "1,2,3,4,5,6,7,8,9") << "PgUp and Up on the first record stay";
    EXPECT_EQ(CursorLine(), 8);
    EXPECT_EQ(db::RecNo(), 1);
  }, "{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}");
  Then([] { EXPECT_EQ(CursorLine(), 16); EXPECT_EQ(Page(), "1,2,3,4,5,6,7,8,9"); }, "{Down}");
  Then([] {
    EXPECT_EQ(Page(), "2,3,4,5,6,7,8,9,10") << "one line scrolled";
    EXPECT_EQ(CursorLine(), 16);
    EXPECT_EQ(db::RecNo(), 10);
  }, "{Up}{Up}{Up}{Up}{Up}{Up}{Up}{Up}");
  Then([] { EXPECT_EQ(CursorLine(), 8); EXPECT_EQ(db::RecNo(), 2); }, "{Up}");
  Then([] { EXPECT_EQ(Page(), "1,2,3,4,5,6,7,8,9"); EXPECT_EQ(CursorLine(), 8); }, "{End}");
  Then([] { EXPECT_EQ(Page(), "20,,,,,,,,") << "the last record alone"; }, "{Down}");
  Then([] { EXPECT_EQ(Page(), "20,,,,,,,,"); EXPECT_EQ(db::RecNo(), 20); }, "{Up}");
  Then([] { EXPECT_EQ(Page(), "19,20,,,,,,,"); EXPECT_EQ(CursorLine(), 8); });
  BROWSE(kAppCommand);
  EXPECT_EQ(db::RecNo(), 19);
  // clang-format on
}

// With no records, or with the file at its end, BROWSE returns without drawing. The pattern fill
// makes any write show up in the screen comparison.
TEST_F(AppBrowseTest, NothingIsDrawnForAnEmptyFileOrAtTheEnd) {
  OpenMessages(0);
  FillPattern();
  const std::string before = platform::ScreenText();
  BROWSE(kAppCommand);
  EXPECT_EQ(platform::ScreenText(), before);
  db::CLOSEALL();
  OpenMessages(3);
  db::GoBottom();
  db::SKIP(1);
  ASSERT_TRUE(db::Eof());
  BROWSE(kAppCommand);
  EXPECT_EQ(platform::ScreenText(), before);
}

}  // namespace
}  // namespace korvelt::browse::testing
