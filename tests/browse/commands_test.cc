// The in-table commands on files checked byte by byte: cell edits of every
// field type, append, pack, mark and unmark, go to, change of command. Each
// change is on disk, header included, at the next key wait.
#include <gtest/gtest.h>

#include "browse_fixture.h"

namespace korvelt::browse::testing {
namespace {

class CommandsTest : public BrowseTest {
 protected:
  // NAME C8, BORN D8, OK L1, QTY N5, PRICE N8.2 at offsets 1, 9, 17, 18, 23.
  void OpenTypes() {
    Open("TYPES.DBF", {{"NAME", 'C', 8}, {"BORN", 'D', 8}, {"OK", 'L', 1}, {"QTY", 'N', 5}, {"PRICE", 'N', 8, 2}},
         {" Alice   20240105T   42    3.50", " Bob             F-1234  -12.25", " Carol   20231231T    7    0.01"});
  }
  std::string Record(int n, const std::string& name = "TYPES.DBF") const { return RecordText(FileBytes(name), n); }
  // The file as another program sees it at this moment: its header count
  // matches its length, and it ends with the end byte.
  void ExpectCommitted(const std::string& name, uint32_t count) const {
    const Bytes f = FileBytes(name);
    const uint16_t header = static_cast<uint16_t>(f[8] | f[9] << 8);
    const uint16_t len = static_cast<uint16_t>(f[10] | f[11] << 8);
    EXPECT_EQ(HeaderCount(f), count);
    EXPECT_EQ(f.size(), header + count * len + 1u);
    EXPECT_EQ(f.back(), 0x1A);
  }
};

TEST_F(CommandsTest, EditsOfEveryFieldTypeReachTheFile) {
  // clang-format off
  OpenTypes();
  // C by typing: the key reaches the editor, which starts at the first place.
  Then(nullptr, "Bo");
  Then([&] { EXPECT_EQ(At(1, 3, 8), "Boice   "); }, "{Enter}");
  Then([&] {
    EXPECT_EQ(Record(1).substr(0, 9), " Boice   ") << "on disk at the next key";
    EXPECT_EQ(CursorCol(), 1) << "Enter stays in the cell";
  }, "{F2}");
  // F2: the cursor behind the text ("@E").
  Then(nullptr, "!{Enter}{Right}{F2}");
  // D: the date layout of the buffer, stored as YYYYMMDD.
  Then(nullptr, "02/29/24{Right}{F2}");
  // L: the country's letters.
  Then(nullptr, "N{Right}");
  // N without decimals: what stands left of the cursor counts.
  Then(nullptr, "77{Enter}{Right}");
  // N with decimals: the decimal character jumps to the decimals.
  Then(nullptr, "12.5{Enter}");
  Then([&] {
    EXPECT_EQ(Record(1), " Boice!  20240229F   77   12.50");
    EXPECT_EQ(At(1, 3, 35), "Boice!   02/29/24 F     77    12.50");
    ExpectCommitted("TYPES.DBF", 3);
  });
  BROWSE("");
  EXPECT_EQ(Record(2), " Bob             F-1234  -12.25");
  // clang-format on
}

// Esc leaves the cell as it was; a value its check refuses never reaches
// the file, however the cell is left.
TEST_F(CommandsTest, EscAndRefusedValuesLeaveTheFileAsItWas) {
  OpenTypes();
  platform::SetFakeClock({2025, 6, 1}, 0);
  const Bytes before = FileBytes("TYPES.DBF");
  auto unchanged = [&] {
    EXPECT_EQ(FileBytes("TYPES.DBF"), before) << "not even the header's date";
    EXPECT_EQ(At(1, 3, 8), "Alice   ");
  };
  Then(nullptr, "Zed{Esc}");
  Then(unchanged, "{Right}13451999{Enter}{Esc}");  // month 13, day 45
  Then(unchanged, "02302001{Esc}");                // February 30th
  Then(unchanged, "{Down}1{Esc}");                 // one digit in a blank date
  Then(unchanged, "{Up}1231{Ctrl-Q}");
  Then(unchanged);
  BROWSE("");
}

TEST_F(CommandsTest, AnEditLeftWithAnArrowMovesLikeTheArrow) {
  // clang-format off
  Open("T.DBF", {{"N", 'C', 4}, {"M", 'C', 4}}, Numbered(30));
  AppWindow();
  // On the top row, Up out of the field scrolls like the Up key.
  Then(nullptr, "{PgDn}{F2}");
  Then(nullptr, "X{Up}");
  Then([&] {
    EXPECT_EQ(Shown(16, 4, 8, 10), "R8,R9X,R10");
    EXPECT_EQ(CursorRow(), 8);
    EXPECT_EQ(db::RecNo(), 8);
  }, "{F2}");
  Then(nullptr, "{Down}");  // Down out of the field
  Then([&] { EXPECT_EQ(CursorRow(), 9); }, "{F2}");
  Then(nullptr, "{Right}");  // out of the last place: Right
  Then([&] { EXPECT_EQ(CursorCol(), 21); EXPECT_EQ(CursorRow(), 9); }, "{F2}");
  Then(nullptr, "{Left}");  // out of the first place: Left
  Then([&] { EXPECT_EQ(CursorCol(), 16); EXPECT_EQ(CursorRow(), 9); });
  BROWSE("");
  EXPECT_EQ(RecordText(FileBytes("T.DBF"), 9), " R9X     ");
  // clang-format on
}

TEST_F(CommandsTest, AnEditThatChangesNothingWritesNothing) {
  // clang-format off
  OpenTypes();
  platform::SetFakeClock({2025, 6, 1}, 0);
  const Bytes before = FileBytes("TYPES.DBF");
  Then(nullptr, "{F2}");
  Then(nullptr, "{Enter}{Right}{F2}");
  Then(nullptr, "{Esc}{Right}{Right}x");  // "x" is no letter of a logical field
  Then(nullptr, "{Enter}");
  Then([&] { EXPECT_EQ(FileBytes("TYPES.DBF"), before) << "not even the header's date"; });
  BROWSE("");
  // clang-format on
}

// A record another program wrote: a blank number, "?", a blank date, a
// date of another century, numbers no 32-bit integer or 6-byte real holds,
// left-aligned ones. They show as stored, and an edit of another of its
// fields writes that field's bytes alone (and the header, the same day).
TEST_F(CommandsTest, AnEditChangesOnlyTheEditedFieldsBytes) {
  // clang-format off
  auto pad = [](std::string t, size_t n) {
    t.resize(n, ' ');
    return t;
  };
  Open("T.DBF",
       {{"NAME", 'C', 4}, {"QTY", 'N', 5}, {"OK", 'L', 1}, {"BORN", 'D', 8}, {"BIG", 'N', 18},
        {"LAT", 'N', 24, 15}},
       {" " + pad("Ann", 4) + pad("", 5) + "?" + pad("", 8) + "       99999999999" + "       1.442000000000000",
        " " + pad("Bea", 4) + pad("12", 5) + " " + "18991231" + pad("", 18) + pad("1.5", 24)});
  const Bytes before = FileBytes("T.DBF");
  const std::string sp(40, ' ');
  Then([&] {
    EXPECT_EQ(At(1, 3, 66), "Ann" + sp.substr(0, 8) + "?" + sp.substr(0, 11) + "       99999999999" + " " +
                                "       1.442000000000000");
    EXPECT_EQ(At(1, 4, 66), "Bea" + sp.substr(0, 2) + "   12" + sp.substr(0, 4) + "12/31/99" + sp.substr(0, 20) +
                                sp.substr(0, 21) + "1.5");
  }, "Zed{Enter}{Down}{F2}x");  // the last place typed: the cell is left
  Then([&] {
    Bytes want = before;
    const size_t header = want[8] | want[9] << 8, len = want[10] | want[11] << 8;
    const std::string zed = "Zed ", beax = "Beax";
    std::copy(zed.begin(), zed.end(), want.begin() + static_cast<long>(header + 1));
    std::copy(beax.begin(), beax.end(), want.begin() + static_cast<long>(header + len + 1));
    EXPECT_EQ(FileBytes("T.DBF"), want);
    EXPECT_EQ(At(1, 3, 23), "Zed" + sp.substr(0, 8) + "?" + sp.substr(0, 11)) << "shown as stored still";
  });
  BROWSE("");
  // clang-format on
}

// A number cell shows the field's own text and is edited as text: what is
// typed is checked and stored as text, never through a double or a 32-bit
// integer; what is no number or does not fit is refused and not stored.
TEST_F(CommandsTest, NumbersAreShownAndEditedAsTheirText) {
  // clang-format off
  // BIG N(18) at 1, LAT N(24,15) at 20, PRICE N(8,2) at 45.
  const std::string record = " " + std::string(7, ' ') + "99999999999" + "       1.442000000000000" + "    3.50";
  Open("T.DBF", {{"BIG", 'N', 18}, {"LAT", 'N', 24, 15}, {"PRICE", 'N', 8, 2}},
       std::vector<std::string>(8, record));
  const auto field = [&](int n, size_t at, size_t len) { return Record(n, "T.DBF").substr(at, len); };
  Then([&] {
    EXPECT_EQ(At(1, 3, 52), "       99999999999        1.442000000000000     3.50");
  },
       // 1: F2 goes behind the number; 2, 3, 4: typed anew; 5: refused.
       "{F2}9{Enter}{Down}{Right}2.718281828459045{Enter}{Down}{Right}12.5{Enter}"
       "{Down}{Left}1.5{Enter}{Down}{Left}1.5{Enter}");
  Then([&] {
    EXPECT_EQ(At(1, 25, 56), "The number does not fit the field: BIG is N(18). Press a");
    EXPECT_EQ(field(1, 1, 18), "      999999999999");
    EXPECT_EQ(field(2, 19, 24), "       2.718281828459045");
    EXPECT_EQ(field(3, 43, 8), "   12.50") << "the field's decimals, as dBASE writes them";
    EXPECT_EQ(field(4, 19, 24), "       1.500000000000000");
    EXPECT_EQ(field(5, 1, 18), "       99999999999") << "not stored";
    EXPECT_EQ(At(1, 7, 18), "       99999999999") << "and shown as it is";
  }, "x{Down}{Right}{Right}1-2{Enter}");
  Then([&] {
    EXPECT_EQ(At(1, 25, 50), "Not a number: PRICE is N(8,2). Press any key...   ");
    EXPECT_EQ(field(6, 43, 8), "    3.50");
  }, "x{Down}{F2}{Home}{Ctrl-Y}{Enter}{Down}x{Enter}");
  Then([&] {
    EXPECT_EQ(field(7, 43, 8), "        ") << "blanked, it stays blank";
    EXPECT_EQ(At(45, 9, 8), "        ");
    EXPECT_EQ(field(8, 43, 8), "    3.50") << "a letter typed over it is refused as typed";
  });
  BROWSE("");
  // clang-format on
}

TEST_F(CommandsTest, AppendAnsweredNoAndYes) {
  // clang-format off
  OpenTypes();
  const Bytes before = FileBytes("TYPES.DBF");
  Then(nullptr, "{F3}");
  Then([&] {
    EXPECT_EQ(At(1, 25, 27), "Proceed to append record? N");
    EXPECT_EQ(Attr(1, 25), 0x0E);
    EXPECT_EQ(Attr(27, 25), 0x70);
  }, "N");
  Then([&] {
    EXPECT_EQ(FileBytes("TYPES.DBF"), before);
    EXPECT_EQ(At(1, 25, 80), std::string(80, ' '));
  }, "{Down}{Right}{F3}");
  Then(nullptr, "Y");
  Then([&] {
    ExpectCommitted("TYPES.DBF", 4);
    EXPECT_EQ(Shown(1, 5, 3, 7), "Alice,Bob,Carol,,");
    EXPECT_EQ(CursorRow(), 6) << "the new record below the others";
    EXPECT_EQ(CursorCol(), 1) << "in its first column";
    EXPECT_EQ(db::RecNo(), 4);
  }, "Dan{Enter}");
  // After each Enter the cursor moves one column to the right.
  Then([&] { EXPECT_EQ(CursorCol(), 10); }, "{F2}");
  Then(nullptr, "07/04/24");  // typed to its end, the field is left
  Then([&] { EXPECT_EQ(CursorCol(), 19); }, "{Down}{F2}");
  Then(nullptr, "Y");
  Then([&] { EXPECT_EQ(CursorCol(), 19) << "Down ended the moves to the right"; });
  BROWSE("");
  EXPECT_EQ(Record(4), " Dan     20240704T    0    0.00");
  ExpectCommitted("TYPES.DBF", 4);
  // clang-format on
}

TEST_F(CommandsTest, AppendOnAPageShowsTheRecordsBeforeIt) {
  // clang-format off
  Open("T.DBF", {{"N", 'C', 4}}, Numbered(30));
  AppWindow();
  Then(nullptr, "{F3}");
  Then(nullptr, "Y");
  Then([&] {
    EXPECT_EQ(Shown(16, 4, 8, 16), "R23,R24,R25,R26,R27,R28,R29,R30,");
    EXPECT_EQ(CursorRow(), 16);
  });
  BROWSE("");
  // clang-format on
}

TEST_F(CommandsTest, PackRemovesTheMarkedRecords) {
  // clang-format off
  Open("T.DBF", {{"N", 'C', 4}}, {" R1", "*R2", " R3", "*R4", " R5"});
  Then(nullptr, "{Down}{Down}{F4}");
  Then([&] { EXPECT_EQ(At(1, 25, 57), "Confirm remove all records marked for deletion? (Pack) N "); },
       "N");
  Then([&] {
    ExpectCommitted("T.DBF", 5);
    EXPECT_EQ(db::RecNo(), 1) << "answered no: the first record at the top all the same";
  }, "{F4}");
  Then(nullptr, "Y");
  Then([&] {
    ExpectCommitted("T.DBF", 3);
    const Bytes f = FileBytes("T.DBF");
    EXPECT_EQ(RecordText(f, 1) + RecordText(f, 2) + RecordText(f, 3), " R1   R3   R5  ");
    EXPECT_EQ(Shown(1, 4, 3, 6), "R1,R3,R5,");
    EXPECT_EQ(CursorRow(), 3);
    EXPECT_EQ(At(1, 25, 80), std::string(80, ' ')) << "the prompt row given back";
  });
  BROWSE("");
  // clang-format on
}

TEST_F(CommandsTest, PackThatRemovesEveryRecordEndsTheBrowse) {
  Open("T.DBF", {{"N", 'C', 4}}, {"*R1", "*R2"});
  Then(nullptr, "{F4}");
  Then(nullptr, "Y");
  // No more key waits: the browse ended by itself.
  BROWSE("");
  EXPECT_EQ(SpareEscapes(), 0);
  ExpectCommitted("T.DBF", 0);
  EXPECT_EQ(db::RecCount(), 0);
}

TEST_F(CommandsTest, CtrlUTwice) {
  // clang-format off
  Open("T.DBF", {{"N", 'C', 4}}, Numbered(3));
  Then(nullptr, "{Down}{Ctrl-U}");
  Then([&] {
    EXPECT_EQ(RecordText(FileBytes("T.DBF"), 2), "*R2  ");
    EXPECT_EQ(At(77, 24, 3), "Del");
    EXPECT_EQ(Attr(1, 4), 0x4E);
    EXPECT_EQ(Attr(4, 4), 0x4E);
  }, "{Ctrl-U}");
  Then([&] {
    EXPECT_EQ(RecordText(FileBytes("T.DBF"), 2), " R2  ");
    EXPECT_EQ(At(77, 24, 3), "   ");
    EXPECT_EQ(Attr(1, 4), 0x70);
  });
  BROWSE("");
  // clang-format on
}

// A file opened read-only: the legend offers no change, the status line
// says so, and each change is refused with its reason; moving, F5 and F7
// work, and the file stays byte for byte as it was.
TEST_F(CommandsTest, AFileOpenReadOnlyRefusesEveryChange) {
  // clang-format off
  OpenTypes();
  db::CLOSEALL();
  const Bytes before = FileBytes("TYPES.DBF");
  ASSERT_TRUE(UseAnyFile("TYPES.DBF", &buffer_, db::Access::kReadOnly));
  const std::string tail = " not permitted: the file is read-only. Press any key...";
  auto refused = [&](const std::string& action) {
    return [&, action] {
      EXPECT_EQ(At(1, 25, 80), action + tail + std::string(80 - action.size() - tail.size(), ' '));
      EXPECT_EQ(FileBytes("TYPES.DBF"), before);
    };
  };
  Then([&] {
    EXPECT_EQ(At(1, 1, 37), "Enter/Esc=Quit  F5=GoTo  F7=Command  ");
    EXPECT_EQ(At(1, 24, 26), "READ-ONLY   ║TYPES.DBF   ║");
  }, "{F2}");
  Then(refused("Editing Records"), "x");
  Then(nullptr, "Zed");  // typed over the cell: refused, the rest of what was typed dropped
  Then(refused("Editing Records"), "x");
  Then([&] { EXPECT_EQ(At(1, 3, 8), "Alice   "); }, "{F3}");
  Then(refused("Appending Records"), "x{Down}{F4}");
  Then(refused("Packing"), "x{Ctrl-U}");
  Then(refused("Deleting Records"), "x{F5}");
  Then(nullptr, "3{Enter}");
  Then([&] { EXPECT_EQ(db::RecNo(), 3); EXPECT_EQ(At(1, 25, 80), std::string(80, ' ')); }, "{F7}");
  Then(nullptr, "{Ctrl-Y}FIELDS [QTY]{Enter}");
  Then([&] {
    EXPECT_EQ(At(1, 2, 6), "QTY---");
    EXPECT_EQ(At(1, 24, 12), "READ-ONLY   ");
  });
  BROWSE("COMMAND");
  db::CLOSEALL();
  EXPECT_EQ(FileBytes("TYPES.DBF"), before);
  // A marked record is recalled no more than it is marked.
  db::testing::WriteBytes("M.DBF", db::testing::Dbase3({{"N", 'C', 4}}, {"*R1  "}));
  ASSERT_TRUE(UseAnyFile("M.DBF", &buffer_, db::Access::kReadOnly));
  Then(nullptr, "{Ctrl-U}");
  Then(refused("Recalling Records"), "x");
  Then([&] { EXPECT_EQ(RecordText(FileBytes("M.DBF"), 1), "*R1  "); });
  BROWSE("");
  // clang-format on
}

TEST_F(CommandsTest, GoToRefusesNumbersOutsideTheFile) {
  // clang-format off
  Open("T.DBF", {{"N", 'C', 4}}, Numbered(15));
  Then(nullptr, "{F5}");
  Then(nullptr, "16{Enter}");
  Then([&] {
    // The range check keeps the field open; its message is on row 2
    // (row 1 counted from 0 while the browse runs).
    EXPECT_EQ(At(19, 2, 33), "Range = 1 to 15  Press any key...");
  }, "x");
  Then([&] { EXPECT_EQ(At(1, 2, 5), "N----") << "the row given back"; }, "15{Enter}");
  Then([&] { EXPECT_EQ(Shown(1, 4, 3, 4), "R15,"); EXPECT_EQ(db::RecNo(), 15); }, "{Home}{Down}{F5}");
  // Esc leaves the field unchecked: outside the file, the cursor stays.
  Then(nullptr, "99{Esc}");
  Then([&] { EXPECT_EQ(db::RecNo(), 2); EXPECT_EQ(Shown(1, 4, 3, 3), "R2"); }, "{F5}");
  Then(nullptr, "{Esc}");
  Then([&] { EXPECT_EQ(db::RecNo(), 2) << "an unchanged field goes to the current record"; });
  BROWSE("");
  // clang-format on
}

TEST_F(CommandsTest, GoToReachesRecordsPastSixDigits) {
  // clang-format off
  // 1,000,000 records of one character (two bytes with the flag).
  Bytes f = db::testing::Dbase3({{"C", 'C', 1}}, {});
  f.pop_back();
  f.insert(f.end(), 2 * 1000000, ' ');
  f.push_back(0x1A);
  platform::PutU32(&f[4], 1000000);
  db::testing::WriteBytes("BIG.DBF", f);
  ASSERT_TRUE(UseAnyFile("BIG.DBF", &buffer_));
  Then(nullptr, "{F5}");
  // Seven places filled: the field ends by itself (an Enter would end the browse).
  Then([&] { EXPECT_EQ(At(1, 25, 20), "Go to record       1"); }, "1000000");
  Then([&] { EXPECT_EQ(db::RecNo(), 1000000); EXPECT_EQ(At(61, 24, 15), "1000000/1000000"); });
  BROWSE("");
  // clang-format on
}

TEST_F(CommandsTest, ChangeOfCommand) {
  // clang-format off
  OpenTypes();
  AppWindow();
  FillPattern();
  const Screen before = Cells();
  Then(nullptr, "{Down}{F7}");
  Then([&] {
    EXPECT_EQ(At(1, 9, 1), "╔");
    EXPECT_NE(Row(9).find("Browse Command"), std::string::npos);
    EXPECT_EQ(At(1, 10, 8), "COMMAND ");
  }, "{Ctrl-Y}fields [qty, name \"Who\"] nomenu{Enter}");
  Then([&] {
    EXPECT_EQ(ChangedOutside(before, 15, 5, 75, 19), 0) << "what the box covered is back";
    EXPECT_EQ(At(16, 6, 10), "QTY---Who-");
    EXPECT_EQ(Shown(16, 5, 7, 8), "   42,-1234");
    EXPECT_EQ(db::RecNo(), 1) << "from the record of the top row";
  }, "{F7}");
  Then([&] { EXPECT_EQ(At(16, 18, 23), "Altering BROWSE Command"); }, "x");
  Then(nullptr, "");
  BROWSE("COMMAND");
  // clang-format on
}

}  // namespace
}  // namespace korvelt::browse::testing

