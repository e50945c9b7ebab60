// Keys follow appended and replaced records: leaves appended, leaves
// unlinked, routing nodes left behind, the ends kept, every open order in
// step, and the errors of the update operations.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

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
  EXPECT_EQ(NodeAt(after, 2, 1).right, 0);  // ... but nothing links to it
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

// An order that cannot be written (opened read only, or out of step after a
// change that failed part-way) refuses every change that would have to
// update it, before the data file is written: file and index agree.
TEST_F(UpdateTest, ChangesAnOrderCannotTakeAreRefusedBeforeTheRecordIsWritten) {
  enum class Why { kReadOnly, kOutOfStep };
  enum class Op { kAppend, kReplace, kReplaceKeyField, kReplaceOtherField };
  const struct {
    const char* what;
    Why why;
    Op op;              // APPEND, or a change of record 1
    const char* value;  // the new key field (a REPLACE, a change of the key field)
    int16_t code;       // 0: done
    const char* text;
  } cases[] = {
      {"APPEND, read only", Why::kReadOnly, Op::kAppend, "C", 5, "Index file U.IND cannot be written. (APPEND)"},
      {"REPLACE of the key, read only", Why::kReadOnly, Op::kReplace, "C", 5,
       "Index file U.IND cannot be written. (REPLACE)"},
      {"REPLACE keeping the key, read only", Why::kReadOnly, Op::kReplace, "B", 0, ""},
      {"one field: the key, read only", Why::kReadOnly, Op::kReplaceKeyField, "C", 5,
       "Index file U.IND cannot be written. (REPLACE)"},
      {"one field: the key kept, read only", Why::kReadOnly, Op::kReplaceKeyField, "B", 0, ""},
      {"one field: not the key, read only", Why::kReadOnly, Op::kReplaceOtherField, "", 0, ""},
      {"APPEND, out of step", Why::kOutOfStep, Op::kAppend, "C", 222,
       "Index U.IND is out of step with its database and must be built again. (APPEND)"},
      {"REPLACE keeping the key, out of step", Why::kOutOfStep, Op::kReplace, "B", 222,
       "Index U.IND is out of step with its database and must be built again. (REPLACE)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UseDb("U", {1, 1}, {"Bx", "Ay", "Dz"});
    Index_On(KeyA, "U");
    if (c.why == Why::kReadOnly) {
      CloseIndexes();
      db::testing::FailNth(platform::FileOp::kOpen, 2, 5);  // the open for update
      SetIndex(KeyA, "U", 1);
      platform::SetFileFaultHook(nullptr);
      ASSERT_EQ(Code(), 0) << Text();
      ASSERT_FALSE(OrderOf(1)->Writable);
    } else {
      db::GO(3);
      db::testing::FailNth(platform::FileOp::kWrite, 3, 101);  // the record, the mark, then the first node
      Replace({"E"});
      platform::SetFileFaultHook(nullptr);
      ASSERT_EQ(Code(), 101);
      ClearError();
    }
    const Bytes dbf = ReadBytes("U.DBF");
    const Bytes ind = ReadBytes("U.IND");
    db::GO(1);
    switch (c.op) {
      case Op::kAppend: Append({c.value, "w"}); break;
      case Op::kReplace: Replace({c.value, "w"}); break;
      case Op::kReplaceKeyField: db::ReplaceField(1, c.value); break;
      case Op::kReplaceOtherField: db::ReplaceField(2, "w"); break;
    }
    EXPECT_EQ(Code(), c.code);
    EXPECT_EQ(Text(), c.text);
    if (c.code != 0) {
      EXPECT_EQ(ReadBytes("U.DBF"), dbf) << "the record is not written";
      EXPECT_EQ(db::RecCount(), 3);
    } else if (c.op == Op::kReplaceKeyField && c.value == std::string("B")) {
      EXPECT_EQ(ReadBytes("U.DBF"), dbf) << "the field holds it already: nothing written";
    } else {
      EXPECT_NE(ReadBytes("U.DBF"), dbf);
    }
    EXPECT_EQ(ReadBytes("U.IND"), ind);
    ClearError();
    db::CLOSEALL();
  }
}

Bytes Unused(const Bytes& index) { return Bytes(index.begin() + 17, index.begin() + 21); }
const Bytes kMark = {'C', 'H', 'G', '!'};

// A change marks the anchor, on disk, before its first node write; the
// data file's commit (or the close) clears it once the writes are on disk.
// A build writes none, and what the unused bytes held comes back.
TEST_F(UpdateTest, AChangeMarksTheIndexUntilTheCommit) {
  UseDb("U", {1}, {"B", "A"});
  Index_On(KeyA, "U");
  EXPECT_EQ(Unused(ReadBytes("U.IND")), Bytes(4, 0)) << "a build writes no mark";
  Append({"C"});
  EXPECT_EQ(Unused(ReadBytes("U.IND")), kMark);
  Append({"D"});
  db::CommitDbf();
  ASSERT_EQ(Code(), 0) << Text();
  EXPECT_EQ(Unused(ReadBytes("U.IND")), Bytes(4, 0));
  db::GO(1);
  Replace({"B"});  // the key stays: nothing is written
  EXPECT_EQ(Unused(ReadBytes("U.IND")), Bytes(4, 0));
  Replace({"Z"});
  EXPECT_EQ(Unused(ReadBytes("U.IND")), kMark);
  db::CLOSEALL();  // the close ends the change too
  EXPECT_EQ(Unused(ReadBytes("U.IND")), Bytes(4, 0));

  // Bytes another writer left there are kept.
  Bytes b = ReadBytes("U.IND");
  const Bytes other = {'x', 'y', 'z', 1};
  std::copy(other.begin(), other.end(), b.begin() + 17);
  WriteBytes("U.IND", b);
  db::USE("U", buffer_->data(), buffer_->size());
  SetIndex(KeyA, "U", 1);
  ASSERT_EQ(Code(), 0) << Text();
  Append({"E"});
  EXPECT_EQ(Unused(ReadBytes("U.IND")), kMark);
  db::CommitDbf();
  EXPECT_EQ(Unused(ReadBytes("U.IND")), other);
  EXPECT_EQ(Forward(), (std::vector<int32_t>{2, 3, 4, 5, 1}));

  // The mark is on disk before a node is written: a failed sync of it ends
  // the change with the nodes untouched and the mark in the file.
  const size_t size = ReadBytes("U.IND").size();
  db::testing::FailNth(platform::FileOp::kSync, 1, 101);
  Append({"F"});
  platform::SetFileFaultHook(nullptr);
  EXPECT_EQ(Code(), 101);
  EXPECT_EQ(Text(), "Error writing index file: U.IND");
  EXPECT_EQ(ReadBytes("U.IND").size(), size);
  EXPECT_EQ(Unused(ReadBytes("U.IND")), kMark);
  ClearError();
  db::CLOSEALL();
  EXPECT_EQ(Unused(ReadBytes("U.IND")), kMark) << "out of step: the mark stays";
  db::USE("U", buffer_->data(), buffer_->size());
  SetIndex(KeyA, "U", 1);
  EXPECT_EQ(Code(), 222);
  EXPECT_EQ(Text(), "Index U.IND was cut off in a change and must be built again.");
  EXPECT_FALSE(IndexActive());
}

// A program killed between the node writes of a REPLACE leaves the mark:
// the next open refuses the index instead of opening a tree that misses
// the record's new key, and a build makes it whole.
TEST_F(UpdateTest, AKillBetweenTheNodeWritesOfAReplaceIsFoundAtTheNextOpen) {
  UseDb("K", {1}, {"B", "A", "C"});
  Index_On(KeyA, "K");
  CloseIndexes();
  const pid_t child = fork();
  if (child == 0) {
    SetIndex(KeyA, "K", 1);
    db::GO(3);
    // The record, the mark, the first node; killed at the next write.
    platform::SetFileFaultHook([](platform::FileOp op) -> int {
      static int writes = 0;
      if (op == platform::FileOp::kWrite && ++writes == 4) _exit(9);
      return 0;
    });
    Replace({"D"});
    _exit(2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 9);
  db::USE("K", buffer_->data(), buffer_->size());
  db::GO(3);
  EXPECT_EQ(Buf()->get(0), "D") << "the record was written";
  EXPECT_TRUE(ChangeInterrupted("K"));
  SetIndex(KeyA, "K", 1);
  EXPECT_EQ(Code(), 222);
  EXPECT_EQ(Text(), "Index K.IND was cut off in a change and must be built again.");
  EXPECT_FALSE(IndexActive());
  ClearError();
  Index_On(KeyA, "K");
  ASSERT_EQ(Code(), 0) << Text();
  EXPECT_FALSE(ChangeInterrupted("K"));
  FIND("D");
  EXPECT_TRUE(Found());
  EXPECT_EQ(db::RecNo(), 3);
  db::GO(3);
  EXPECT_EQ(Code(), 0) << Text();
  EXPECT_EQ(Forward(), (std::vector<int32_t>{2, 1, 3}));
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
  SaveKeys();  // order 1's cursor is on the record: its key comes from the index
  EXPECT_EQ(Code(), 0) << Text();
  FindLastRec();  // the cursor elsewhere: the key maker is asked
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
