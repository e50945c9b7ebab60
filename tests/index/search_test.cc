// Search and ordered walks: FIND exact and by prefix, the ends, stepping
// both ways, over built trees and over small trees written byte by byte
// with deleted routing nodes and equal keys.
#include <cstring>

#include "index_test_util.h"

namespace korvelt::index::testing {
namespace {

class SearchTest : public IndexTest {};

struct FindCase {
  const char* key;
  bool exact;
  int32_t rec;  // 0: a miss
};

struct TreeCase {
  const char* what;
  uint8_t L;
  std::vector<std::string> records;  // the key field of records 1, 2, ...
  int32_t first, last;
  std::vector<TreeNode> nodes;
  std::vector<int32_t> forward;
  std::vector<FindCase> finds;
};

TEST_F(SearchTest, WalksAndFindsOverTreesWithDeletedRoutingNodes) {
  const TreeCase cases[] = {
      {"a live match behind a deleted root with only a left subtree",
       2,
       {"BA", "AZ"},
       2,
       1,
       {{0, 0, 2, 0, "BB"}, {1, 0, 3, 1, "BA"}, {2, 0, 0, 2, "AZ"}},
       {2, 1},
       {{"B", false, 1}, {"BA", true, 1}, {"BB", false, 0}, {"A", false, 2}, {"C", false, 0}, {"", false, 2}}},
      {"a deleted root between matches on both sides",
       2,
       {"BA", "BC", "AA"},
       3,
       2,
       {{0, 3, 2, 0, "BB"}, {1, 0, 4, 1, "BA"}, {2, 0, 0, 1, "BC"}, {3, 0, 0, 2, "AA"}},
       {3, 1, 2},
       {{"B", false, 1}, {"BC", false, 2}, {"BB", true, 0}, {"AA", true, 3}, {"AB", false, 0}}},
      {"equal keys with deleted nodes among them",
       1,
       {"K", "K", "K", "K"},
       2,
       3,
       {{0, 2, 0, 0, "K"},
        {2, 3, 0, 1, "K"},
        {0, 4, 0, 2, "K"},
        {4, 5, 0, 3, "K"},
        {1, 6, 0, 4, "K"},
        {3, 0, 0, 5, "K"}},
       {2, 4, 1, 3},
       {{"K", false, 2}, {"J", false, 0}, {"L", false, 0}}},
      {"the highest node deleted with a live left child",
       1,
       {"M", "P"},
       1,
       2,
       {{1, 2, 0, 0, "M"}, {0, 0, 3, 1, "T"}, {2, 0, 0, 2, "P"}},
       {1, 2},
       {{"T", false, 0}, {"P", false, 2}, {"M", false, 1}}},
      {"the lowest node deleted with a live right child",
       1,
       {"M", "F"},
       2,
       2,
       {{0, 0, 2, 0, "M"}, {0, 3, 0, 1, "D"}, {2, 0, 0, 2, "F"}, {1, 0, 0, 0, "M"}},
       {2},  // record 1's node 4 is not linked: not in the index
       {{"D", false, 0}, {"F", false, 2}, {"M", false, 0}}},
  };
  for (const TreeCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> recs = c.records;
    UseDb("T", {c.L}, recs);
    WriteBytes("T.IND", IndexImage(c.L, c.first, c.last, static_cast<int32_t>(recs.size()), c.nodes));
    SetIndex(KeyA, "T", 1);
    ASSERT_EQ(Code(), 0) << Text();
    EXPECT_EQ(Forward(), c.forward);
    std::vector<int32_t> back(c.forward.rbegin(), c.forward.rend());
    EXPECT_EQ(Backward(), back);
    for (const FindCase& f : c.finds) {
      IndexUnit().ExactKeys = f.exact;
      FIND(f.key);
      EXPECT_EQ(Found(), f.rec != 0) << "FIND " << f.key;
      if (f.rec != 0) {
        EXPECT_EQ(db::RecNo(), f.rec) << "FIND " << f.key;
        EXPECT_FALSE(IndexEOF());
      } else {
        EXPECT_EQ(db::RecNo(), db::RecCount() + 1) << "FIND " << f.key;
        EXPECT_TRUE(IndexEOF()) << "FIND " << f.key;
        EXPECT_TRUE(db::Eof());
      }
      EXPECT_EQ(Code(), 0) << Text();
    }
    IndexUnit().ExactKeys = false;
    db::CLOSEALL();
  }
}

TEST_F(SearchTest, PrefixAndExactSearch) {
  UseDb("P", {3}, {"AC1", "AB2", "AB1", "AB "});
  Index_On(KeyA, "P");
  FIND("AB");
  EXPECT_TRUE(Found());
  EXPECT_EQ(db::RecNo(), 4);  // "AB " sorts first
  IndexUnit().ExactKeys = true;
  FIND("AB");  // padded to "AB "
  EXPECT_TRUE(Found());
  EXPECT_EQ(db::RecNo(), 4);
  FIND("AB1");
  EXPECT_EQ(db::RecNo(), 3);
  FIND("AB3");
  EXPECT_FALSE(Found());
  EXPECT_TRUE(IndexEOF());
  EXPECT_EQ(db::RecNo(), 5);
  IndexUnit().ExactKeys = false;
  FIND("AC1XYZ");  // cut to the key length
  EXPECT_TRUE(Found());
  EXPECT_EQ(db::RecNo(), 1);
}

TEST_F(SearchTest, EqualKeysFindTheFirstInsertedAndSyncFindsTheRecord) {
  UseDb("E", {2}, {"XX", "AA", "XX", "XX", "BB"});
  Index_On(KeyA, "E");
  FIND("XX");
  EXPECT_EQ(db::RecNo(), 1);
  db::GO(4);  // SyncIndex lands on record 4's node among the equal keys
  ASSERT_EQ(Code(), 0) << Text();
  EXPECT_EQ(FindPriorRec(), 3);
  db::GO(4);
  db::SKIP(-1);
  EXPECT_EQ(db::RecNo(), 3);
  db::SKIP(1);
  db::SKIP(1);  // past record 4, the last key: the end
  EXPECT_TRUE(db::Eof());
}

TEST_F(SearchTest, FlagsAtTheEnds) {
  UseDb("F", {1}, {"B", "A", "C"});
  Index_On(KeyA, "F");
  FIND("A");
  EXPECT_TRUE(IndexBOF());  // found on the first key of the index
  FIND("B");
  EXPECT_FALSE(IndexBOF());
  EXPECT_EQ(FindLastRec(), 3);
  EXPECT_EQ(FindNextRec(), 3);
  EXPECT_TRUE(IndexEOF());
  EXPECT_EQ(FindNextRec(), 3);
  EXPECT_TRUE(IndexEOF());
  EXPECT_EQ(FindFirstRec(), 2);
  EXPECT_FALSE(IndexEOF());
  EXPECT_EQ(FindPriorRec(), 2);
  EXPECT_TRUE(IndexBOF());
  SetIndexBOF();
  EXPECT_TRUE(db::Bof());
  FIND("Z");  // a miss: the virtual end node; one step back is the last key
  EXPECT_TRUE(IndexEOF());
  EXPECT_EQ(FindPriorRec(), 3);
  EXPECT_FALSE(IndexEOF());
}

// Hidden records among the matches are passed over as the walks pass them:
// FIND ends on the first visible match in key order.
TEST_F(SearchTest, HiddenMatchesArePassedOver) {
  const struct {
    const char* what;
    std::vector<std::string> records;  // a leading '*' marks a record deleted
    bool hide;
    const char* key;
    int32_t rec;  // 0: a miss
  } cases[] = {
      {"the first of equal keys hidden", {"*K", "K", "A", "K"}, true, "K", 2},
      {"the first two of equal keys hidden", {"*K", "*K", "A", "K", "Z"}, true, "K", 4},
      {"every equal key hidden", {"*K", "*K", "A", "Z"}, true, "K", 0},
      {"the hidden matches end the index", {"A", "*K", "*K"}, true, "K", 0},
      {"a hidden prefix match before a visible one", {"*KB", "KC", "KA"}, true, "K", 3},
      {"a visible record of the next key is no match", {"*KA", "KB"}, true, "KA", 0},
      {"deleted but shown", {"*K", "K"}, false, "K", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string& one = c.records[0];
    UseDb("H", {static_cast<uint8_t>(one.size() - (one[0] == '*'))}, c.records);
    Index_On(KeyA, "H");
    ASSERT_EQ(Code(), 0) << Text();
    base::Shared().HideDeleted = c.hide;
    FIND(c.key);
    EXPECT_EQ(Code(), 0) << Text();
    EXPECT_EQ(Found(), c.rec != 0);
    EXPECT_EQ(db::RecNo(), c.rec != 0 ? c.rec : db::RecCount() + 1);
    EXPECT_EQ(db::Eof(), c.rec == 0);
    if (c.rec != 0) {
      db::SKIP(-1);  // the walk from there agrees: nothing visible before it matches
      EXPECT_TRUE(db::Bof() || Buf()->get(0).compare(0, std::strlen(c.key), c.key) != 0);
    }
    base::Shared().HideDeleted = false;
    db::CLOSEALL();
  }
}

TEST_F(SearchTest, NoRepositionAndSoftSeekKeepTheDatabaseWhereItIs) {
  UseDb("N", {1}, {"D", "B", "F"});
  Index_On(KeyA, "N");
  db::GO(3);
  IndexState& s = IndexUnit();
  s.NoReposition = true;
  FIND("B");
  EXPECT_TRUE(Found());
  EXPECT_EQ(db::RecNo(), 3);
  EXPECT_EQ(OrderOf(1)->Cur.RecNum, 2);
  s.NoReposition = true;
  FIND("C");  // a miss: the cursor goes back where it was
  EXPECT_FALSE(Found());
  EXPECT_EQ(OrderOf(1)->Cur.RecNum, 2);
  EXPECT_EQ(db::RecNo(), 3);
  s.NoReposition = true;
  s.SoftSeek = true;
  FIND("C");  // with SoftSeek: on the next key
  EXPECT_EQ(OrderOf(1)->Cur.RecNum, 1);
  EXPECT_EQ(db::RecNo(), 3);
  s.NoReposition = s.SoftSeek = false;
}

TEST_F(SearchTest, EmptyDatabaseAndClosedOrders) {
  UseDb("Z", {2}, {});
  Index_On(KeyA, "Z");
  FIND("AA");
  EXPECT_FALSE(Found());
  EXPECT_EQ(Code(), 0);
  EXPECT_EQ(FindFirstRec(), 0);
  EXPECT_EQ(FindLastRec(), 0);
  IndexUnit().CurrentOrder = 2;
  const struct {
    const char* text;
    int32_t (*op)();
  } closed[] = {{"Index not open for FindFirstRec", FindFirstRec},
                {"Index not open. (FindLastRec)", FindLastRec},
                {"Index not open. (FindNextRec)", FindNextRec},
                {"Index not open. (FindPriorRec)", FindPriorRec}};
  for (const auto& c : closed) {
    ClearError();
    EXPECT_EQ(c.op(), 0);
    EXPECT_EQ(Code(), 221);
    EXPECT_EQ(Text(), c.text);
  }
  ClearError();
  FIND("AA");
  EXPECT_EQ(Code(), 221);
  EXPECT_EQ(Text(), "Index not open. (FIND)");
  IndexUnit().CurrentOrder = 1;
}

// A key maker whose result the test bends, as a caller's faulty one would.
std::string& Bent() {
  static std::string bent;
  return bent;
}
std::string BentKey() { return Bent().empty() ? KeyA() : Bent(); }

TEST_F(SearchTest, SyncIndexReportsWhatIsNotInTheIndex) {
  UseDb("S", {2}, {"AA", "BB"});
  Bent().clear();
  Index_On(BentKey, "S");
  ASSERT_EQ(Code(), 0) << Text();
  const struct {
    const char* key;
    int16_t code;
    const char* text;
  } cases[] = {
      {"QQ", 212, "Key: \"QQ\" not in index: S.IND. (GO)"},
      {"AA", 212, "Record with key: \"AA\" not in index: S.IND. (GO)"},
      {"A ", 212, "Key: \"A\" not in index: S.IND. (GO)"},
      {"AAA", 216, "Incorrect keylength returned by user defined key maker.\r\nExpected Length=  2\r\nKey=[AAA]"},
  };
  for (const auto& c : cases) {
    Bent() = c.key;
    ClearError();
    db::GO(2);
    EXPECT_EQ(Code(), c.code) << c.key;
    EXPECT_EQ(Text(), c.text) << c.key;
  }
  Bent().clear();
  ClearError();
  db::GO(2);
  EXPECT_EQ(Code(), 0) << Text();
}

}  // namespace
}  // namespace korvelt::index::testing
