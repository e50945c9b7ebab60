// Opening and closing orders, names, the record count check, the cache and
// memory, and the hooks the database engine calls.
#include <filesystem>

#include "index/ind.h"
#include "index_test_util.h"

namespace korvelt::index::testing {
namespace {

// Fixture with nothing added: every test here starts from what IndexTest sets up.
class OpenTest : public IndexTest {};

// Key maker the tests can bend: BentKey returns KeyA's key while Bent is empty, else Bent's text,
// so a test can hand the index a wrong key and then clear it.
std::string& Bent() {
  static std::string bent;
  return bent;
}
std::string BentKey() { return Bent().empty() ? KeyA() : Bent(); }

// LOG.IND is built first and the database closed, so in each case only the listed fault can make
// SetIndex fail.
TEST_F(OpenTest, SetIndexErrors) {
  UseDb("O", {2}, {"BB", "AA"});
  Index_On(KeyA, "LOG");
  db::CLOSEALL();
  // 76 characters plus ".IND" make 80, one over the 79 the error text names.
  const std::string long_name(76, 'N');  // 80 with ".IND"
  const struct {
    const char* what;
    bool with_db;
    base::KeyMaker maker;
    std::string name;
    uint8_t order;
    int16_t code;
    std::string text;
  } cases[] = {
      {"order 0", true, KeyA, "LOG", 0, 220, "Index Order parameter out of range"},
      {"order 8", true, KeyA, "LOG", 8, 220, "Index Order parameter out of range"},
      {"no key maker", true, nullptr, "LOG", 1, 220, "Attempted to open an index with NIL KeyMaker"},
      {"no database", false, KeyA, "LOG", 1, 215, "Attempt to open LOG index file with no DBF file open."},
      {"missing file", true, KeyA, "NOPE", 1, 2, "Unable to open index: NOPE.IND"},
      {"long name", true, KeyA, long_name, 1, 220, "Index filename longer than 79 characters: " + long_name + ".IND"},
  };
  // ClearError before each call keeps Code and Text to that call alone; CLOSEALL after it leaves
  // no database open, which is what the "no database" case needs.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.with_db) UseDb("O", {2}, {"BB", "AA"});
    ClearError();
    SetIndex(c.maker, c.name, c.order);
    EXPECT_EQ(Code(), c.code);
    EXPECT_EQ(Text(), c.text);
    // Every listed failure leaves order 1 closed.
    EXPECT_FALSE(IndexActive());
    db::CLOSEALL();
  }
}

// The copy gives order 2 the same keys under another file name, so the names of orders 1 and 2 can
// be told apart.
TEST_F(OpenTest, NamesOrdersAndClosing) {
  UseDb("O", {2}, {"BB", "AA", "CC"});
  Index_On(KeyA, "LOG");
  std::filesystem::copy_file("LOG.IND", "LOG.IX");
  db::GO(3);
  SetIndex(KeyA, "LOG.IX", 2);  // a name with a dot is used as given
  ASSERT_EQ(Code(), 0) << Text();
  EXPECT_EQ(db::RecNo(), 3);  // orders 2..7 do not move the database
  uint8_t o1 = 1, o2 = 2, o3 = 3, o9 = 9;
  EXPECT_EQ(IndexFileName(o1), "LOG.IND");
  EXPECT_EQ(IndexFileName(o2), "LOG.IX");
  // Order 3 was never opened and 9 lies outside orders 1..7; both give an empty name, and 353
  // shows a closed order gives no key maker.
  EXPECT_EQ(IndexFileName(o3), "");
  EXPECT_EQ(IndexFileName(o9), "");
  EXPECT_EQ(IndexKeyMaker(o2), &KeyA);
  EXPECT_EQ(IndexKeyMaker(o3), nullptr);
  // Only order 1 closes: order 2 keeps its name, but with order 1 closed the index is inactive.
  SetIndex(KeyA, "  ", 1);      // a blank name closes the order
  EXPECT_FALSE(IndexActive());  // order 2 alone does not drive navigation
  EXPECT_EQ(IndexFileName(o2), "LOG.IX");
  SetIndex(KeyA, "", 5);  // closing a closed order does nothing
  EXPECT_EQ(Code(), 0);
  // The hooks: IndexActive false means the engine moves in record order.
  db::GoTop();
  // With no active order, GoTop lands on record 1; reopening order 1 then moves to record 2, whose
  // "AA" is the lowest key.
  EXPECT_EQ(db::RecNo(), 1);
  SetIndex(KeyA, "LOG", 1);
  EXPECT_EQ(db::RecNo(), 2);  // order 1 puts the database on the lowest key
  EXPECT_TRUE(IndexActive());
  db::USE("", nullptr, 0);  // closing the database closes its indexes
  EXPECT_FALSE(IndexActive());
}

// An index built over no records reopens on node 1 with no record, LowKey as two 0xFF bytes and
// HighKey as two zero bytes, one byte for each of the 2 key bytes.
TEST_F(OpenTest, EmptyDatabasePositionsNothing) {
  UseDb("O", {2}, {});
  Index_On(KeyA, "E");
  db::CLOSEALL();
  UseDb("O", {2}, {});
  SetIndex(KeyA, "E", 1);
  ASSERT_EQ(Code(), 0) << Text();
  EXPECT_EQ(OrderOf(1)->Cur.NodeNum, 1);
  EXPECT_EQ(db::RecNo(), 0);
  EXPECT_EQ(OrderOf(1)->LowKey, std::string(2, '\xFF'));
  EXPECT_EQ(OrderOf(1)->HighKey, std::string(2, '\0'));
}

// The index counts 2 records but the database has 3: error 222 is set, yet order 1 stays open.
TEST_F(OpenTest, RecordCountMismatchIsReportedAndTheOrderStaysOpen) {
  UseDb("O", {2}, {"BB", "AA"});
  Index_On(KeyA, "M");
  db::CLOSEALL();
  UseDb("O", {2}, {"BB", "AA", "CC"});
  SetIndex(KeyA, "M", 1);
  EXPECT_EQ(Code(), 222);
  EXPECT_EQ(Text(), "Index File Corrupted\r\nRecord count mismatch between M.IND and O.DBF");
  EXPECT_TRUE(IndexActive());
}

// Bent gives the 1-byte key "A" where the key length is 2, which fails the open with 216; it is
// cleared at once so later key makers are unaffected.
TEST_F(OpenTest, WrongKeyLengthAtOpenLeavesTheOrderClosed) {
  UseDb("O", {2}, {"BB", "AA"});
  Index_On(KeyA, "K");
  db::CLOSEALL();
  UseDb("O", {2}, {"BB", "AA"});
  Bent() = "A";
  SetIndex(BentKey, "K", 1);
  Bent().clear();
  EXPECT_EQ(Code(), 216);
  EXPECT_EQ(Text(), "Incorrect key length returned by user defined key maker.\r\nExpected Length =   2\r\nKey = [A]");
  EXPECT_FALSE(IndexActive());
}

// With no allocation allowed the open fails with 217; allowing one lets the order open while its
// cache cannot be had.
TEST_F(OpenTest, MemoryShortage) {
  UseDb("O", {2}, {"BB", "AA", "CC"});
  Index_On(KeyA, "K");
  db::CLOSEALL();
  UseDb("O", {2}, {"BB", "AA", "CC"});
  platform::FailAllocationsAfter(0);
  SetIndex(KeyA, "K", 1);
  platform::FailAllocationsAfter(-1);
  EXPECT_EQ(Code(), 217);
  EXPECT_EQ(Text(), "Insufficient memory to open index: K.IND");
  EXPECT_FALSE(IndexActive());
  ClearError();
  platform::FailAllocationsAfter(1);  // the order, but no cache: it runs uncached
  SetIndex(KeyA, "K", 1);
  platform::FailAllocationsAfter(-1);
  ASSERT_EQ(Code(), 0) << Text();
  EXPECT_FALSE(OrderOf(1)->CacheOn);
  // Uncached, the walk and an append still follow the keys: "AB" goes between record 2's "AA" and
  // record 1's "BB".
  EXPECT_EQ(Forward(), (std::vector<int32_t>{2, 1, 3}));
  Append({"AB"});
  EXPECT_EQ(Forward(), (std::vector<int32_t>{2, 4, 1, 3}));
}

// Runs the same edits with node caching on or off, giving back the walk and the index file's
// bytes, and sets caching back on. Keys end as BB ZZ XX AA DD, so the walk is 4 1 5 3 2.
TEST_F(OpenTest, UncachedOrdersGiveTheSameFileAndResults) {
  auto run = [&](bool cached, const std::string& name) {
    UseDb(name, {2}, {"MM", "CC", "XX", "AA"});
    IndexUnit().CacheNodes = cached;
    Index_On(KeyA, name);
    EXPECT_EQ(OrderOf(1)->CacheOn, cached);
    Append({"DD"});
    db::GO(2);
    Replace({"ZZ"});
    db::GO(1);
    Replace({"BB"});
    std::vector<int32_t> order = Forward();
    db::CLOSEALL();
    IndexUnit().CacheNodes = true;
    return std::make_pair(order, ReadBytes(name + ".IND"));
  };
  const auto cached = run(true, "C1");
  const auto uncached = run(false, "C2");
  EXPECT_EQ(cached.first, (std::vector<int32_t>{4, 1, 5, 3, 2}));
  EXPECT_EQ(cached.first, uncached.first);
  EXPECT_EQ(cached.second, uncached.second);
}

// Start-up points each engine hook at this index's function and leaves order 1 current with every
// search flag off.
TEST_F(OpenTest, StartUpFillsTheHooks) {
  const base::IndexHookTable& t = base::Shared().IndexHooks;
  EXPECT_TRUE(base::Shared().IndexPresent);
  EXPECT_EQ(t.IndexActive, &IndexActive);
  EXPECT_EQ(t.SyncIndex, &SyncIndex);
  EXPECT_EQ(t.FindNextRec, &FindNextRec);
  EXPECT_EQ(t.FindPriorRec, &FindPriorRec);
  EXPECT_EQ(t.FindFirstRec, &FindFirstRec);
  EXPECT_EQ(t.FindLastRec, &FindLastRec);
  EXPECT_EQ(t.IndexEOF, &IndexEOF);
  EXPECT_EQ(t.IndexBOF, &IndexBOF);
  EXPECT_EQ(t.AppendKeys, &AppendKeys);
  EXPECT_EQ(t.IndexFileName, &IndexFileName);
  EXPECT_EQ(t.SaveKeys, &SaveKeys);
  EXPECT_EQ(t.ReplaceKeys, &ReplaceKeys);
  EXPECT_EQ(t.IndexKeyMaker, &IndexKeyMaker);
  EXPECT_EQ(t.SetIndexBOF, &SetIndexBOF);
  EXPECT_EQ(t.CloseIndexes, &CloseIndexes);
  EXPECT_EQ(t.CanChangeKeys, &CanChangeKeys);
  EXPECT_EQ(t.CommitIndexes, &CommitIndexes);
  const IndexState& s = IndexUnit();
  EXPECT_EQ(s.CurrentOrder, 1);
  EXPECT_FALSE(s.Found || s.ExactKeys || s.SoftSeek || s.NoReposition || s.ShowBuildProgress);
}

}  // namespace
}  // namespace korvelt::index::testing
