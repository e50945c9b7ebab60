// Damaged and hostile index files: every operation ends, with 222 (or 254),
// never a crash, a loop or a read past a buffer (the sanitizers watch).
#include <filesystem>

#include "index/ind.h"
#include "platform/bytes.h"
#include "index_test_util.h"

namespace korvelt::index::testing {
namespace {

class DamagedTest : public IndexTest {};

// A good tree over records A, B, C (node 1 = B, 2 = A, 3 = C), then damaged.
Bytes Good() { return IndexImage(1, 1, 3, 3, {{2, 3, 2, 0, "B"}, {1, 0, 0, 1, "A"}, {3, 0, 0, 1, "C"}}); }
// Writes a 32-bit value into record `node` of a Good() image, where records are 22 bytes (key
// length 1 plus 21) and record 0 is the anchor; offsets follow NodeAt: 4 node number, 8 right, 12
// left, 16 parent. For example, PutAt(b, 1, 8, 99) writes at byte 30, the root's right link.
void PutAt(Bytes& b, size_t node, size_t field_offset, int32_t v) {
  platform::PutI32(b.data() + node * 22 + field_offset, v);
}

// Each case is opened and then driven through every operation; it passes if any step reported 222
// or 254, and other codes are ignored.
TEST_F(DamagedTest, EveryOperationEndsWithAnError) {
  // clang-format off
  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"right link out of range", [] { Bytes b = Good(); PutAt(b, 1, 8, 99); return b; }()},
      {"negative left link", [] { Bytes b = Good(); PutAt(b, 1, 12, -5); return b; }()},
      {"a link to the virtual end node", [] { Bytes b = Good(); PutAt(b, 2, 8, -1); return b; }()},
      {"a leaf links back to the root", [] { Bytes b = Good(); PutAt(b, 3, 8, 1); return b; }()},
      {"a node links to itself", [] { Bytes b = Good(); PutAt(b, 2, 12, 2); return b; }()},
      {"one child on both sides", [] { Bytes b = Good(); PutAt(b, 1, 12, 3); return b; }()},
      {"two nodes link to each other",
       [] { Bytes b = Good(); PutAt(b, 2, 8, 3); PutAt(b, 3, 12, 2); return b; }()},
      {"a child names another parent", [] { Bytes b = Good(); PutAt(b, 3, 16, 2); return b; }()},
      {"node number disagrees", [] { Bytes b = Good(); PutAt(b, 2, 4, 3); return b; }()},
      {"key length byte disagrees", [] { Bytes b = Good(); b[2 * 22 + 20] = 9; return b; }()},
      {"truncated node", [] { Bytes b = Good(); b.resize(3 * 22 + 10); return b; }()},
      {"root with a parent", [] { Bytes b = Good(); PutAt(b, 1, 16, 3); return b; }()},
      {"anchor ends that name no node", [] { Bytes b = Good(); platform::PutI32(b.data() + 2, 77); platform::PutI32(b.data() + 6, 99); return b; }()},
      {"anchor's first record a later key", [] { Bytes b = Good(); platform::PutI32(b.data() + 2, 2); return b; }()},
      {"anchor's last record an earlier key", [] { Bytes b = Good(); platform::PutI32(b.data() + 6, 2); return b; }()},
      {"key length 100 on a short file", [] { Bytes b = Good(); b[10] = 100; return b; }()},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // All three records are marked deleted, and their keys A, B, C match the Good() tree, so only
    // the damage itself is wrong.
    UseDb("D", {1}, {"*A", "*B", "*C"});
    // Overwrites the file after USE, so SetIndex below opens these bytes instead of building an
    // index.
    WriteBytes("D.IND", c.bytes);
    int16_t worst = 0;
    // Keeps the latest 222 or 254 and clears the error after every step, so one failure cannot
    // stop or colour the next operation.
    auto note = [&] {
      if (Code() == 222 || Code() == 254) worst = Code();
      ClearError();
    };
    SetIndex(KeyA, "D", 1);
    note();
    // An open that refuses the file leaves no active order; the open's own code is then the whole
    // result.
    if (IndexActive()) {
      Forward();
      note();
      Backward();
      note();
      for (const char* k : {"A", "B", "C", "", "Z"}) {
        FIND(k);
        note();
      }
      base::Shared().HideDeleted = true;  // every record hidden: the moves walk the whole order
      db::GoTop();
      note();
      db::GoBottom();
      note();
      db::GO(2);
      note();
      db::SKIP(1);
      note();
      db::SKIP(-1);
      note();
      // Shown again, record 1 can be replaced with key D and then appended after, so both writes
      // pass through the damaged links.
      base::Shared().HideDeleted = false;
      db::GO(1);
      note();
      Buf()->set(0, "D");
      db::REPLACE();
      note();
      Append({"E"});
      note();
    }
    EXPECT_TRUE(worst == 222 || worst == 254) << "no corruption reported";
    // Closing and clearing here lets the next case start with no open order and no code.
    db::CLOSEALL();
    ClearError();
  }
}

// ReadNode hands back its fault instead of recording it: node 0 gives 254, node 4 (past the three
// nodes) gives 222, and a failed read leaves the current node unchanged.
TEST_F(DamagedTest, NodeZeroIsAnInternalError) {
  UseDb("D", {1}, {"A", "B", "C"});
  WriteBytes("D.IND", Good());
  SetIndex(KeyA, "D", 1);
  ASSERT_EQ(Code(), 0) << Text();
  Ind* x = OrderOf(1);
  const Node before = x->Cur;
  const base::Fault zero = ReadNode(*x, 0, "353");
  EXPECT_EQ(zero.code, 254);
  EXPECT_EQ(zero.text, "Invalid Node Number (0) in DBF Area 1, Order 1 (L:353)");
  EXPECT_EQ(x->Cur.NodeNum, before.NodeNum);
  const base::Fault past = ReadNode(*x, 4, "803");
  EXPECT_EQ(past.code, 222);
  EXPECT_EQ(past.text, "Corrupted index D.IND (Invalid node number 4) (L:803)");
  EXPECT_EQ(Code(), 0) << "a step records nothing";
  // Node -1 needs no file read; ReadNode makes it the current node.
  EXPECT_EQ(ReadNode(*x, -1, "655").code, 0);  // the virtual end node, no file access
  EXPECT_EQ(x->Cur.NodeNum, -1);
}

// A walk that bounds its steps to catch cycles must still let 3,000 equal keys through, and the
// test's own walk allows up to 100,000.
TEST_F(DamagedTest, ALongChainOfEqualKeysIsNoCycle) {
  // 3,000 equal keys in one right chain: every walk is long but legal.
  std::vector<std::string> recs(3000, "K");
  UseDb("C", {1}, recs);
  Index_On(KeyA, "C");
  ASSERT_EQ(Code(), 0) << Text();
  EXPECT_EQ(Forward().size(), 3000u);
  // From record 3000 the prior key is 2999, so equal keys stand in record-number order.
  db::GO(3000);
  EXPECT_EQ(Code(), 0) << Text();
  EXPECT_EQ(FindPriorRec(), 2999);
}

}  // namespace
}  // namespace korvelt::index::testing
