// The table's layout: columns scrolled with and without locked ones, the
// first column, FREEZE, the row plans of NOMENU, NOSTATUS and NOPROMPT, the
// status line, rows of every field type, the colours of marked records, and
// tables that do not fit their window.
#include <gtest/gtest.h>

#include "browse_fixture.h"

namespace korvelt::browse::testing {
namespace {

// The attribute the tests expect on plain cells in the application's window; kGet is the one
// expected on the cursor cell.
constexpr uint8_t kSay = 0x1E;
constexpr uint8_t kGet = 0x74;

// Adds a five-column table wider than the application's window, and a reader that turns the
// heading row into letter-and-column pairs.
class LayoutTest : public BrowseTest {
 protected:
  // A 10, B 20, C 20, D 20, E 5: in the application's window (inner 16..74)
  // A, B and C fit at 16, 27 and 48; D would end past the edge.
  void OpenWide(int records = 3) {
    // Each record is its flag byte, then A's 10 bytes, then exactly 20 bytes for each of B, C and
    // D, then "e" and the number.
    std::vector<std::string> recs;
    for (int i = 1; i <= records; ++i) {
      const std::string n = std::to_string(i);
      std::string r = " a" + n;
      // Pads the flag byte plus A's 10 bytes, so B starts at byte 11 of the record text.
      r.resize(11, ' ');
      for (char f : std::string("bcd")) {
        r += std::string(1, f) + n;
        // After "b1" is appended, the size grows by 18 more (20 - 1 - 1), so each of B, C and D
        // takes exactly its 20 bytes whatever the digits of n.
        r.resize(r.size() + 20 - 1 - n.size(), ' ');
      }
      r += "e" + n;
      recs.push_back(r);
    }
    Open("WIDE.DBF", {{"A", 'C', 10}, {"B", 'C', 20}, {"C", 'C', 20}, {"D", 'C', 20}, {"E", 'C', 5}}, recs);
  }
  // Where each heading letter stands on the heading row: "A16 B27 C48".
  static std::string Headings(int row = 7) {
    std::string out;
    // Screen rows and columns are 1-based in these helpers, so both the row and the column index
    // are shifted down by one.
    const std::string text = platform::ScreenRow(row - 1);
    for (int col = 16; col <= 74; ++col) {
      const char c = text[static_cast<size_t>(col - 1)];
      // The field names are single letters and headings fill with dashes, so each visible column
      // adds exactly one pair.
      if (c >= 'A' && c <= 'E') out += (out.empty() ? "" : " ") + std::string(1, c) + std::to_string(col);
    }
    return out;
  }
};

TEST_F(LayoutTest, ColumnsScrollOneAtATime) {
  // clang-format off
  OpenWide();
  AppWindow();
  // Each Then's check sees the screen after the keys of the Then before it; its own keys are typed
  // once the check has run.
  Then([] {
    EXPECT_EQ(Headings(), "A16 B27 C48");
    // C spans 48..67; D would need 69..88 past column 74, so the cells from 68 to the edge stay
    // blank.
    EXPECT_EQ(At(48, 8, 20), "c1" + std::string(18, ' '));
    EXPECT_EQ(At(68, 8, 7), std::string(7, ' ')) << "D is not drawn in part";
  }, "{Right}{Right}");
  Then([] { EXPECT_EQ(CursorCol(), 48); }, "{Right}");
  // A Right from the last visible column drops exactly one column on the left: B spans 16..35 and
  // C starts at 37, and D, at 58..77, still ends past 74.
  Then([] {
    EXPECT_EQ(Headings(), "B16 C37") << "the table moved by one; D still has no room";
    EXPECT_EQ(CursorCol(), 37);
    EXPECT_EQ(At(16, 8, 2), "b1");
    EXPECT_EQ(Attr(37, 8), kGet);
  }, "{Right}");
  // One more Right drops B. E, at 58..62, now fits beside D.
  Then([] { EXPECT_EQ(Headings(), "C16 D37 E58"); EXPECT_EQ(CursorCol(), 37); }, "{Right}");
  Then([] { EXPECT_EQ(CursorCol(), 58); EXPECT_EQ(At(58, 8, 5), "e1   "); }, "{Right}");
  // Right on the last column changes nothing; the two Lefts then move within the visible columns
  // without scrolling.
  Then([] { EXPECT_EQ(CursorCol(), 58); EXPECT_EQ(Headings(), "C16 D37 E58"); }, "{Left}{Left}");
  Then([] { EXPECT_EQ(CursorCol(), 16); EXPECT_EQ(Headings(), "C16 D37 E58"); }, "{Left}");
  // A Left from the first visible column brings back exactly one column, and the cursor stays at
  // 16.
  Then([] { EXPECT_EQ(Headings(), "B16 C37"); EXPECT_EQ(CursorCol(), 16); }, "{Left}");
  Then([] { EXPECT_EQ(Headings(), "A16 B27 C48"); EXPECT_EQ(CursorCol(), 16); }, "{Left}");
  Then([] { EXPECT_EQ(CursorCol(), 16); });
  // Runs the browse over the queued turns; the empty string means no clauses.
  BROWSE("");
  // clang-format on
}

TEST_F(LayoutTest, LockedColumnsStayWhileTheOthersScroll) {
  // clang-format off
  OpenWide();
  AppWindow();
  // Three Rights go A, B, C and then past C, which is where LOCK 1 first matters.
  Then([] { EXPECT_EQ(Headings(), "A16 B27 C48"); }, "{Right}{Right}{Right}");
  Then([] {
    // A stays at 16 and the scrolling part starts with C at 27. The cursor moved from C to D, at
    // 48.
    EXPECT_EQ(Headings(), "A16 C27 D48 E69") << "C takes the place of B";
    EXPECT_EQ(CursorCol(), 48);
    EXPECT_EQ(At(16, 8, 2), "a1");
    EXPECT_EQ(At(27, 8, 2), "c1");
  }, "{Right}");
  Then([] { EXPECT_EQ(CursorCol(), 69); }, "{Left}{Left}");
  // The cursor moved from E through D to C at 27 without scrolling. The next Left scrolls, because
  // C is the first scrolling column.
  Then([] { EXPECT_EQ(CursorCol(), 27); EXPECT_EQ(Headings(), "A16 C27 D48 E69"); }, "{Left}");
  Then([] { EXPECT_EQ(Headings(), "A16 B27 C48"); EXPECT_EQ(CursorCol(), 27); }, "{Left}");
  // Left from B reaches the locked A, and Right goes back to B at 27.
  Then([] { EXPECT_EQ(CursorCol(), 16); EXPECT_EQ(Headings(), "A16 B27 C48"); }, "{Left}{Right}");
  Then([] { EXPECT_EQ(CursorCol(), 27); });
  BROWSE("LOCK 1");
  // clang-format on
}

TEST_F(LayoutTest, LockHoldsOnlyWhereEveryOtherColumnFitsBesideIt) {
  // clang-format off
  OpenWide();
  AppWindow();
  // Three locked columns (A, B, C) end at 67: D (20) cannot stand beside.
  Then([] { EXPECT_EQ(Headings(), "A16 B27 C48"); }, "{Right}{Right}{Right}");
  // The same three Rights as with no lock: the table scrolled A away.
  Then([] { EXPECT_EQ(Headings(), "B16 C37") << "nothing locked"; });
  BROWSE("LOCK 3");
  // LOCK of every column: nothing would scroll, so none is locked.
  Then(nullptr, "{Right}{Right}{Right}{Right}");
  // Four Rights end exactly where an unlocked table ends after the same keys.
  Then([] { EXPECT_EQ(Headings(), "C16 D37 E58"); });
  BROWSE("LOCK 5");
  // clang-format on
}

TEST_F(LayoutTest, TheFirstColumnByName) {
  // clang-format off
  OpenWide();
  AppWindow();
  // The lowercase name still finds D, and the table starts there.
  Then([] { EXPECT_EQ(Headings(), "D16 E37"); EXPECT_EQ(CursorCol(), 16); });
  BROWSE("FIRSTFIELD=d");
  // With LOCK 1, A stays and the scrolling part starts at D, which holds the cursor.
  Then([] { EXPECT_EQ(Headings(), "A16 D27 E48"); EXPECT_EQ(CursorCol(), 27); });
  BROWSE("FIRSTFIELD=D LOCK 1");
  // In a FIELDS list: the column that shows the field.
  Then([] { EXPECT_EQ(Headings(), "A16"); EXPECT_EQ(CursorCol(), 16); }, "{Left}");
  Then([] { EXPECT_EQ(Headings(), "D16 A37"); EXPECT_EQ(CursorCol(), 16); });
  BROWSE("FIELDS [E, D, A] FIRSTFIELD=A");
  // A name that is no field, or a locked column, leaves the cursor in column 1.
  Then([] { EXPECT_EQ(Headings(), "A16 B27 C48"); EXPECT_EQ(CursorCol(), 16); });
  BROWSE("FIRSTFIELD=X");
  Then([] { EXPECT_EQ(Headings(), "A16 B27 C48"); EXPECT_EQ(CursorCol(), 16); });
  BROWSE("FIRSTFIELD=A LOCK 1");
  // clang-format on
}

TEST_F(LayoutTest, FreezeColoursAndEditsOnlyItsColumn) {
  // clang-format off
  OpenWide();
  AppWindow();
  // Taken before the first run, to show that typing into a column other than B writes nothing.
  const Bytes before = FileBytes("WIDE.DBF");
  Then([] {
    EXPECT_EQ(Attr(16, 8), kSay) << "no highlight outside the frozen column";
    EXPECT_EQ(CursorCol(), 16);
  }, "{F2}");
  // The keys typed on A were dropped, and the message row at 18 stays blank.
  Then([] { EXPECT_EQ(At(16, 18, 59), std::string(59, ' ')) << "no refusal either"; }, "zz{Right}");
  Then([] {
    // After the Right the cursor is on B, and all 20 of B's cells carry the GET colour.
    for (int col = 27; col <= 46; ++col) EXPECT_EQ(Attr(col, 8), kGet) << col;
  }, "");
  BROWSE("FREEZE B");
  EXPECT_EQ(FileBytes("WIDE.DBF"), before);
  Then(nullptr, "{Right}Q{Enter}");
  // The typed Q replaced the first character of "b1" in the cell.
  Then([] { EXPECT_EQ(At(27, 8, 3), "Q1 "); });
  BROWSE("FREEZE B");
  // Byte 11 is where B starts: the flag byte plus A's 10.
  EXPECT_EQ(RecordText(FileBytes("WIDE.DBF"), 1).substr(11, 3), "Q1 ");
  // clang-format on
}

TEST_F(LayoutTest, RowPlansOfNomenuNostatusNoprompt) {
  // clang-format off
  std::vector<std::string> recs = Numbered(30);
  Open("T.DBF", {{"N", 'C', 4}}, recs);
  // The rows where each part stands; 0 means the part is absent.
  struct Case {
    const char* command;
    int legend, heading, first_data, last_data, status;
  } cases[] = {
      {"", 1, 2, 3, 23, 24},
      {"NOMENU", 0, 1, 2, 23, 24},
      {"NOSTATUS", 1, 2, 3, 24, 0},
      {"NOPROMPT", 1, 2, 3, 24, 25},
      {"NOSTATUS NOPROMPT", 1, 2, 3, 25, 0},
      {"NOMENU NOSTATUS NOPROMPT", 0, 1, 2, 25, 0},
  };
  for (const Case& c : cases) {
    Then([&c] {
      if (c.legend) {
        EXPECT_EQ(At(1, c.legend, 16), "^U=Delete  Enter") << c.command;
      }
      EXPECT_EQ(At(1, c.heading, 5), "N----") << c.command;
      EXPECT_EQ(At(1, c.first_data, 3), "R1 ") << c.command;
      // With the default plan, rows 3..23 hold 21 records, so R21 is expected on row 23.
      const std::string last = "R" + std::to_string(c.last_data - c.first_data + 1);
      EXPECT_EQ(At(1, c.last_data, static_cast<int>(last.size())), last) << c.command;
      if (c.status) {
        EXPECT_EQ(At(1, c.status, 7), "BROWSE ") << c.command;
      }
      for (int row = 1; row <= 25; ++row) {
        // With no status line, c.status is 0 and all 25 rows are checked for the absence of
        // "BROWSE ".
        if (row != c.status) {
          EXPECT_NE(At(1, row, 7), "BROWSE ") << c.command << " row " << row;
        }
      }
    });
    BROWSE(c.command);
    // Each case starts its browse from the first record.
    db::GoTop();
  }
  // clang-format on
}

TEST_F(LayoutTest, LegendFromTheSettings) {
  // clang-format off
  Open("T.DBF", {{"N", 'C', 4}}, Numbered(2));
  struct Case {
    const char* command;
    const char* legend;
  } cases[] = {
      {"", "^U=Delete  Enter/Esc=Quit  F2=Edit  F3=Append  F4=Pack  F5=GoTo  "},
      {"COMMAND", "^U=Delete  Enter/Esc=Quit  F2=Edit  F3=Append  F4=Pack  F5=GoTo  F7=Command  "},
      {"NODELETE NOAPPEND", "Enter/Esc=Quit  F2=Edit  F4=Pack  F5=GoTo  "},
      {"NOPACK", "^U=Delete  Enter/Esc=Quit  F2=Edit  F3=Append  F5=GoTo  "},
      {"NOMODIFY COMMAND", "Enter/Esc=Quit  F5=GoTo  F7=Command  "},
  };
  for (const Case& c : cases) {
    Then([&c] {
      const std::string legend = c.legend;
      EXPECT_EQ(At(1, 1, 80), legend + std::string(80 - legend.size(), ' ')) << c.command;
      // The whole legend row, blanks included, carries attribute 0x0E.
      for (int col = 1; col <= 80; ++col) ASSERT_EQ(Attr(col, 1), 0x0E) << c.command;
    });
    BROWSE(c.command);
  }
  // Cut to the inner width.
  SetBrowseWindow(1, 1, 20, 10, 1, "");
  Then([] { EXPECT_EQ(At(2, 2, 18), "^U=Delete  Enter/E"); EXPECT_EQ(At(20, 2, 1), "│"); });
  BROWSE("");
  // clang-format on
}

TEST_F(LayoutTest, TheStatusLineOfAWholeScreenWindow) {
  // clang-format off
  Open("T.DBF", {{"N", 'C', 4}}, Numbered(30));
  const std::string bar = "║";
  const std::string head = "BROWSE " + bar + "< :>" + bar + "T.DBF       " + bar + std::string(12, ' ') +
                           bar + "KL:   " + bar + std::string(9, ' ') + bar + "Rec:";
  Then([&] {
    // The last four cells are blank while the current record is not marked.
    EXPECT_EQ(At(1, 24, 80), head + "1/30           " + bar + "    ");
    for (int col = 1; col <= 80; ++col) ASSERT_EQ(Attr(col, 24), 0x70) << col;
  }, "{End}{Ctrl-U}");
  // End reached record 30 and Ctrl-U marked it, so the last field reads "Del ". A second Ctrl-U
  // then unmarks it before Up.
  Then([&] { EXPECT_EQ(At(1, 24, 80), head + "30/30          " + bar + "Del "); }, "{Ctrl-U}{Up}");
  Then([&] { EXPECT_EQ(At(1, 24, 80), head + "29/30          " + bar + "    "); });
  BROWSE("");
  // clang-format on
}

TEST_F(LayoutTest, RowsOfEveryFieldType) {
  // clang-format off
  // C, D, L, N without and with decimals, M; each as the file holds it:
  // blank numbers, dates and logicals blank, "?" as "?", numbers written
  // left-aligned by another program right-aligned.
  Open("TYPES.DBF",
       {{"NAME", 'C', 8}, {"BORN", 'D', 8}, {"OK", 'L', 1}, {"QTY", 'N', 5}, {"PRICE", 'N', 8, 2},
        {"NOTE", 'M', 10}},
       {" Alice   20240105T   42    3.50         7", " Bob             F-1234  -12.25          ",
        " Cy              ?             " + std::string(9, ' ') + "0",
        " Di      20000229y7    3.5     " + std::string(10, ' ')});
  // Expected rows: a date of 20240105 is shown as 01/05/24. A memo field holding 7 shows MEMO,
  // while one holding 0 or blanks shows memo. Di's "7" and "3.5" are stored left-aligned and shown
  // right-aligned, and "y" is shown as stored.
  Then([] {
    EXPECT_EQ(At(1, 2, 48), "NAME-----BORN-----OK-QTY---PRICE----NOTE--------");
    EXPECT_EQ(At(1, 3, 48), "Alice    01/05/24 T     42     3.50 MEMO        ");
    EXPECT_EQ(At(1, 4, 48), "Bob               F  -1234   -12.25 memo        ");
    EXPECT_EQ(At(1, 5, 48), "Cy                ?                 memo        ");
    EXPECT_EQ(At(1, 6, 48), "Di       02/29/00 y      7      3.5 memo        ");
  }, "{Right}{Right}{Right}{Right}{Right}{F2}");
  // F2 on the NOTE column shows this text on row 25.
  Then([] { EXPECT_EQ(At(1, 25, 18), "Editing this field"); });
  BROWSE("");
  // clang-format on
}

TEST_F(LayoutTest, MarkedRecordsInTheirColours) {
  // clang-format off
  Open("T.DBF", {{"N", 'C', 4}, {"HEADED", 'C', 2}}, {" R1  x", "*R2  y", " R3  z"});
  // The deleted colour over each field's width (not the heading's).
  Then([] {
    // Record 2 is on row 4, and N's four cells carry the deleted colour.
    for (int col = 1; col <= 4; ++col) EXPECT_EQ(Attr(col, 4), 0x40) << col;
    EXPECT_EQ(Attr(5, 4), 0x07);
    EXPECT_EQ(Attr(6, 4), 0x40);
    EXPECT_EQ(Attr(7, 4), 0x40);
    // HEADED is 2 bytes wide but its heading is 6, so only columns 6 and 7 are coloured and the
    // rest of the column is not.
    EXPECT_EQ(Attr(8, 4), 0x07) << "the heading widened the column, not the colour";
    EXPECT_EQ(Attr(1, 3), 0x70) << "GET colour on the cursor cell";
  }, "{Down}");
  Then([] {
    // With the cursor on the marked record, its cursor cell takes 0x4E instead of 0x40.
    for (int col = 1; col <= 4; ++col) EXPECT_EQ(Attr(col, 4), 0x4E) << col;
    EXPECT_EQ(Attr(1, 3), 0x07);
  }, "{Down}");
  // Once the cursor leaves it, record 2's cells go back to 0x40.
  Then([] { EXPECT_EQ(Attr(1, 4), 0x40); });
  BROWSE("");
  platform::SetHeadlessMonochrome(true);
  StartBrowse();
  db::GoTop();
  // In monochrome, a marked record's cells show 0x08.
  Then([] { EXPECT_EQ(Attr(1, 4), 0x08); }, "{Down}");
  // The cursor cell on the marked record shows 0x07 in monochrome, while its other field keeps
  // 0x08.
  Then([] { EXPECT_EQ(Attr(1, 4), 0x07); EXPECT_EQ(Attr(6, 4), 0x08); });
  BROWSE("");
  // clang-format on
}

TEST_F(LayoutTest, LongHeadingsAndAFieldWiderThanTheWindow) {
  // clang-format off
  std::string text(200, ' ');
  // The letters a..z repeat across all 200 bytes, so any cut of the field shows where it starts.
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
  Open("T.DBF", {{"OK", 'L', 1}, {"LONG", 'C', 200}}, {" T" + text});
  AppWindow();
  const Bytes before = FileBytes("T.DBF");
  Then([&] {
    // The 11-character heading plus 48 dashes fill all 59 inner columns, because LONG cannot stand
    // beside OK.
    EXPECT_EQ(At(16, 7, 59), "Approved by" + std::string(48, '-')) << "LONG has no room beside it";
    EXPECT_EQ(At(16, 8, 59), "T" + std::string(58, ' '));
    EXPECT_EQ(Attr(16, 8), kGet);
    // The cursor cell is only OK's one byte wide, though its heading is wider.
    EXPECT_EQ(Attr(17, 8), kSay) << "the cursor cell is the field's width";
  }, "{Right}");
  Then([&] {
    EXPECT_EQ(At(16, 7, 59), "LONG" + std::string(55, '-')) << "capped at the inner width less one";
    // The cell shows 58 of the 200 bytes (16..73), and column 74 stays blank.
    EXPECT_EQ(At(16, 8, 59), text.substr(0, 58) + " ");
    EXPECT_EQ(Attr(73, 8), kGet);
    EXPECT_EQ(Attr(74, 8), kSay);
  }, "XY{Enter}");
  // XY overwrote the first two bytes of the cell; the rest of the text stays as it was.
  Then([&] { EXPECT_EQ(At(16, 8, 4), "XYcd"); });
  BROWSE(R"(FIELDS [OK "Approved by", LONG])");
  // Only the part in the cell was edited; the rest of the field is kept.
  EXPECT_EQ(RecordText(FileBytes("T.DBF"), 1), " TXY" + text.substr(2));
  // clang-format on
}

// Every field is a column, up to the 255 a file can have.
TEST_F(LayoutTest, EveryFieldUpTo255) {
  // clang-format off
  for (int count : {128, 255}) {
    SCOPED_TRACE(count);
    std::vector<FieldSpec> fields;
    std::string record = " ";
    for (int i = 1; i <= count; ++i) {
      fields.push_back({"F" + std::to_string(i), 'C', 3});
      // For i up to 255, this gives at most three digits. The resize pads each field to 3 bytes
      // after the flag, e.g. i = 7 gives a size of 22.
      record += std::to_string(i % 1000).substr(0, 3);
      record.resize(1 + 3 * static_cast<size_t>(i), ' ');
    }
    Open("MANY.DBF", fields, {record, record});
    AppWindow();
    // The screen is filled with a pattern before the snapshot, so any cell written outside the
    // window's frame (15,5 to 75,19) shows as changed.
    FillPattern();
    const Screen before = Cells();
    std::string keys;
    // Two more Rights than there are columns, so the cursor is sure to reach the last column.
    for (int i = 0; i < count + 2; ++i) keys += "{Right}";
    const std::string last = std::to_string(count);
    Then(nullptr, keys);
    Then([&] {
      EXPECT_NE(Row(7).find("F" + last), std::string::npos);
      EXPECT_EQ(At(CursorCol(), 8, 3), last);
      EXPECT_EQ(ChangedOutside(before, 15, 5, 75, 19), 0);
    }, "{End}{PgDn}{Home}" + keys.substr(0, 7 * 40));
    Then([&] { EXPECT_EQ(ChangedOutside(before, 15, 5, 75, 19), 0); });
    BROWSE("LOCK 2 COMMAND");
    EXPECT_EQ(ChangedOutside(before, 15, 5, 75, 19), 0);
    // Closes MANY.DBF so that the next count opens it again with its own field list.
    db::CLOSEALL();
  }
  // clang-format on
}

TEST_F(LayoutTest, ATinyWindowKeepsEverythingInside) {
  Open("TYPES.DBF", {{"NAME", 'C', 8}, {"BORN", 'D', 8}, {"OK", 'L', 1}, {"QTY", 'N', 5}, {"PRICE", 'N', 8, 2}},
       {" Alice   20240105T   42    3.50", " Bob             F-1234  -12.25", " Carol   20231231T    7    0.01"});
  SetBrowseWindow(30, 5, 34, 14, 1, "");  // inner 31..33 x 6..13: four data rows
  // The window is kept as asked and is not widened to fit the table.
  ASSERT_EQ(CurrentBrowseWindow().x2, 34);
  FillPattern();
  const Screen before = Cells();
  auto inside = [&] { EXPECT_EQ(ChangedOutside(before, 30, 5, 34, 14), 0); };
  Then(inside, "{Right}{Right}{Right}{Right}{Right}{Right}{Left}{Left}{Left}{Left}{Left}{Left}");
  Then(inside, "{Down}{Down}{Down}{PgDn}{PgUp}{End}{Home}{F2}");
  Then(inside, "Z");  // the last place of the cell: the edit ends
  Then(inside, "{F3}");
  Then(inside, "Y");
  Then(inside, "{Esc}{F5}");
  Then(inside, "2{Enter}{Ctrl-U}{Ctrl-U}{F6}");
  Then(inside, "x{F4}");
  Then(inside, "N{Right}{Right}{Right}{F2}");
  Then(inside, "x{F7}");
  Then(nullptr, "{Esc}");
  Then(inside, "");
  BROWSE("COMMAND");
  EXPECT_EQ(ChangedOutside(before, 30, 5, 34, 14), 0);
  const Bytes file = FileBytes("TYPES.DBF");
  // Three records were written and one was appended; the two Ctrl-U presses leave record 2
  // unmarked, so the file still holds four.
  EXPECT_EQ(HeaderCount(file), 4u) << "the record appended";
  EXPECT_EQ(RecordText(file, 1).substr(0, 9), " AZice   ") << "F2 put the cursor behind the text";
}

}  // namespace
}  // namespace korvelt::browse::testing
