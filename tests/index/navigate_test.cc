// The database engine's moves in key order through order 1, with records
// hidden as deleted and by a filter.
#include "index_test_util.h"

namespace korvelt::index::testing {
namespace {

class NavigateTest : public IndexTest {
 protected:
  // Key order of the records: 4 2 6 1 5 3.
  void SetUp() override {
    IndexTest::SetUp();
    UseDb("N", {1}, {"D", "B", "F", "A", "E", "C"});
    Index_On(KeyA, "N");
    ASSERT_EQ(Code(), 0) << Text();
  }
  std::vector<int32_t> SkipForward() {
    std::vector<int32_t> seen;
    db::GoTop();
    while (!db::Eof() && seen.size() < 20) {
      seen.push_back(db::RecNo());
      db::SKIP(1);
    }
    return seen;
  }
  std::vector<int32_t> SkipBackward() {
    std::vector<int32_t> seen;
    db::GoBottom();
    while (!db::Bof() && seen.size() < 20) {
      seen.push_back(db::RecNo());
      db::SKIP(-1);
    }
    return seen;
  }
};

TEST_F(NavigateTest, MovesFollowTheKeys) {
  EXPECT_EQ(SkipForward(), (std::vector<int32_t>{4, 2, 6, 1, 5, 3}));
  EXPECT_EQ(db::RecNo(), 7);
  EXPECT_EQ(SkipBackward(), (std::vector<int32_t>{3, 5, 1, 6, 2, 4}));
  EXPECT_EQ(db::RecNo(), 4);  // SKIP back over the first key: on it, with Bof
  db::GO(6);
  db::SKIP(2);
  EXPECT_EQ(db::RecNo(), 5);
  db::SKIP(-3);
  EXPECT_EQ(db::RecNo(), 2);
  db::SKIP(-5);
  EXPECT_EQ(db::RecNo(), 4);
  EXPECT_TRUE(db::Bof());
  EXPECT_EQ(Code(), 0) << Text();
}

bool NoVowels() { return Buf()->get(0) != "A" && Buf()->get(0) != "E"; }

TEST_F(NavigateTest, HiddenRecordsArePassedOver) {
  for (int r : {4, 3}) {  // the lowest and the highest key
    db::GO(r);
    db::DELETE();
  }
  base::Shared().HideDeleted = true;
  EXPECT_EQ(SkipForward(), (std::vector<int32_t>{2, 6, 1, 5}));
  EXPECT_EQ(SkipBackward(), (std::vector<int32_t>{5, 1, 6, 2}));
  db::CurrentWorkArea().Filter = NoVowels;
  EXPECT_EQ(SkipForward(), (std::vector<int32_t>{2, 6, 1}));
  FIND("E");  // there, but filtered: a miss
  EXPECT_FALSE(Found());
  EXPECT_TRUE(db::Eof());
  db::CurrentWorkArea().Filter = nullptr;
  // A build places the database on the first visible record in key order.
  Index_On(KeyA, "N");
  EXPECT_EQ(db::RecNo(), 2);
  for (int r : {1, 2, 5, 6}) {
    db::GO(r);
    db::DELETE();
  }
  db::GoBottom();  // nothing visible: past the end
  EXPECT_TRUE(db::Eof());
  EXPECT_EQ(db::RecNo(), 7);
  db::GoTop();
  EXPECT_TRUE(db::Eof());
  base::Shared().HideDeleted = false;
}

// On an empty database with an index open, every move leaves both ends
// true, as without the index: a walk to the end ends.
class EmptyNavigateTest : public IndexTest {};

TEST_F(EmptyNavigateTest, EveryMoveLeavesBothEnds) {
  const struct {
    const char* what;
    void (*moves)();
  } cases[] = {
      {"just opened", [] {}},
      {"GoTop", [] { db::GoTop(); }},
      {"GoBottom", [] { db::GoBottom(); }},
      {"GoTop, then SKIP 1 until Eof", [] {
         db::GoTop();
         for (int guard = 0; guard < 3 && !db::Eof(); ++guard) db::SKIP(1);
       }},
      {"GoBottom, SKIP -1", [] { db::GoBottom(); db::SKIP(-1); }},
      {"GO 1", [] { db::GO(1); }},
      {"a FIND", [] { FIND("A"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UseDb("E", {1}, {});
    Index_On(KeyA, "E");
    ASSERT_EQ(Code(), 0) << Text();
    c.moves();
    EXPECT_EQ(Code(), 0) << Text();
    EXPECT_TRUE(db::Eof());
    EXPECT_TRUE(db::Bof());
    EXPECT_EQ(db::RecNo(), 0);
    db::CLOSEALL();
  }
}

}  // namespace
}  // namespace korvelt::index::testing
