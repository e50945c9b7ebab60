// The browse with an open index, through a stand-in of the index engine:
// the order of the rows, the status line's index fields, F6, the rebuild of
// every open order after F4, and the follow rule after an edit.
#include <gtest/gtest.h>

#include "browse_fixture.h"
#include "fake_index.h"

namespace korvelt::browse::testing {
namespace {

// Each test gets a freshly installed fake index and leaves with the browse's engine seam emptied,
// so no other test reaches this fake's engine.
class IndexTest : public BrowseTest {
 protected:
  void SetUp() override {
    BrowseTest::SetUp();
    // Install resets the fake's singleton, so orders, saved files and the call log never carry
    // over from one test to the next.
    FakeIndex::Install();
  }
  void TearDown() override {
    // The hooks stay wired, but the seam's functions are cleared before the base tear-down.
    SetIndexEngine({});
    BrowseTest::TearDown();
  }
  void OpenNames(const std::vector<int>& deleted = {}) {
    BrowseTest::OpenNames(deleted);
    // Order 1 is built from the current records by name; OpenOrder then moves to its first key,
    // and GoTop puts the table on that key's record.
    FakeIndex::OpenOrder(1, ByName, "NAMES.IND");
    db::GoTop();
  }
  // The name column from row 3 down; a row below the last key shows blank, so "Eve,,,," is Eve and
  // four empty rows.
  static std::string Names(int rows = 5) { return Shown(1, 8, 3, 2 + rows); }
  // Every order's entries name the records that carry their keys.
  static void ExpectOrdersTrue() {
    FakeIndex& f = FakeIndex::Get();
    // The check moves the record with GO, so the record it started on is put back at the end.
    const int32_t here = db::RecNo();
    for (uint8_t o = 1; o <= 7; ++o) {
      const FakeIndex::Order& order = f.orders[o];
      if (order.name.empty()) continue;
      // One entry per record: a pack whose orders were not built again still holds entries for the
      // removed records and fails here.
      EXPECT_EQ(order.keys.size(), static_cast<size_t>(db::RecCount())) << order.name;
      for (const auto& [key, rec] : order.keys) {
        db::GO(rec);
        EXPECT_EQ(order.maker(), key) << order.name << " record " << rec;
      }
    }
    db::GO(here);
  }
};

TEST_F(IndexTest, RowsInIndexOrderAndTheStatusLinesIndexFields) {
  // clang-format off
  OpenNames();
  const std::string bar = "║";
  Then([&] {
    EXPECT_EQ(Names(), "Abe,Bert,Carl,Dora,Eve");
    EXPECT_EQ(At(1, 1, 80),
              std::string("^U=Delete  Enter/Esc=Quit  F2=Edit  F3=Append  F4=Pack  F5=GoTo  F6=Find  "
                          "F7=Command  ")
                  .substr(0, 80));
    // Abe heads the order yet is record 4 of 5, so "Rec:4/5" shows the physical number; "KL:  8"
    // is the key length.
    EXPECT_EQ(At(1, 24, 80), "BROWSE " + bar + "< :>" + bar + "NAMES.DBF   " + bar + "NAMES.IND   " + bar +
                                 "KL:  8" + bar + "Abe      " + bar + "Rec:4/5            " + bar + "    ");
  }, "{Down}{Down}");
  Then([&] { EXPECT_EQ(At(43, 24, 13), "  8" + bar + "Carl     "); EXPECT_EQ(db::RecNo(), 3); },
       "{End}");
  // End puts the last key, Eve, alone on the top row; Up then brings back one row above it.
  Then([&] { EXPECT_EQ(Names(), "Eve,,,,"); }, "{Up}");
  Then([&] { EXPECT_EQ(Names(), "Dora,Eve,,,"); });
  BROWSE("COMMAND");
  // clang-format on
}

TEST_F(IndexTest, FindAKeyFoundAndNotFound) {
  // clang-format off
  OpenNames();
  Then(nullptr, "{F6}");
  Then([] {
    EXPECT_EQ(At(1, 25, 14), "Find: Abe     ");
    EXPECT_EQ(Attr(7, 25), 0x70);
    EXPECT_EQ(Attr(14, 25), 0x70);
    // The highlighted field spans columns 7 to 14, eight places for an eight-character key.
    EXPECT_EQ(Attr(15, 25), 0x07) << "the field is the key's width";
  }, "Dor{Enter}");
  Then([] {
    EXPECT_EQ(Names(), "Dora,Eve,,,");
    // "Dor" matches Dora's key by its leading characters; Dora is physical record 1.
    EXPECT_EQ(db::RecNo(), 1);
    EXPECT_EQ(At(1, 25, 80), std::string(80, ' '));
  }, "{F6}");
  Then(nullptr, "{Ctrl-Y}Zed{Enter}");
  Then([] { EXPECT_EQ(At(1, 25, 33), "Zed NOT found. Press any key...  "); }, "x");
  Then([] {
    // FIND leaves the table past the end, so the browse must go back to Dora itself.
    EXPECT_EQ(db::RecNo(), 1) << "back on the record before the search";
    EXPECT_EQ(Names(), "Dora,Eve,,,");
    EXPECT_EQ(At(1, 25, 80), std::string(80, ' '));
  });
  BROWSE("");
  EXPECT_EQ(FakeIndex::Get().calls, (std::vector<std::string>{"FIND Dor", "FIND Zed"}));
  // clang-format on
}

TEST_F(IndexTest, PackBuildsEveryOpenOrderAgain) {
  // clang-format off
  OpenNames({2, 3});  // Bert and Carl marked
  FakeIndex::OpenOrder(2, ByCity, "CITY.IND");
  std::vector<std::string> shown;
  IndexEngine engine = CurrentIndexEngine();
  // The replacement Index_On is a lambda without captures, so it reaches the list and the wrapped
  // engine through statics.
  static std::vector<std::string>* seen;
  static IndexEngine real;
  seen = &shown;
  real = engine;
  engine.Index_On = [](base::KeyMaker maker, std::string_view name) {
    // Read while the build runs, this shows what the prompt row says during each build.
    std::string prompt = platform::TextAt(15, 17, 59);  // the application's prompt row
    while (!prompt.empty() && prompt.back() == ' ') prompt.pop_back();
    seen->push_back(prompt);
    real.Index_On(maker, name);
  };
  SetIndexEngine(engine);
  AppWindow();
  FillPattern();
  const Screen before = Cells();
  Then(nullptr, "{F4}");
  Then(nullptr, "Y");
  Then([&] {
    EXPECT_EQ(ChangedOutside(before, 15, 5, 75, 19), 0) << "the builds' disk spinner is gone";
    // Each Index_On closes every order and opens its own as order 1, so CITY is built first and
    // NAMES last, and CITY is then opened again as order 2.
    EXPECT_EQ(FakeIndex::Get().calls,
              (std::vector<std::string>{"Index_On CITY.IND", "Index_On NAMES.IND", "SetIndex CITY.IND 2"}));
    EXPECT_EQ(shown, (std::vector<std::string>{"Indexing CITY.IND...", "Indexing NAMES.IND..."}));
    EXPECT_EQ(FakeIndex::Get().orders[1].name, "NAMES.IND");
    EXPECT_EQ(FakeIndex::Get().orders[2].name, "CITY.IND");
    EXPECT_EQ(db::RecCount(), 3);
    ExpectOrdersTrue();
    EXPECT_EQ(Shown(16, 8, 8, 12), "Abe,Dora,Eve,,");
    EXPECT_EQ(At(16, 18, 59), std::string(59, ' '));
  });
  BROWSE("");
  // clang-format on
}

TEST_F(IndexTest, NoPackWhileAnOpenIndexCannotBeBuiltAgain) {
  // clang-format off
  OpenNames({2});
  // The hooks still report NAMES.IND open, but no engine can build it again, so the pack is
  // refused and the file stays as it was.
  SetIndexEngine({});
  const Bytes before = FileBytes("NAMES.DBF");
  Then(nullptr, "{F4}");
  Then([] { EXPECT_EQ(At(1, 25, 30), "Packing not permitted. Press a"); }, "x");
  Then(nullptr, "{F6}");
  Then([] { EXPECT_EQ(At(1, 25, 30), "No Open Index. Finding records"); }, "x");
  Then([] { EXPECT_EQ(At(66, 1, 10), "F7=Command") << "no F6 in the legend"; });
  BROWSE("COMMAND");
  EXPECT_EQ(FileBytes("NAMES.DBF"), before);
  // clang-format on
}

TEST_F(IndexTest, AnEditedRecordThatMovesIsFollowed) {
  // clang-format off
  OpenNames();
  Then(nullptr, "{Down}{F2}");
  // Renaming Bert to Zed moves that record to the end of the order; the browse follows it there.
  Then(nullptr, "{Home}{Ctrl-Y}Zed{Enter}");
  Then([] {
    EXPECT_EQ(Names(), "Zed,,,,") << "the edited record at the top";
    EXPECT_EQ(db::RecNo(), 2);
    EXPECT_EQ(CursorRow(), 3);
  }, "{Home}");
  Then([] { EXPECT_EQ(Names(), "Abe,Carl,Dora,Eve,Zed"); });
  BROWSE("");
  ExpectOrdersTrue();
  // clang-format on
}

TEST_F(IndexTest, NofollowStaysWhereTheTableWas) {
  // clang-format off
  OpenNames();
  Then(nullptr, "{Down}{Down}{F2}");  // Carl
  Then(nullptr, "{Home}{Ctrl-Y}Aaron{Enter}");
  Then([] {
    // With NOFOLLOW, Aaron moves ahead of the page, and the page is drawn again from Abe, the old
    // top row.
    EXPECT_EQ(Names(), "Abe,Bert,Dora,Eve,") << "the page from the old top row";
    EXPECT_EQ(db::RecNo(), 4) << "on the record of the old top row";
    EXPECT_EQ(CursorRow(), 3);
  }, "{F2}");
  // The top row's own record moves: the page starts from the second row.
  Then(nullptr, "{Home}{Ctrl-Y}Zoe{Enter}");
  Then([] {
    EXPECT_EQ(Names(), "Bert,Dora,Eve,Zoe,");
    EXPECT_EQ(db::RecNo(), 2);
  });
  BROWSE("NOFOLLOW");
  ExpectOrdersTrue();
  // clang-format on
}

TEST_F(IndexTest, AnEditThatKeepsTheOrderStaysInPlace) {
  // clang-format off
  OpenNames();
  Then(nullptr, "{Down}{F2}");
  Then(nullptr, "{Home}{Ctrl-Y}Bob{Enter}");  // still between Abe and Carl
  Then([] {
    EXPECT_EQ(Names(), "Abe,Bob,Carl,Dora,Eve");
    EXPECT_EQ(CursorRow(), 4);
  }, "{Right}{F2}");
  // The second column is not part of the key, so the order and the cursor row stay as they were.
  Then(nullptr, "{Home}{Ctrl-Y}Graz{Enter}");  // not the key
  Then([] { EXPECT_EQ(Names(), "Abe,Bob,Carl,Dora,Eve"); EXPECT_EQ(CursorRow(), 4); });
  BROWSE("");
  // clang-format on
}

TEST_F(IndexTest, AppendShowsTheNewRecordAtTheTop) {
  // clang-format off
  OpenNames();
  Then(nullptr, "{End}{F3}");
  Then(nullptr, "Y");
  Then([] {
    EXPECT_EQ(db::RecNo(), 6);
    EXPECT_EQ(CursorRow(), 3);
    // The appended record's name is blank, so its key sorts ahead of Abe.
    EXPECT_EQ(Names(6), ",Abe,Bert,Carl,Dora,Eve") << "a blank key sorts first";
  }, "Ann{Enter}");
  Then([] { ExpectOrdersTrue(); });
  BROWSE("");
  // clang-format on
}

}  // namespace
}  // namespace korvelt::browse::testing
