// The .IND file byte for byte: builds, the anchor as inserts and deletes
// change it, names, and the checks made when a file is opened.
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include "index_test_util.h"

namespace korvelt::index::testing {
namespace {

TEST(IndexPathFor, AddsTheExtensionOnlyToANameWithoutADot) {
  const struct {
    const char* given;
    const char* path;
  } cases[] = {
      {"LOG", "LOG.IND"}, {"LOG  ", "LOG.IND"},           {"LOG.IX", "LOG.IX"},
      {"log", "log.IND"}, {"dir.d/LOG", "dir.d/LOG.IND"}, {"dir/LOG.X", "dir/LOG.X"},
  };
  for (const auto& c : cases) EXPECT_EQ(IndexPathFor(c.given), c.path) << c.given;
}

// Keys compared and copied eight bytes at a time: every length a key or a
// sort record can have, strings that differ at each place (bytes above 127
// too), and nothing touched beyond the n bytes.
TEST(FixedBytes, CompareAndCopyAgreeWithMemcmpAndMemcpy) {
  std::mt19937 rng(1);
  auto sign = [](int v) { return (v > 0) - (v < 0); };
  for (size_t n = 0; n <= kMaxKeyLen + 7; ++n) {
    SCOPED_TRACE(n);
    std::vector<uint8_t> a(n + 16), b(n + 16);
    for (uint8_t& c : a) c = static_cast<uint8_t>(rng());
    for (size_t at = 0; at <= n; ++at) {  // b equals a before `at`
      b = a;
      if (at < n) b[at + 8] = static_cast<uint8_t>(rng() % 2 ? b[at + 8] ^ 0x80 : b[at + 8] + 1);
      b[n + 8] ^= 0xFF;  // beyond the n bytes: never looked at
      ASSERT_EQ(sign(CompareFixed(a.data() + 8, b.data() + 8, n)), sign(std::memcmp(a.data() + 8, b.data() + 8, n)))
          << "differing at " << at;
      ASSERT_EQ(sign(CompareFixed(b.data() + 8, a.data() + 8, n)), sign(std::memcmp(b.data() + 8, a.data() + 8, n)))
          << "differing at " << at;
    }
    std::vector<uint8_t> to(n + 16, 0xA5);
    platform::CopyBytes(to.data() + 8, a.data() + 8, n);
    for (size_t i = 0; i < to.size(); ++i) {
      const bool inside = i >= 8 && i < n + 8;
      ASSERT_EQ(to[i], inside ? a[i] : 0xA5) << "byte " << i;
    }
  }
}

class FormatTest : public IndexTest {};

TEST_F(FormatTest, SevenRecordBuildNodeByNode) {
  UseDb("SEVEN", {1}, {"Q", "P", "S", "P", "Q", "P", "S"});
  Index_On(KeyA, "SEVEN");
  ASSERT_EQ(Code(), 0) << Text();
  const Bytes b = ReadBytes("SEVEN.IND");
  ASSERT_EQ(b.size(), 8u * 22);
  EXPECT_EQ(b[0], 0x31);
  EXPECT_EQ(b[1], 0x54);
  const Anchor a = AnchorOf(b);
  EXPECT_EQ(a.FirstRec, 2);
  EXPECT_EQ(a.LastRec, 7);
  EXPECT_EQ(a.KeyLen, 1);
  EXPECT_EQ(a.IndexedRecs, 7);
  // node: record, right, left, parent, key
  const struct {
    int32_t rec, right, left, parent;
    char key;
  } want[] = {{1, 3, 2, 0, 'Q'}, {2, 4, 0, 1, 'P'}, {3, 7, 6, 1, 'S'}, {4, 5, 0, 2, 'P'},
              {6, 0, 0, 4, 'P'}, {5, 0, 0, 3, 'Q'}, {7, 0, 0, 3, 'S'}};
  for (int n = 1; n <= 7; ++n) {
    const ParsedNode p = NodeAt(b, n, 1);
    const auto& w = want[n - 1];
    EXPECT_EQ(p.num, n);
    EXPECT_EQ(p.rec, w.rec) << "node " << n;
    EXPECT_EQ(p.right, w.right) << "node " << n;
    EXPECT_EQ(p.left, w.left) << "node " << n;
    EXPECT_EQ(p.parent, w.parent) << "node " << n;
    EXPECT_EQ(p.len, 1) << "node " << n;
    EXPECT_EQ(p.key, std::string(1, w.key)) << "node " << n;
  }
  EXPECT_EQ(Forward(), (std::vector<int32_t>{2, 4, 6, 1, 5, 3, 7}));
  EXPECT_EQ(Backward(), (std::vector<int32_t>{7, 3, 5, 1, 6, 4, 2}));
  EXPECT_EQ(db::RecNo(), 2);  // the database on the lowest key
}

TEST_F(FormatTest, EmptyBuildIsTwoRecordsAndOpensEmpty) {
  UseDb("NONE", {4}, {});
  Index_On(KeyA, "NONE");
  ASSERT_EQ(Code(), 0) << Text();
  const Bytes b = ReadBytes("NONE.IND");
  ASSERT_EQ(b.size(), 2u * 25);
  const Anchor a = AnchorOf(b);
  EXPECT_EQ(a.Version, kIndexVersion);
  EXPECT_EQ(a.FirstRec, 0);
  EXPECT_EQ(a.LastRec, 0);
  EXPECT_EQ(a.KeyLen, 4);
  EXPECT_EQ(a.IndexedRecs, 0);
  for (size_t i = 21; i < 25; ++i) EXPECT_EQ(b[i], 0) << i;  // filler written as zeros
  const ParsedNode root = NodeAt(b, 1, 4);
  EXPECT_EQ(root.rec, 0);
  EXPECT_EQ(root.num, 1);
  EXPECT_EQ(root.right | root.left | root.parent, 0);
  EXPECT_EQ(root.len, 4);
  EXPECT_EQ(root.key, std::string(4, '\0'));
  EXPECT_TRUE(IndexActive());
  EXPECT_EQ(FindFirstRec(), 0);
  // The first append hangs right of the deleted root and is first and last.
  Append({"KEY1"});
  ASSERT_EQ(Code(), 0) << Text();
  const Bytes after = ReadBytes("NONE.IND");
  ASSERT_EQ(after.size(), 3u * 25);
  EXPECT_EQ(NodeAt(after, 1, 4).right, 2);
  EXPECT_EQ(NodeAt(after, 2, 4).parent, 1);
  EXPECT_EQ(AnchorOf(after).FirstRec, 1);
  EXPECT_EQ(AnchorOf(after).LastRec, 1);
  EXPECT_EQ(AnchorOf(after).IndexedRecs, 1);
}

// A pack that removed every record leaves the last record read behind the
// end; hidden or not, it is no record to pass over in the empty index.
TEST_F(FormatTest, EmptyBuildAfterAPackOfEveryRecord) {
  for (const bool hide : {false, true}) {
    SCOPED_TRACE(hide ? "hidden" : "shown");
    db::CLOSEALL();
    UseDb("GONE", {4}, {"*AAAA", "*BBBB"});
    base::Shared().HideDeleted = hide;
    db::GO(2);
    db::PACK();
    ASSERT_EQ(db::RecCount(), 0);
    Index_On(KeyA, "GONE");
    ASSERT_EQ(Code(), 0) << Text();
    EXPECT_TRUE(IndexActive());
    EXPECT_EQ(ReadBytes("GONE.IND").size(), 2u * 25);
    EXPECT_EQ(AnchorOf(ReadBytes("GONE.IND")).IndexedRecs, 0);
    EXPECT_EQ(FindFirstRec(), 0);
  }
}

TEST_F(FormatTest, OneRecordBuildTakesTheKeyOfRecordOne) {
  UseDb("ONE", {3}, {"ABC"});
  db::SKIP(1);  // past the end: the buffer is blank
  ASSERT_TRUE(db::Eof());
  Index_On(KeyA, "ONE");
  ASSERT_EQ(Code(), 0) << Text();
  const Bytes b = ReadBytes("ONE.IND");
  ASSERT_EQ(b.size(), 2u * 24);
  const ParsedNode n = NodeAt(b, 1, 3);
  EXPECT_EQ(n.rec, 1);
  EXPECT_EQ(n.num, 1);
  EXPECT_EQ(n.right | n.left | n.parent, 0);
  EXPECT_EQ(n.key, "ABC");
  EXPECT_EQ(AnchorOf(b).FirstRec, 1);
  EXPECT_EQ(AnchorOf(b).LastRec, 1);
}

TEST_F(FormatTest, KeyLengthZeroIsAChainOfRightLinksInRecordOrder) {
  UseDb("ZERO", {2}, {"b", "a", "c", "a", "d"});
  Index_On(KeyNone, "ZERO");
  ASSERT_EQ(Code(), 0) << Text();
  const Bytes b = ReadBytes("ZERO.IND");
  ASSERT_EQ(b.size(), 6u * 21);
  for (int n = 1; n <= 5; ++n) {
    const ParsedNode p = NodeAt(b, n, 0);
    EXPECT_EQ(p.rec, n);
    EXPECT_EQ(p.left, 0);
    EXPECT_EQ(p.right, n < 5 ? n + 1 : 0);
    EXPECT_EQ(p.parent, n - 1);
  }
  EXPECT_EQ(Forward(), (std::vector<int32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(FindLastRec(), 5);
  db::GoBottom();
  EXPECT_EQ(db::RecNo(), 5);
  Append({"zz"});  // equal keys go last
  EXPECT_EQ(Forward(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(AnchorOf(ReadBytes("ZERO.IND")).LastRec, 6);
}

TEST_F(FormatTest, AnchorIsInTheFileAfterEveryChange) {
  UseDb("ANCH", {2}, {"MM", "CC", "TT"});
  Index_On(KeyA, "ANCH");
  ASSERT_EQ(Code(), 0) << Text();
  auto anchor = [] { return AnchorOf(ReadBytes("ANCH.IND")); };
  EXPECT_EQ(anchor().FirstRec, 2);
  EXPECT_EQ(anchor().LastRec, 3);
  Append({"AA"});  // new lowest
  EXPECT_EQ(anchor().FirstRec, 4);
  EXPECT_EQ(anchor().IndexedRecs, 4);
  Append({"ZZ"});  // new highest
  EXPECT_EQ(anchor().LastRec, 5);
  EXPECT_EQ(anchor().IndexedRecs, 5);
  db::GO(5);
  Replace({"BB"});  // the highest moves down: the last is record 3 again
  ASSERT_EQ(Code(), 0) << Text();
  EXPECT_EQ(anchor().LastRec, 3);
  db::GO(4);
  Replace({"UU"});  // the lowest moves up: record 5 (BB) is now first, 4 last
  EXPECT_EQ(anchor().FirstRec, 5);
  EXPECT_EQ(anchor().LastRec, 4);
  EXPECT_EQ(anchor().IndexedRecs, 5);  // replaces cover no new records
  EXPECT_EQ(Forward(), (std::vector<int32_t>{5, 2, 1, 3, 4}));
  // Closing writes the flags the order had.
  FindNextRec();
  FindNextRec();  // on the last key: EOF
  ASSERT_TRUE(IndexEOF() || OrderEof());
  CloseIndexes();
  const Bytes closed = ReadBytes("ANCH.IND");
  EXPECT_EQ(closed[12], 1);  // AtEOF
  EXPECT_EQ(AnchorOf(closed).FirstRec, 5);
}

TEST_F(FormatTest, OpeningRefusesWhatIsNotAnIndex) {
  UseDb("DB", {2}, {"AA"});
  Bytes good = IndexImage(2, 1, 1, 1, {{1, 0, 0, 0, "AA"}});
  const struct {
    const char* what;
    Bytes bytes;
    int16_t code;
    const char* text;
  } cases[] = {
      {"version",
       [&] {
         Bytes b = good;
         b[1] = 0x55;
         return b;
       }(),
       223, "Index file version mismatch: X.IND"},
      {"short anchor", Bytes(good.begin(), good.begin() + 20), 222, "Corrupted index X.IND (Invalid node size)."},
      {"empty file", Bytes{}, 222, "Corrupted index X.IND (Invalid node size)."},
      {"key length over 100",
       [&] {
         Bytes b = good;
         b[10] = 101;
         return b;
       }(),
       222, "Corrupted index X.IND (Invalid node size)."},
      {"no node", Bytes(good.begin(), good.begin() + 23), 222, "Index file corrupted. (FIND)"},
      {"first record not the lowest key",
       [&] {
         Bytes b = good;
         platform::PutI32(b.data() + 2, 0);
         return b;
       }(),
       222, "Corrupted index X.IND (Invalid first or last record)."},
      {"last record not the highest key",
       [&] {
         Bytes b = good;
         platform::PutI32(b.data() + 6, 7);
         return b;
       }(),
       222, "Corrupted index X.IND (Invalid first or last record)."},
      {"ends named but no live key", IndexImage(2, 1, 1, 1, {{0, 0, 0, 0, "AA"}}), 222,
       "Corrupted index X.IND (Invalid first or last record)."},
  };
  for (const auto& c : cases) {
    WriteBytes("X.IND", c.bytes);
    ClearError();
    SetIndex(KeyA, "X", 1);
    EXPECT_EQ(Code(), c.code) << c.what;
    EXPECT_EQ(Text(), c.text) << c.what;
    EXPECT_FALSE(IndexActive()) << c.what;
  }
  WriteBytes("X.IND", good);
  ClearError();
  SetIndex(KeyA, "X", 1);
  EXPECT_EQ(Code(), 0) << Text();
  EXPECT_TRUE(IndexActive());
}

}  // namespace
}  // namespace korvelt::index::testing
