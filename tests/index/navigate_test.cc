// The database engine's moves in key order through order 1, with records
// hidden as deleted and by a filter.
#include <random>

#include "index/ind.h"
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

int& MakerCalls() {
  static int calls = 0;
  return calls;
}
std::string CountedKey() {
  ++MakerCalls();
  return KeyA();
}

// A move in key order takes the record's key from the node it stands on
// (the key a REPLACE must find it by) instead of asking the key maker; an
// edit then moves the right entry.
TEST_F(NavigateTest, MovesTakeTheKeyFromTheIndex) {
  Index_On(CountedKey, "N");
  MakerCalls() = 0;
  EXPECT_EQ(SkipForward(), (std::vector<int32_t>{4, 2, 6, 1, 5, 3}));
  EXPECT_EQ(SkipBackward(), (std::vector<int32_t>{3, 5, 1, 6, 2, 4}));
  EXPECT_EQ(MakerCalls(), 1) << "only past the end, for the blank record there";
  db::GO(5);
  Buf()->set(0, "A");
  db::REPLACE();  // E moves before B
  EXPECT_EQ(Code(), 0) << Text();
  EXPECT_EQ(SkipForward(), (std::vector<int32_t>{4, 5, 2, 6, 1, 3}));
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

// A long walk makes the key-order sequence of its cached order, and a change
// drops it: walks with it agree with walks by links alone (an uncached
// order never makes one), both ways, over routing nodes and equal keys.
class LongWalkTest : public IndexTest {};

TEST_F(LongWalkTest, WalksWithTheSequenceAgreeWithWalksByLinks) {
  std::mt19937 rng(5);
  auto random_key = [&] { return std::string{static_cast<char>('A' + rng() % 5), static_cast<char>('a' + rng() % 5)}; };
  std::vector<std::string> recs;
  for (int i = 0; i < 3000; ++i) recs.push_back(random_key());
  UseDb("L", {2}, recs);
  Index_On(KeyA, "L");
  ASSERT_EQ(Code(), 0) << Text();
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    for (int i = 0; i < 100; ++i) {  // keys moved: routing nodes, new leaves
      db::GO(static_cast<int32_t>(1 + rng() % recs.size()));
      Replace({random_key()});
      if (i % 10 == 0) db::DELETE();
    }
    ASSERT_EQ(Code(), 0) << Text();
    EXPECT_FALSE(OrderOf(1)->Sequence) << "a change drops it";
    const std::vector<int32_t> forward = Forward();  // by links, then by the sequence once it is made
    EXPECT_TRUE(OrderOf(1)->Sequence);
    EXPECT_EQ(Forward(), forward);
    const std::vector<int32_t> backward = Backward();
    base::Shared().HideDeleted = true;
    std::vector<int32_t> skipped;
    db::GoTop();
    while (!db::Eof() && skipped.size() <= recs.size()) {
      skipped.push_back(db::RecNo());
      db::SKIP(1);
    }
    base::Shared().HideDeleted = false;
    db::CLOSEALL();

    db::USE("L", buffer_->data(), buffer_->size());
    IndexUnit().CacheNodes = false;
    SetIndex(KeyA, "L", 1);
    IndexUnit().CacheNodes = true;
    ASSERT_EQ(Code(), 0) << Text();
    ASSERT_EQ(forward.size(), recs.size());
    EXPECT_EQ(Forward(), forward);
    EXPECT_FALSE(OrderOf(1)->Sequence);
    EXPECT_EQ(Backward(), backward);
    EXPECT_EQ(backward, std::vector<int32_t>(forward.rbegin(), forward.rend()));
    base::Shared().HideDeleted = true;
    std::vector<int32_t> visible;
    for (int32_t r : forward) {
      db::GO(r);
      if (db::RecVisible()) visible.push_back(r);
    }
    base::Shared().HideDeleted = false;
    EXPECT_EQ(skipped, visible);
    db::CLOSEALL();
    db::USE("L", buffer_->data(), buffer_->size());
    SetIndex(KeyA, "L", 1);
    ASSERT_EQ(Code(), 0) << Text();
  }
}

// Records read in key order come from the engine's cache of records read
// out of sequence: they are the file's records after every kind of change
// (a field rewritten, a deletion flag, an appended record, a failed write),
// for a file that fits the cache in blocks and for one that does not.
TEST_F(LongWalkTest, RecordsReadInKeyOrderAreTheFilesRecords) {
  for (const uint8_t wide : {uint8_t{3}, uint8_t{250}}) {
    SCOPED_TRACE("second field of " + std::to_string(wide));
    const int n = wide == 3 ? 3000 : 20000;  // 20,000 x 253 bytes: over the cache
    std::mt19937 rng(wide);
    auto text = [&](size_t len) {
      std::string t(len, ' ');
      for (char& c : t) c = static_cast<char>('a' + rng() % 26);
      return t;
    };
    std::vector<std::string> a, b;
    std::vector<bool> deleted;
    std::vector<std::string> recs;
    for (int i = 0; i < n; ++i) {
      a.push_back(text(2));
      b.push_back(text(wide));
      deleted.push_back(false);
      recs.push_back(a.back() + b.back());
    }
    UseDb("R", {2, wide}, recs);
    Index_On(KeyA, "R");
    ASSERT_EQ(Code(), 0) << Text();
    auto check_walk = [&](const char* when) {
      SCOPED_TRACE(when);
      int seen = 0;
      for (db::GoTop(); !db::Eof() && seen <= n + 50; db::SKIP(1), ++seen) {
        const int32_t r = db::RecNo();
        ASSERT_EQ(Buf()->get(0), a[r - 1]) << "record " << r;
        ASSERT_EQ(Buf()->get(1), b[r - 1]) << "record " << r;
        ASSERT_EQ(Buf()->deleted(), deleted[r - 1]) << "record " << r;
      }
      ASSERT_EQ(seen, static_cast<int>(a.size()));
    };
    check_walk("as built");
    for (int i = 0; i < 200; ++i) {
      const auto r = static_cast<int32_t>(1 + rng() % a.size());
      db::GO(r);
      switch (i % 4) {
        case 0:  // a field that is no key
          b[r - 1] = text(wide);
          Replace({a[r - 1], b[r - 1]});
          break;
        case 1:
          db::DELETE();
          deleted[r - 1] = true;
          break;
        case 2:
          a.push_back(text(2));
          b.push_back(text(wide));
          deleted.push_back(false);
          Append({a.back(), b.back()});
          break;
        case 3:  // a write that fails changes nothing
          db::testing::FailNth(platform::FileOp::kWrite, 1, 101);
          Replace({a[r - 1], text(wide)});
          platform::SetFileFaultHook(nullptr);
          ASSERT_EQ(Code(), 101);
          ClearError();
          Buf()->set(1, b[r - 1]);
          break;
      }
      ASSERT_EQ(Code(), 0) << Text();
      if (i % 50 == 49) check_walk("after changes");
    }
    db::CLOSEALL();
  }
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
      {"GoTop, then SKIP 1 until Eof",
       [] {
         db::GoTop();
         for (int guard = 0; guard < 3 && !db::Eof(); ++guard) db::SKIP(1);
       }},
      {"GoBottom, SKIP -1",
       [] {
         db::GoBottom();
         db::SKIP(-1);
       }},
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
