// Keys follow appended and replaced records: leaves appended, leaves
// unlinked, routing nodes left behind, the ends kept, every open order in
// step, and the errors of the update operations.
#include "index/ind.h"
#include "index_test_util.h"

namespace korvelt::index::testing {
namespace {

class UpdateTest : public IndexTest {};

TEST_F(UpdateTest, AppendsKeepTheEnds) {
  UseDb("U", {1}, {"M", "C", "T"});
  Index_On(KeyA, "U");
  Append({"T"});  // equal to the highest: the new last
  EXPECT_EQ(OrderOf(1)->anchor.LastRec, 4);
  Append({"C"});  // equal to the lowest: the first stays
  EXPECT_EQ(OrderOf(1)->anchor.FirstRec, 2);
  EXPECT_EQ(db::RecNo(), 5);  // APPEND leaves the database on the new record
  db::SKIP(-1);
  EXPECT_EQ(db::RecNo(), 2);
  EXPECT_EQ(Forward(), (std::vector<int32_t>{2, 5, 1, 3, 4}));
}

TEST_F(UpdateTest, ReplaceThatKeepsTheKeyLeavesTheFileAlone) {
  UseDb("U", {1, 3}, {"M  x", "C  y"});
  Index_On(KeyA, "U");
  const Bytes before = ReadBytes("U.IND");
  db::GO(1);
  Replace({"M", "zzz"});
  EXPECT_EQ(Code(), 0) << Text();
  EXPECT_EQ(ReadBytes("U.IND"), before);
}

TEST_F(UpdateTest, ChangingTheFirstOfTwoRecords) {
  UseDb("U", {1}, {"A", "B"});
  Index_On(KeyA, "U");
  db::GO(1);
  Replace({"C"});
  const Anchor a = OrderOf(1)->anchor;
  EXPECT_EQ(a.FirstRec, 2);
  EXPECT_EQ(a.LastRec, 1);
  EXPECT_EQ(Forward(), (std::vector<int32_t>{2, 1}));
  db::GO(2);
  Replace({"D"});
  EXPECT_EQ(OrderOf(1)->anchor.FirstRec, 1);
  EXPECT_EQ(OrderOf(1)->anchor.LastRec, 2);
}

TEST_F(UpdateTest, ChangingTheOnlyRecordLeavesADeletedRoot) {
  UseDb("U", {2}, {"KK"});
  Index_On(KeyA, "U");
  Replace({"AA"});
  ASSERT_EQ(Code(), 0) << Text();
  const Bytes b = ReadBytes("U.IND");
  ASSERT_EQ(b.size(), 3u * 23);
  const ParsedNode root = NodeAt(b, 1, 2);
  EXPECT_EQ(root.rec, 0);
  EXPECT_EQ(root.key, "KK");  // routing by its old key
  EXPECT_EQ(root.left, 2);
  const ParsedNode added = NodeAt(b, 2, 2);
  EXPECT_EQ(added.rec, 1);
  EXPECT_EQ(added.key, "AA");
  EXPECT_EQ(added.parent, 1);
  EXPECT_EQ(AnchorOf(b).FirstRec, 1);
  EXPECT_EQ(AnchorOf(b).LastRec, 1);
  FIND("AA");
  EXPECT_TRUE(Found());
}

TEST_F(UpdateTest, ChangingALeafUnlinksItAndGrowsTheFile) {
  UseDb("U", {1}, {"B", "A", "C"});
  Index_On(KeyA, "U");  // node 1 = B, 2 = A, 3 = C
  db::GO(3);
  Replace({"D"});
  const Bytes b = ReadBytes("U.IND");
  ASSERT_EQ(b.size(), 5u * 22);
  EXPECT_EQ(NodeAt(b, 1, 1).right, 4);  // C unlinked, then D hung in its place
  EXPECT_EQ(NodeAt(b, 3, 1).rec, 3);    // C's record stays, unreferenced
  EXPECT_EQ(NodeAt(b, 4, 1).key, "D");
  EXPECT_EQ(Forward(), (std::vector<int32_t>{2, 1, 3}));
  db::GO(1);
  Replace({"E"});  // the root has children: it stays as a routing node
  const Bytes c = ReadBytes("U.IND");
  EXPECT_EQ(NodeAt(c, 1, 1).rec, 0);
  EXPECT_EQ(NodeAt(c, 1, 1).key, "B");
  EXPECT_EQ(Forward(), (std::vector<int32_t>{2, 3, 1}));
  EXPECT_EQ(OrderOf(1)->anchor.LastRec, 1);
}

TEST_F(UpdateTest, EveryOpenOrderFollows) {
  UseDb("U", {1, 1}, {"AZ", "BY", "CX"});
  Index_On(KeyB, "UB");
  Index_On(KeyA, "UA");
  SetIndex(KeyB, "UB", 2);
  ASSERT_EQ(Code(), 0) << Text();
  Append({"D", "A"});
  db::GO(2);
  Replace({"E", "Z"});
  ASSERT_EQ(Code(), 0) << Text();
  EXPECT_EQ(Forward(), (std::vector<int32_t>{1, 3, 4, 2}));
  IndexUnit().CurrentOrder = 2;
  EXPECT_EQ(Forward(), (std::vector<int32_t>{4, 3, 1, 2}));
  IndexUnit().CurrentOrder = 1;
  EXPECT_EQ(OrderOf(2)->anchor.IndexedRecs, 4);
  uint8_t two = 2;
  EXPECT_EQ(IndexFileName(two), "UB.IND");
}

TEST_F(UpdateTest, NewNodeIsWrittenBeforeTheLinkToIt) {
  UseDb("U", {1}, {"B", "A"});
  Index_On(KeyA, "U");  // node 1 = A (record 2), node 2 = B to its right
  const Bytes before = ReadBytes("U.IND");
  db::testing::FailNth(platform::FileOp::kWrite, 1, 101);  // the new node
  AppendIndex(1, "C");
  EXPECT_EQ(Code(), 101);
  EXPECT_EQ(Text(), "Error writing index file: U.IND");
  EXPECT_EQ(ReadBytes("U.IND"), before);
  ClearError();
  db::testing::FailNth(platform::FileOp::kWrite, 2, 101);  // the parent's link
  AppendIndex(1, "C");
  EXPECT_EQ(Code(), 101);
  const Bytes after = ReadBytes("U.IND");
  ASSERT_EQ(after.size(), before.size() + 22);  // the node is there ...
  EXPECT_EQ(NodeAt(after, 3, 1).key, "C");
  EXPECT_EQ(NodeAt(after, 2, 1).right, 0);     // ... but nothing links to it
  platform::SetFileFaultHook(nullptr);
  EXPECT_EQ(Forward(), (std::vector<int32_t>{2, 1}));
}

TEST_F(UpdateTest, AnEngineErrorSurvivesTheHooks) {
  UseDb("U", {1}, {"B", "A"});
  Index_On(KeyA, "U");
  db::GO(1);
  db::testing::FailNth(platform::FileOp::kWrite, 1, 101);  // the record itself
  Replace({"B"});
  EXPECT_EQ(Code(), 101);
  ClearError();
  db::testing::FailNth(platform::FileOp::kWrite, 1, 101);
  Append({"C"});
  EXPECT_EQ(Code(), 101);
}

std::string& Bent() {
  static std::string bent;
  return bent;
}
std::string BentKey() { return Bent().empty() ? KeyA() : Bent(); }

TEST_F(UpdateTest, Errors) {
  UseDb("U", {2}, {"AA", "BB", "BB"});
  Bent().clear();
  Index_On(BentKey, "U");
  ASSERT_EQ(Code(), 0) << Text();
  IndexUnit().CurrentOrder = 3;
  ClearError();
  AppendIndex(3, "XX");
  EXPECT_EQ(Code(), 221);
  EXPECT_EQ(Text(), "Index not open. (AppendIndex)");
  IndexUnit().CurrentOrder = 1;

  Bent() = "ABC";
  ClearError();
  AppendKeys();
  EXPECT_EQ(Code(), 216);
  EXPECT_EQ(Text(), "Incorrect keylength returned by user defined key maker.\r\nExpected Length=  2\r\nKey=[ABC]");
  ClearError();
  SaveKeys();
  EXPECT_EQ(Code(), 216);
  Bent().clear();

  db::GO(2);
  OrderOf(1)->Keystorage = "QQ";
  ClearError();
  ReplaceKeys();
  EXPECT_EQ(Code(), 254);
  EXPECT_EQ(Text(), "Stored Key QQ not found.");
  EXPECT_EQ(IndexUnit().CurrentOrder, 1);
  EXPECT_FALSE(IndexUnit().NoReposition);

  db::GO(2);
  OrderOf(1)->Keystorage = "AA";  // a key that is there, but not for record 2
  ClearError();
  ReplaceKeys();
  EXPECT_EQ(Code(), 254);
  EXPECT_EQ(Text(), "Record number 2 not found in index.");
  EXPECT_EQ(Forward(), (std::vector<int32_t>{1, 2, 3}));  // nothing moved
}

}  // namespace
}  // namespace korvelt::index::testing
