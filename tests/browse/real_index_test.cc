// The browse over the index engine itself: real .IND files in the test's
// directory, built and opened by the engine with key makers over the
// caller's buffer. After each step the data file is read back byte by byte
// and every index file is walked twice: from its bytes (node 1 down, in key
// order) and through the engine.
#include <gtest/gtest.h>

#include <set>

#include "browse_fixture.h"
#include "index/ind_format.h"
#include "index/index.h"

namespace korvelt::browse::testing {
namespace {

struct Entry {
  std::string key;
  int32_t rec;
  bool operator==(const Entry&) const = default;
};

// An index as it stands in its file: the anchor and the live entries in
// key order. `sound` is false when a link leads outside the file or the walk
// meets a node twice.
struct IndexFile {
  index::Anchor anchor;
  std::vector<Entry> entries;
  bool sound = true;
};

IndexFile ReadIndexFile(const std::string& path) {
  const Bytes b = db::testing::ReadBytes(path);
  IndexFile f;
  if (b.size() < static_cast<size_t>(index::kAnchorSize)) {
    f.sound = false;
    return f;
  }
  f.anchor = index::DecodeAnchor(b.data());
  const size_t size = f.anchor.KeyLen + static_cast<size_t>(index::kNodeHeader);
  const int32_t nodes = static_cast<int32_t>(b.size() / size) - 1;
  auto node = [&](int32_t n) {
    index::Node out;
    index::DecodeNode(b.data() + static_cast<size_t>(n) * size, f.anchor.KeyLen, &out);
    return out;
  };
  std::vector<int32_t> stack;
  std::set<int32_t> seen;
  for (int32_t n = 1; n != 0 || !stack.empty();) {
    if (n != 0) {
      if (n < 1 || n > nodes || !seen.insert(n).second) {
        f.sound = false;
        return f;
      }
      stack.push_back(n);
      n = node(n).Left;
    } else {
      const index::Node at = node(stack.back());
      stack.pop_back();
      if (at.live()) f.entries.push_back({std::string(at.key()), at.RecNum});
      n = at.Right;
    }
  }
  return f;
}

// The records of an open order in key order, stepped through by the
// engine. The database's position is given back.
std::vector<int32_t> EngineWalk(uint8_t order) {
  const int32_t here = db::RecNo();
  index::IndexUnit().CurrentOrder = order;
  std::vector<int32_t> recs;
  int32_t r = index::FindFirstRec();
  for (int guard = 0; r > 0 && guard <= db::RecCount(); ++guard) {
    if (!recs.empty() && recs.back() == r) break;  // the last key gives itself again
    recs.push_back(r);
    r = index::FindNextRec();
  }
  index::IndexUnit().CurrentOrder = 1;
  if (db::RecCount() > 0) db::GO(here);
  return recs;
}

// A key of the test files: bytes of the record text (flag byte first).
struct KeyOf {
  const char* file;
  base::KeyMaker maker;
  size_t offset, length;
};
const KeyOf kByName{"NAMES.IND", ByName, 1, 8};
const KeyOf kByCity{"CITY.IND", ByCity, 9, 8};

class RealIndexTest : public BrowseTest {
 protected:
  void SetUp() override {
    BrowseTest::SetUp();
    index::StartIndex();
    StartBrowse();  // the index engine's FIND, Found, Index_On and SetIndex
  }
  void TearDown() override {
    BrowseTest::TearDown();
    index::StartIndex();
    base::Shared().IndexPresent = false;
  }

  // NAMES.DBF with NAMES.IND (by name) built and open as order 1.
  void OpenIndexed(const std::vector<int>& deleted = {}) {
    db::CLOSEALL();
    OpenNames(deleted);
    index::Index_On(ByName, "NAMES");
    ASSERT_EQ(base::Shared().ErrorCode, 0) << base::Shared().ErrorText;
    ASSERT_EQ(index::IndexFileName(one_), "NAMES.IND");
  }

  // What the data rows show in the first column.
  static std::string Names(int rows = 5) { return Shown(1, 8, 3, 2 + rows); }