namespace korvelt::browse::testing {
namespace {

int reads = 0;

class CostTest : public BrowseTest {};

// No key costs a pass over the file: each reads a page's worth at most,
// at the end of a large file as at its start.
TEST_F(CostTest, EveryKeyReadsAFewBlocksWhereverItIs) {
  // clang-format off
  constexpr int kCount = 20000;
  std::vector<FieldSpec> fields;
  for (const db::FieldDef& f : db::testing::MessageFields()) fields.push_back({f.Name, f.Type, f.Len});
  Bytes file = db::testing::Dbase3(fields, {});
  file.pop_back();
  for (int i = 1; i <= kCount; ++i) {
    std::string r = " " + std::to_string(i);
    r.resize(481, ' ');
    file.insert(file.end(), r.begin(), r.end());
  }
  file.push_back(0x1A);
  platform::PutU32(&file[4], kCount);
  db::testing::WriteBytes("BIG.DBF", file);
  ASSERT_TRUE(UseAnyFile("BIG.DBF", &buffer_));
  AppWindow();
  platform::SetFileFaultHook([](platform::FileOp op) {
    if (op == platform::FileOp::kRead) ++reads;
    return 0;
  });
  // A whole pass reads 9.6 MB: some 70 blocks of 128 KB. Each key near the
  // start, then the same near the end.
  const std::vector<std::string> moves = {"{Down}", "{PgDn}", "{PgUp}", "{Up}", "{Up}",
                                          "{Right}", "{End}", "{Up}", "{PgUp}", "{Home}"};
  std::vector<std::string> steps = moves;
  steps.push_back("{F5}");
  steps.push_back("19990{Enter}");
  steps.insert(steps.end(), moves.begin(), moves.end());
  steps.push_back("{End}");
  steps.push_back("{PgDn}");
  steps.push_back("{Down}");
  Then([] { reads = 0; }, steps[0]);
  for (size_t i = 1; i <= steps.size(); ++i) {
    const std::string done = steps[i - 1] + " (step " + std::to_string(i) + ")";
    Then([done] {
      EXPECT_LE(reads, 6) << done;
      reads = 0;
    }, i < steps.size() ? steps[i] : "");
  }
  BROWSE(R"(FIELDS [MSG_NBR "Nbr"])");
  EXPECT_EQ(db::RecNo(), kCount);
  // clang-format on
}

}  // namespace
}  // namespace korvelt::browse::testing
