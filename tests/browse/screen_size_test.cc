// The table on screens larger than the PC's: more rows and wider columns
// in a window over the whole screen, and the layout again when the screen
// takes another size while the table runs, also with a dialog open.
#include <gtest/gtest.h>

#include "browse_fixture.h"

namespace korvelt::browse::testing {
namespace {

class ScreenSizeTest : public BrowseTest {
 protected:
  // A 10, B 20, C 40, D 30, E 60, F 100; 100 records, record n holding
  // "a<n>", "b<n>", ... and in F "f<n>" and then letters to its end.
  void OpenSix() {
    std::vector<std::string> recs;
    for (int i = 1; i <= 100; ++i) {
      const std::string n = std::to_string(i);
      std::string r = " ";
      for (auto [letter, width] : {std::pair{'a', 10}, {'b', 20}, {'c', 40}, {'d', 30}, {'e', 60}}) {
        r += letter + n;
        r.resize(r.size() + static_cast<size_t>(width) - 1 - n.size(), ' ');
      }
      std::string f = "f" + n;
      while (f.size() < 100) f += static_cast<char>('g' + f.size() % 20);
      recs.push_back(r + f);
    }
    Open("SIX.DBF", {{"A", 'C', 10}, {"B", 'C', 20}, {"C", 'C', 40}, {"D", 'C', 30}, {"E", 'C', 60}, {"F", 'C', 100}},
         recs);
  }
  // Where each heading letter stands on row 2: "A1 B12 C33".
  static std::string Headings() {
    std::string out;
    const std::string text = platform::ScreenRow(1);
    for (size_t col = 0; col < text.size(); ++col)
      if (text[col] >= 'A' && text[col] <= 'F' && (col == 0 || text[col - 1] == '-' || text[col - 1] == ' '))
        out += (out.empty() ? "" : " ") + std::string(1, text[col]) + std::to_string(col + 1);
    return out;
  }
  static std::string Repeat(const std::string& key, int n) {
    std::string keys;
    for (int i = 0; i < n; ++i) keys += key;
    return keys;
  }
  static std::string Trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
};

// The viewer's window, the whole screen without a frame: a legend, the
// headings, as many data rows as the screen has rows less four, the
// status line and the prompt line; as many columns as fit, each as wide as
// its field where the screen allows.
TEST_F(ScreenSizeTest, TheWholeScreenAtEachSize) {
  // clang-format off
  OpenSix();
  struct Case {
    int cols, rows;
    const char* headings;
    int page;
    size_t f_shown;  // of F's 100 characters, when its column is first
  } cases[] = {
      {80, 25, "A1 B12 C33", 21, 79},
      {132, 43, "A1 B12 C33 D74", 39, 100},
      {200, 60, "A1 B12 C33 D74 E105", 56, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows));
    platform::SetScreenSize(c.cols, c.rows);
    Then([&c] {
      EXPECT_EQ(Headings(), c.headings);
      EXPECT_EQ(At(1, 1, 16), "^U=Delete  Enter");
      EXPECT_EQ(Trimmed(At(1, 3, 10)), "a1");
      EXPECT_EQ(Trimmed(At(1, 2 + c.page, 10)), "a" + std::to_string(c.page)) << "the last data row";
      EXPECT_EQ(At(1, c.rows - 1, 7), "BROWSE ") << "the status line";
      EXPECT_NE(Row(c.rows - 1).find("Rec:1/100"), std::string::npos);
      EXPECT_EQ(Row(c.rows), "") << "the prompt line";
      for (int col = 1; col <= c.cols; ++col) ASSERT_EQ(Attr(col, c.rows - 1), 0x70) << col;
    }, "{PgDn}");
    Then([&c] {
      EXPECT_EQ(Trimmed(At(1, 3, 10)), "a" + std::to_string(c.page)) << "a page is the rows shown";
    });
    BROWSE("");
    db::GoTop();
    Then([&c] {
      EXPECT_EQ(Headings().substr(0, 2), "F1");
      EXPECT_EQ(Trimmed(Row(3)).size(), c.f_shown) << "the column is as wide as the screen allows";
      EXPECT_EQ(At(1, 3, 3), "f1i");
    });
    BROWSE("FIRSTFIELD=F");
    db::GoTop();
  }
  // clang-format on
}

TEST_F(ScreenSizeTest, TheTableFollowsTheScreenWhileItRuns) {
  // clang-format off
  OpenSix();
  Then([] { EXPECT_EQ(Headings(), "A1 B12 C33"); }, "{Down}{Down}{Right}{Right}{Size 132x43}");
  Then([] {
    EXPECT_EQ(platform::ScreenCols(), 132);
    EXPECT_EQ(Headings(), "A1 B12 C33 D74");
    EXPECT_EQ(CursorRow(), 5) << "the same record under the cursor";
    EXPECT_EQ(CursorCol(), 33) << "the same column";
    EXPECT_EQ(Attr(33, 5), 0x70);
    EXPECT_EQ(Trimmed(At(1, 41, 10)), "a39");
    EXPECT_NE(Row(42).find("Rec:3/100"), std::string::npos);
    EXPECT_EQ(Trimmed(At(1, 24, 10)), "a22") << "the old status row is a data row now";
  }, "{Right}" + Repeat("{Down}", 30) + "{Size 80x25}");
  Then([] {
    EXPECT_EQ(platform::ScreenCols(), 80);
    EXPECT_EQ(Headings(), "C1 D42") << "the cursor's column brought into view";
    EXPECT_EQ(CursorCol(), 42);
    EXPECT_EQ(Trimmed(At(1, 3, 40)), "c33") << "the current record beyond the page: at the top";
    EXPECT_EQ(CursorRow(), 3);
    EXPECT_EQ(At(1, 24, 7), "BROWSE ");
    EXPECT_NE(Row(24).find("Rec:33/100"), std::string::npos);
  }, "{Right}{Right}");
  Then([] { EXPECT_EQ(Headings(), "E1"); }, "{Size 200x60}");
  Then([] {
    EXPECT_EQ(Headings(), "D1 E32 F93") << "D comes back: with C, F would not fit";
    EXPECT_EQ(CursorCol(), 32);
  });
  BROWSE("");
  EXPECT_EQ(db::RecNo(), 33);
  EXPECT_EQ(platform::CurrentWindow().x2, 200) << "the console window is the whole screen";
  EXPECT_EQ(platform::CurrentWindow().y2, 60);
  // clang-format on
}

TEST_F(ScreenSizeTest, ColumnsScrolledOutComeBackIntoRoomAtTheRight) {
  // clang-format off
  OpenSix();
  Then(nullptr, "{Right}{Right}{Right}{Right}{Right}{Right}");
  Then([] { EXPECT_EQ(Headings(), "E1"); }, "{Size 200x60}");
  Then([] {
    EXPECT_EQ(Headings(), "A1 B12 C33 D74 E105");
    EXPECT_EQ(CursorCol(), 105);
  }, "{Size 80x25}");
  Then([] { EXPECT_EQ(Headings(), "E1"); EXPECT_EQ(CursorCol(), 1); });
  BROWSE("FIELDS [A, B, C, D, E]");
  // clang-format on
}

// What is open when the size changes finishes at the size it began in;
// the table takes the new size after it.
TEST_F(ScreenSizeTest, ADialogOpenAtAResizeFinishesFirst) {
  // clang-format off
  OpenSix();
  // A cell edit.
  Then(nullptr, "{F2}x{Size 132x43}y");
  Then([] {
    EXPECT_EQ(platform::ScreenCols(), 80) << "the edit is still open";
    EXPECT_EQ(At(1, 3, 4), "a1xy");
  }, "{Enter}");
  Then([&] {
    EXPECT_EQ(platform::ScreenCols(), 132);
    EXPECT_EQ(Headings(), "A1 B12 C33 D74");
    EXPECT_EQ(At(1, 3, 4), "a1xy");
    EXPECT_EQ(RecordText(FileBytes("SIX.DBF"), 1).substr(0, 5), " a1xy");
  }, "{F5}{Size 80x25}50{Enter}");
  // Go to: the prompt's number taken at 132 x 43, the page then laid out
  // at 80 x 25 from the record it went to.
  Then([] {
    EXPECT_EQ(platform::ScreenCols(), 80);
    EXPECT_EQ(Trimmed(At(1, 3, 10)), "a50");
    EXPECT_EQ(Trimmed(At(1, 23, 10)), "a70");
    EXPECT_EQ(Row(25), "");
  }, "{F7}{Size 132x43}");
  // The command box spans the screen, as its field runs on from row to row.
  Then([] {
    EXPECT_EQ(platform::ScreenCols(), 80);
    EXPECT_EQ(At(1, 9, 1), "╔");
    EXPECT_EQ(At(80, 9, 1), "╗");
  }, "{Ctrl-Y}FIELDS [A, F] COMMAND{Enter}");
  Then([] {
    EXPECT_EQ(platform::ScreenCols(), 132);
    EXPECT_EQ(Headings(), "A1 F12") << "the new command, laid out at the new size";
    EXPECT_EQ(Trimmed(At(12, 3, 120)).size(), 100u);
  }, "{F7}");
  Then([] {
    EXPECT_EQ(At(1, 9, 1), "╔");
    EXPECT_EQ(At(132, 9, 1), "╗");
    EXPECT_EQ(At(1, 14, 1), "╚");
  }, "{Esc}");
  Then(nullptr);
  BROWSE("COMMAND");
  // clang-format on
}

// A refusal waits for a key: a size asked for meanwhile is no key.
TEST_F(ScreenSizeTest, ARefusalIsNotDismissedByAResize) {
  // clang-format off
  OpenSix();
  Then(nullptr, "{F3}{Size 132x43}");
  Then([] {
    EXPECT_EQ(platform::ScreenCols(), 80);
    EXPECT_EQ(At(1, 25, 31), "Appending Records not permitted");
  }, "x");
  Then([] {
    EXPECT_EQ(platform::ScreenCols(), 132);
    EXPECT_EQ(Row(43), "");
    EXPECT_EQ(Row(25).find("not permitted"), std::string::npos);
  });
  BROWSE("NOMODIFY");
  // clang-format on
}

// A box set on a large screen that a smaller one cannot hold gives way to
// the whole screen; nothing is written outside video memory.
TEST_F(ScreenSizeTest, ABoxTheScreenNoLongerHoldsIsTheWholeScreen) {
  // clang-format off
  OpenSix();
  platform::SetScreenSize(200, 60);
  SetBrowseWindow(120, 30, 190, 58, 2, "Far");
  EXPECT_EQ(CurrentBrowseWindow().x1, 120);
  Then([] { EXPECT_EQ(At(120, 30, 1), "╔"); EXPECT_EQ(At(190, 58, 1), "╝"); }, "{Size 80x25}");
  Then([] {
    EXPECT_EQ(At(1, 1, 1), "╔");
    EXPECT_EQ(At(80, 25, 1), "╝");
    EXPECT_EQ(At(40, 1, 3), "Far");
    EXPECT_EQ(At(2, 2, 9), "^U=Delete");
  });
  BROWSE("");
  EXPECT_EQ(CurrentBrowseWindow().x2, 80);
  platform::SetScreenSize(200, 60);
  EXPECT_EQ(CurrentBrowseWindow().x1, 120) << "kept for a screen that holds it";
  EXPECT_EQ(CurrentBrowseWindow().x2, 190);
  // clang-format on
}

// The application's window stays where it is on a larger screen; the
// whole screen (the start-up window) grows with it.
TEST_F(ScreenSizeTest, OnlyABoxAtTheScreensEdgeFollowsIt) {
  SetBrowseWindow(15, 5, 75, 19, 2, "");
  platform::SetScreenSize(132, 43);
  EXPECT_EQ(CurrentBrowseWindow().x2, 75);
  EXPECT_EQ(CurrentBrowseWindow().y2, 19);
  SetBrowseWindow(1, 1, 999, 999, 0, "");
  EXPECT_EQ(CurrentBrowseWindow().x2, 132);
  platform::SetScreenSize(200, 60);
  EXPECT_EQ(CurrentBrowseWindow().x2, 200);
  EXPECT_EQ(CurrentBrowseWindow().y2, 60);
  base::Shared().RowColMode = true;
  SetBrowseWindow(4, 14, 18, 300, 2, "");  // column 2 at most the last, from 0
  base::Shared().RowColMode = false;
  EXPECT_EQ(CurrentBrowseWindow().x2, 200);
  EXPECT_EQ(CurrentBrowseWindow().y2, 19);
}

}  // namespace
}  // namespace korvelt::browse::testing