  // The index file names each record of the data file once, under the key
  // its record text gives, in key order; its anchor agrees; and, while it is
  // open as `order`, the engine steps through the same records.
  void ExpectIndexTrue(const KeyOf& k, uint8_t order = 0) {
    SCOPED_TRACE(k.file);
    const Bytes data = FileBytes("NAMES.DBF");
    const int32_t count = static_cast<int32_t>(HeaderCount(data));
    const IndexFile f = ReadIndexFile(k.file);
    ASSERT_TRUE(f.sound);
    EXPECT_EQ(f.anchor.IndexedRecs, count);
    ASSERT_EQ(static_cast<int32_t>(f.entries.size()), count);
    std::set<int32_t> recs;
    for (size_t i = 0; i < f.entries.size(); ++i) {
      const Entry& e = f.entries[i];
      ASSERT_TRUE(e.rec >= 1 && e.rec <= count) << e.rec;
      EXPECT_TRUE(recs.insert(e.rec).second) << "record " << e.rec << " twice";
      EXPECT_EQ(e.key, RecordText(data, e.rec).substr(k.offset, k.length)) << "record " << e.rec;
      if (i > 0) {
        EXPECT_LE(f.entries[i - 1].key, e.key);
      }
    }
    EXPECT_EQ(f.anchor.FirstRec, f.entries.empty() ? 0 : f.entries.front().rec);
    EXPECT_EQ(f.anchor.LastRec, f.entries.empty() ? 0 : f.entries.back().rec);
    if (order != 0) {
      std::vector<int32_t> walked;
      for (const Entry& e : f.entries) walked.push_back(e.rec);
      EXPECT_EQ(EngineWalk(order), walked);
    }
  }

  // The record numbers in the index file's key order.
  static std::string RecordsIn(const char* file) {
    std::string out;
    for (const Entry& e : ReadIndexFile(file).entries) out += (out.empty() ? "" : ",") + std::to_string(e.rec);
    return out;
  }

  uint8_t one_ = 1;
};

TEST_F(RealIndexTest, RowsInKeyOrderWithDeletedRecordsShownOrHidden) {
  // clang-format off
  struct Case {
    bool hide;
    const char* rows;       // first column of the five data rows
    const char* marked;     // rows in the deleted-cell colour
    int32_t first, last;    // records of the first and last row
    const char* up_from_end;
  } cases[] = {
      {false, "Abe,Bert,Carl,Dora,Eve", "XX...", 4, 5, "Dora,Eve,,,"},
      {true, "Carl,Dora,Eve,,", ".....", 3, 5, "Dora,Eve,,,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hide ? "hidden" : "shown");
    base::Shared().HideDeleted = c.hide;
    OpenIndexed({2, 4});  // Bert and Abe marked
    EXPECT_EQ(db::RecNo(), c.first) << "Index_On ends on the first visible record";
    Then([&c] {
      EXPECT_EQ(Names(), c.rows);
      std::string marked;
      // The second column: the first holds the cursor cell.
      for (int row = 3; row <= 7; ++row) marked += Attr(10, row) == Colours().deleted_cell ? 'X' : '.';
      EXPECT_EQ(marked, c.marked);
    }, "{End}");
    Then([&c] {
      EXPECT_EQ(db::RecNo(), c.last);
      EXPECT_EQ(Names(), "Eve,,,,");
    }, "{Up}");
    Then([&c] { EXPECT_EQ(Names(), c.up_from_end); }, "{Home}{Up}");
    Then([&c] {
      EXPECT_EQ(db::RecNo(), c.first) << "Up on the first row stays";
      EXPECT_EQ(Names(), c.rows);
    });
    BROWSE("");
    ExpectIndexTrue(kByName, 1);
  }
  // clang-format on
}

// R1..R20 sort as R1, R10, R11, ..., R19, R2, R20, R3, ..., R9; R2, R7 and
// R10 are marked and hidden. A page of 9 in the application's window.
TEST_F(RealIndexTest, PagesInKeyOrderPastHiddenRecords) {
  // clang-format off
  std::vector<std::string> records = Numbered(20);
  for (int n : {2, 7, 10}) records[static_cast<size_t>(n - 1)][0] = '*';
  Open("R.DBF", {{"N", 'C', 4}}, records);
  base::Shared().HideDeleted = true;
  index::Index_On(ByName, "R");  // the first field
  AppWindow();
  const char* page1 = "R1,R11,R12,R13,R14,R15,R16,R17,R18";
  const char* page2 = "R18,R19,R20,R3,R4,R5,R6,R8,R9";
  struct Step {
    const char* keys;
    const char* rows;
    int cursor_row;
  } steps[] = {
      {"{PgDn}", page2, 8},
      {"{PgDn}", "R9,,,,,,,,", 8},
      {"{PgDn}", "R9,,,,,,,,", 8},  // the end right after: nothing moves
      {"{Up}", "R8,R9,,,,,,,", 8},
      {"{Down}{Down}", "R8,R9,,,,,,,", 9},
      {"{PgUp}", page2, 8},
      {"{PgUp}", page1, 8},
      {"{Up}{Up}", page1, 8},  // the first stays
      {"{End}", "R9,,,,,,,,", 8},
      {"{Home}", page1, 8},
  };
  Then([&] { EXPECT_EQ(Shown(16, 4, 8, 16), page1); }, steps[0].keys);
  for (const Step& s : steps) {
    const std::string next = &s + 1 < std::end(steps) ? (&s + 1)->keys : "";
    Then([&s] {
      EXPECT_EQ(Shown(16, 4, 8, 16), s.rows) << s.keys;
      EXPECT_EQ(CursorRow(), s.cursor_row) << s.keys;
      EXPECT_EQ(At(16 + 46, 17, 4), At(16, s.cursor_row, 4)) << "the key of the cursor's record";
    }, next);
  }
  BROWSE("");
  // clang-format on
}

TEST_F(RealIndexTest, TheLegendAndTheStatusLinesIndexFields) {
  // clang-format off
  OpenIndexed();
  const std::string bar = "║";
  Then([&] {
    EXPECT_EQ(At(1, 1, 80), "^U=Delete  Enter/Esc=Quit  F2=Edit  F3=Append  F4=Pack  F5=GoTo  F6=Find  "
                            "F7=Com");
    EXPECT_EQ(At(1, 24, 80), "BROWSE " + bar + "< :>" + bar + "NAMES.DBF   " + bar + "NAMES.IND   " + bar +
                                 "KL:  8" + bar + "Abe      " + bar + "Rec:4/5            " + bar + "    ");
  }, "{Down}{Down}");
  Then([&] { EXPECT_EQ(At(43, 24, 13), "  8" + bar + "Carl     "); });
  BROWSE("COMMAND");
  // The order's own file name, whatever the caller called it.
  db::CLOSEALL();
  OpenNames();
  index::Index_On(ByCity, "by-city.ix");
  db::GoTop();
  Then([&] {
    EXPECT_EQ(At(27, 24, 30), "by-city.ix  " + bar + "KL:  8" + bar + "Bonn     " + bar);
    EXPECT_EQ(Shown(10, 8, 3, 7), "Bonn,Kiel,Nice,Oslo,Rome");
  });
  BROWSE("");
  // clang-format on
}

TEST_F(RealIndexTest, FindGivesThePlaceOfTheKeyOrStaysWhereItWas) {
  // clang-format off
  struct Case {
    bool hide;
    const char* typed;
    const char* message;  // "" when found
    int32_t record;       // where the browse stands afterwards
    const char* rows;
    int row_after_down;   // the order goes on from there
  } cases[] = {
      {false, "Dor", "", 1, "Dora,Eve,,,", 4},
      {false, "Bert", "", 2, "Bert,Carl,Dora,Eve,", 4},
      {false, "", "", 4, "Abe,Bert,Carl,Dora,Eve", 4},  // a blank key: the first
      {false, "Zed", "Zed NOT found. Press any key...", 3, "Abe,Bert,Carl,Dora,Eve", 6},
      {true, "Bert", "Bert NOT found. Press any key...", 3, "Abe,Carl,Dora,Eve,", 5},  // hidden
      {true, "Eve", "", 5, "Eve,,,,", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    base::Shared().HideDeleted = c.hide;
    OpenIndexed({2});  // Bert marked
    const Bytes data = FileBytes("NAMES.DBF");
    const Bytes names = FileBytes("NAMES.IND");
    Then(nullptr, c.hide ? "{Down}{F6}" : "{Down}{Down}{F6}");  // on Carl
    Then([] {
      EXPECT_EQ(At(1, 25, 15), "Find: Carl     ");
      EXPECT_EQ(Attr(7, 25), 0x70);
      EXPECT_EQ(Attr(14, 25), 0x70);
      EXPECT_EQ(Attr(15, 25), 0x07) << "the field is the key's width";
    }, "{Ctrl-Y}" + std::string(c.typed) + "{Enter}");
    if (*c.message) Then([&c] { EXPECT_EQ(At(1, 25, 80), (c.message + std::string(80, ' ')).substr(0, 80)); }, "x");
    Then([&c] {
      EXPECT_EQ(db::RecNo(), c.record);
      EXPECT_FALSE(db::Eof());
      EXPECT_EQ(Names(), c.rows);
      EXPECT_EQ(At(1, 25, 80), std::string(80, ' '));
    }, "{Down}");
    Then([&c] { EXPECT_EQ(CursorRow(), c.row_after_down); });
    BROWSE("");
    EXPECT_EQ(FileBytes("NAMES.DBF"), data) << "a search writes nothing";
    EXPECT_EQ(FileBytes("NAMES.IND"), names);
  }
  // clang-format on
}

TEST_F(RealIndexTest, AnEditThatMovesTheRecordIsFollowedOrNot) {
  // clang-format off
  struct Case {
    const char* command;
    const char* keys;  // from the first row (Abe)
    const char* rows;
    int32_t record;
    int cursor_row;
    const char* order;  // NAMES.IND afterwards
  } cases[] = {
      {"", "{Down}{F2}{Home}{Ctrl-Y}Zed{Enter}", "Zed,,,,", 2, 3, "4,3,1,5,2"},
      {"NOFOLLOW", "{Down}{Down}{F2}{Home}{Ctrl-Y}Aaron{Enter}", "Abe,Bert,Dora,Eve,", 4, 3, "3,4,2,1,5"},
      // The top row's own record moves: the page from the second row.
      {"NOFOLLOW", "{F2}{Home}{Ctrl-Y}Zoe{Enter}", "Bert,Carl,Dora,Eve,Zoe", 2, 3, "2,3,1,5,4"},
      {"", "{Down}{F2}{Home}{Ctrl-Y}Bob{Enter}", "Abe,Bob,Carl,Dora,Eve", 2, 4, "4,2,3,1,5"},  // in place
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.keys);
    OpenIndexed();
    Then(nullptr, c.keys);
    Then([&] {
      EXPECT_EQ(Names(), c.rows);
      EXPECT_EQ(db::RecNo(), c.record);
      EXPECT_EQ(CursorRow(), c.cursor_row);
      EXPECT_EQ(RecordsIn("NAMES.IND"), c.order) << "on disk at the next key";
      ExpectIndexTrue(kByName, 1);
    });
    BROWSE(c.command);
  }
  ExpectIndexTrue(kByName, 1);
  // clang-format on
}

TEST_F(RealIndexTest, AppendPutsTheNewRecordAtTheTopAndIntoEveryOrder) {
  // clang-format off
  OpenNames();
  // CITY.IND first: each Index_On closes the other orders.
  index::Index_On(ByCity, "CITY");
  index::Index_On(ByName, "NAMES");
  index::SetIndex(ByCity, "CITY", 2);
  ASSERT_EQ(base::Shared().ErrorCode, 0) << base::Shared().ErrorText;
  Then(nullptr, "{End}{F3}");
  Then(nullptr, "Y");
  Then([&] {
    EXPECT_EQ(db::RecNo(), 6);
    EXPECT_EQ(CursorRow(), 3);
    EXPECT_EQ(Names(6), ",Abe,Bert,Carl,Dora,Eve") << "a blank key sorts first";
    EXPECT_EQ(HeaderCount(FileBytes("NAMES.DBF")), 6u);
    EXPECT_EQ(RecordsIn("NAMES.IND"), "6,4,2,3,1,5");
    EXPECT_EQ(RecordsIn("CITY.IND"), "6,3,4,5,1,2");
  }, "Ann{Enter}Graz{Enter}");
  Then([&] {
    EXPECT_EQ(RecordText(FileBytes("NAMES.DBF"), 6), " Ann     Graz    ");
    EXPECT_EQ(Names(6), "Ann,Bert,Carl,Dora,Eve,") << "followed to its place";
    ExpectIndexTrue(kByName, 1);
    ExpectIndexTrue(kByCity, 2);
  });
  BROWSE("");
  // clang-format on
}

// Orders 1, 2 and 4 open; the pack removes Bert (2) and Carl (3).
TEST_F(RealIndexTest, PackBuildsEveryOpenOrderAgainAndReopensThemAsTheyWere) {
  // clang-format off
  OpenNames({2, 3});
  index::Index_On(ByCity, "CITY");
  index::Index_On(ByName, "SECOND");
  index::Index_On(ByName, "NAMES");
  index::SetIndex(ByCity, "CITY", 2);
  index::SetIndex(ByName, "SECOND", 4);
  ASSERT_EQ(base::Shared().ErrorCode, 0) << base::Shared().ErrorText;
  // What the prompt row shows as each build starts.
  static std::vector<std::string> shown;
  static IndexEngine engine;
  shown.clear();
  engine = CurrentIndexEngine();
  IndexEngine spy = engine;
  spy.Index_On = [](base::KeyMaker maker, std::string_view name) {
    std::string prompt = platform::TextAt(15, 17, 59);  // the application's prompt row
    while (!prompt.empty() && prompt.back() == ' ') prompt.pop_back();
    shown.push_back(prompt);
    engine.Index_On(maker, name);
  };
  SetIndexEngine(spy);
  AppWindow();
  Then(nullptr, "{Down}{F4}");
  Then(nullptr, "Y");
  Then([&] {
    EXPECT_EQ(shown, (std::vector<std::string>{"Indexing CITY.IND...", "Indexing SECOND.IND...",
                                                "Indexing NAMES.IND..."}));
    const char* names[] = {"", "NAMES.IND", "CITY.IND", "", "SECOND.IND", "", "", ""};
    for (uint8_t o = 1; o <= 7; ++o) {
      uint8_t order = o;
      EXPECT_EQ(index::IndexFileName(order), names[o]) << "order " << int{o};
    }
    const Bytes data = FileBytes("NAMES.DBF");
    EXPECT_EQ(HeaderCount(data), 3u);
    EXPECT_EQ(RecordText(data, 1) + RecordText(data, 2) + RecordText(data, 3),
              " Dora    Oslo     Abe     Kiel     Eve     Nice    ");
    ExpectIndexTrue(kByName, 1);
    ExpectIndexTrue(kByCity, 2);
    ExpectIndexTrue({"SECOND.IND", ByName, 1, 8}, 4);
    EXPECT_EQ(Shown(16, 8, 8, 12), "Abe,Dora,Eve,,");
    EXPECT_EQ(db::RecNo(), 2) << "the first record in key order";
    EXPECT_EQ(At(16, 18, 59), std::string(59, ' '));
  }, "{Down}{F3}");
  // The orders go on being kept: an append reaches all three files.
  Then(nullptr, "Y");
  Then(nullptr, "Bob{Enter}Bonn{Enter}");
  Then([&] {
    EXPECT_EQ(Shown(16, 8, 8, 12), "Bob,Dora,Eve,,");
    ExpectIndexTrue(kByName, 1);
    ExpectIndexTrue(kByCity, 2);
    ExpectIndexTrue({"SECOND.IND", ByName, 1, 8}, 4);
  });
  BROWSE("");
  // clang-format on
}

TEST_F(RealIndexTest, APackThatRemovesEveryRecordEndsTheBrowse) {
  // clang-format off
  for (const bool hide : {false, true}) {
    SCOPED_TRACE(hide ? "hidden" : "shown");
    base::Shared().HideDeleted = false;
    OpenIndexed();
    Then(nullptr, "{Ctrl-U}{Down}{Ctrl-U}{Down}{Ctrl-U}{Down}{Ctrl-U}{Down}{Ctrl-U}");
    Then([hide] {
      EXPECT_EQ(db::RecNo(), 5);
      base::Shared().HideDeleted = hide;
    }, "{F4}");
    Then(nullptr, "Y");
    Then([] { ADD_FAILURE() << "the browse goes on after the pack"; });
    BROWSE("");
    Turns().clear();
    EXPECT_EQ(db::RecCount(), 0);
    EXPECT_EQ(HeaderCount(FileBytes("NAMES.DBF")), 0u);
    EXPECT_EQ(index::IndexFileName(one_), "NAMES.IND") << "the empty index is open";
    const IndexFile f = ReadIndexFile("NAMES.IND");
    EXPECT_TRUE(f.sound);
    EXPECT_EQ(f.anchor.IndexedRecs, 0);
    EXPECT_EQ(f.anchor.KeyLen, 8);
    EXPECT_TRUE(f.entries.empty());
    EXPECT_EQ(FileBytes("NAMES.IND").size(), 2u * 29) << "the anchor and the empty root";
  }
  // clang-format on
}

}  // namespace
}  // namespace korvelt::browse::testing
