// The key sort and Index_On: order, spilling to the scratch file, the
// record limit, every error of the steps, the new file put in place whole
// (builds halted or killed at each step, and their leftovers), and the
// progress lines.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "index/ind.h"
#include "platform/bytes.h"
#include "index/key_sort.h"
#include "index_test_util.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "platform/new_file.h"

namespace korvelt::index::testing {
namespace {

namespace fs = std::filesystem;

class SortTest : public IndexTest {};

std::string Suffixed(const std::string& key, int32_t r) {
  return key + static_cast<char>((r >> 8) & 255) + static_cast<char>(r & 255);
}

TEST_F(SortTest, SortsByKeyThenRecordInMemoryAndSpilled) {
  std::mt19937 rng(7);
  const int32_t n = 5000;
  std::vector<std::pair<std::string, int32_t>> want;
  std::vector<std::string> keys;
  for (int32_t r = 1; r <= n; ++r) {
    std::string k(5, 'a');
    for (char& c : k) c = static_cast<char>('a' + rng() % 4);  // many equal keys
    k[0] = static_cast<char>(rng() % 256);                     // bytes above 127 too
    keys.push_back(k);
    want.push_back({k, r});
  }
  std::sort(want.begin(), want.end(), [](const auto& a, const auto& b) {
    return CompareKeys(a.first, b.first) < 0 || (a.first == b.first && a.second < b.second);
  });
  for (int64_t memory : {int64_t{720000}, int64_t{20000}}) {
    SCOPED_TRACE(memory);
    KeySort sort;
    ASSERT_EQ(sort.SetUp(5 + 7, memory, "X.IND").code, 0);
    for (int32_t r = n; r >= 1; --r) ASSERT_EQ(sort.Add(r, Suffixed(keys[r - 1], r)).code, 0);
    EXPECT_TRUE(fs::is_empty(".")) << "the pages spill to a file without a name";
    ASSERT_EQ(sort.Sort().code, 0);
    uint8_t rec[12];
    for (int32_t p = 1; p <= n; ++p) {
      ASSERT_EQ(sort.GetSorted(p, rec).code, 0);
      ASSERT_EQ(platform::GetI32(rec), want[p - 1].second) << "place " << p;
      ASSERT_EQ(std::string(reinterpret_cast<char*>(rec + 5), 5), want[p - 1].first) << "place " << p;
    }
    EXPECT_EQ(sort.temp_file_used(), memory < 100000);
    if (memory < 100000) {
      EXPECT_EQ(sort.slots(), 3);
      EXPECT_GT(sort.pages_written(), 0);
      EXPECT_GT(sort.pages_read(), 0);
    } else {
      EXPECT_EQ(sort.slots(), 11);
      EXPECT_EQ(sort.records_per_page(), 65024 / 12);
    }
    sort.Release();
    EXPECT_TRUE(fs::is_empty("."));
  }
}

// Keys of len characters: `varying` random last characters (bytes above
// 127 and 0 among them) after a fixed start, so few varying characters
// make runs of equal keys and keys that differ in their last byte only.
std::vector<std::string> RandomKeys(std::mt19937& rng, int32_t n, int len, int varying, const std::string& alphabet) {
  std::vector<std::string> keys;
  for (int32_t r = 1; r <= n; ++r) {
    std::string k(static_cast<size_t>(len), 'K');
    for (int i = len - varying; i < len; ++i) k[static_cast<size_t>(i)] = alphabet[rng() % alphabet.size()];
    keys.push_back(k);
  }
  return keys;
}

// Every width of the key comparison (under 8 bytes, exactly 8, whole words,
// a last word overlapping the one before), in memory and spilled, records
// given with their suffix (Add) and without (AddKey): the records come out
// whole, in key order and equal keys in record order.
TEST_F(SortTest, EveryKeyLengthInMemoryAndSpilled) {
  const std::string alphabet("\0AB\x7F\x80\xFF", 6);
  const struct {
    int len;  // L
    int32_t n;
    int varying;
  } cases[] = {{0, 3000, 0},   {1, 3000, 1},     {4, 3000, 2},  {5, 3000, 5},   {6, 3000, 6},
               {7, 3000, 2},   {13, 3000, 13},   {14, 3000, 3}, {25, 3000, 25}, {25, 3000, 1},
               {30, 3000, 30}, {100, 1000, 100}, {100, 1000, 1}};
  std::mt19937 rng(5);
  for (const auto& c : cases) {
    const std::vector<std::string> keys = RandomKeys(rng, c.n, c.len, c.varying, alphabet);
    std::vector<int32_t> want(static_cast<size_t>(c.n));
    for (int32_t r = 1; r <= c.n; ++r) want[static_cast<size_t>(r - 1)] = r;
    std::stable_sort(want.begin(), want.end(),
                     [&](int32_t a, int32_t b) { return CompareKeys(keys[a - 1], keys[b - 1]) < 0; });
    for (const int64_t memory : {int64_t{720000}, int64_t{20000}}) {
      for (const bool suffixed : {true, false}) {
        SCOPED_TRACE("L " + std::to_string(c.len) + ", varying " + std::to_string(c.varying) + ", memory " +
                     std::to_string(memory) + (suffixed ? ", Add" : ", AddKey"));
        const int rec_size = c.len + 7;
        KeySort sort;
        ASSERT_EQ(sort.SetUp(rec_size, memory, "X.IND").code, 0);
        for (int32_t r = c.n; r >= 1; --r) {
          const std::string& k = keys[static_cast<size_t>(r - 1)];
          ASSERT_EQ((suffixed ? sort.Add(r, Suffixed(k, r)) : sort.AddKey(r, k)).code, 0);
        }
        ASSERT_EQ(sort.Sort().code, 0);
        EXPECT_EQ(sort.temp_file_used(), memory < 100000);
        std::vector<uint8_t> copy(static_cast<size_t>(rec_size));
        for (int32_t p = 1; p <= c.n; ++p) {
          const int32_t r = want[static_cast<size_t>(p - 1)];
          const uint8_t* rec = nullptr;
          ASSERT_EQ(sort.Sorted(p, &rec).code, 0) << "place " << p;
          ASSERT_EQ(platform::GetI32(rec), r) << "place " << p;
          ASSERT_EQ(rec[4], c.len + 2) << "place " << p;
          ASSERT_EQ(std::string(reinterpret_cast<const char*>(rec + 5), static_cast<size_t>(c.len + 2)),
                    Suffixed(keys[static_cast<size_t>(r - 1)], r))
              << "place " << p;
          const Bytes at(rec, rec + rec_size);
          ASSERT_EQ(sort.GetSorted(p, copy.data()).code, 0);
          ASSERT_EQ(copy, at) << "place " << p;
        }
      }
    }
  }
}

// The sort's steps say what went wrong and record nothing: Index_On
// records it.
TEST_F(SortTest, LimitAndErrors) {
  {
    KeySort sort;
    ASSERT_EQ(sort.SetUp(8, 720000, "X.IND").code, 0);  // L = 1
    for (int32_t r = 1; r <= 32767; ++r) ASSERT_EQ(sort.Add(r, Suffixed("k", r)).code, 0);
    const base::Fault refused = sort.Add(32768, Suffixed("k", 32768));
    EXPECT_EQ(refused.code, 212);
    EXPECT_EQ(refused.text, "Too many records to sort. (Index_On)");
    EXPECT_EQ(Code(), 0);
    // The refused record is not in the sort, which still sorts the others.
    EXPECT_EQ(sort.count(), 32767);
    ASSERT_EQ(sort.Sort().code, 0);
    const uint8_t* last = nullptr;
    ASSERT_EQ(sort.Sorted(32767, &last).code, 0);
    EXPECT_EQ(platform::GetI32(last), 32767);
  }
  const struct {
    const char* what;
    int64_t memory;
    long allocations;
    int code;
    const char* text;
  } setup[] = {
      {"no room for a record", 2000, -1, 217, "Insufficient memory available for sorting keys (Index_On)"},
      {"no memory for the buffers", 720000, 0, 217, "Insufficient memory to sort: X.IND"},
      {"no memory for the last page", 720000, 12, 217, "Insufficient memory to sort: X.IND"},
  };
  for (const auto& c : setup) {
    KeySort sort;
    platform::FailAllocationsAfter(c.allocations);
    const base::Fault fault = sort.SetUp(8, c.memory, "X.IND");
    platform::FailAllocationsAfter(-1);
    EXPECT_EQ(fault.code, c.code) << c.what;
    EXPECT_EQ(fault.text, c.text) << c.what;
  }
  KeySort sort;
  ASSERT_EQ(sort.SetUp(8, 720000, "X.IND").code, 0);
  ASSERT_EQ(sort.Add(1, Suffixed("k", 1)).code, 0);
  uint8_t rec[8];
  const base::Fault before = sort.GetSorted(0, rec);
  EXPECT_EQ(before.code, 254);
  EXPECT_EQ(before.text, "Sequence Number less than 0");
  const base::Fault after = sort.GetSorted(2, rec);
  EXPECT_EQ(after.code, 254);
  EXPECT_EQ(after.text, "Sequence Number greater than Max");
  EXPECT_EQ(Code(), 0);
}

TEST_F(SortTest, TemporaryFileFaults) {
  auto spill = [](KeySort& sort, const char* index_name = "X.IND") {
    base::Fault fault = sort.SetUp(8, 10000, index_name);
    for (int32_t r = 1; r <= 2000 && !fault; ++r)
      fault = sort.Add(r, Suffixed(std::string(1, static_cast<char>(r % 7)), r));
    if (!fault) fault = sort.Sort();
    return fault;
  };
  {
    // Whatever has the name the sort file once had is in nobody's way, and
    // is neither followed nor touched.
    std::ofstream("victim") << "precious";
    std::ofstream("843~~567.$$$") << "left by a killed build";
    fs::create_symlink("victim", "843~~567.$$$.link");
    KeySort sort;
    const base::Fault fault = spill(sort);
    EXPECT_EQ(fault.code, 0) << fault.text;
    EXPECT_TRUE(sort.temp_file_used());
    EXPECT_EQ(ReadBytes("victim"), (Bytes{'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'}));
    EXPECT_EQ(ReadBytes("843~~567.$$$").size(), 22u);
    EXPECT_TRUE(fs::is_symlink("843~~567.$$$.link"));
  }
  const struct {
    const char* what;
    const char* index_name;  // the scratch file goes to its directory
    bool inject;             // the first `op` fails with `code`
    platform::FileOp op;
    int code;
    const char* text;
  } faults[] = {
      {"a page write", "X.IND", true, platform::FileOp::kWrite, 101, "Write error - disk full. (Index_On)"},
      {"a page read", "X.IND", true, platform::FileOp::kRead, 100, "Read error reading sort page. (Index_On)"},
      {"no directory for the scratch file", "nodir/X.IND", false, platform::FileOp::kOpen, 2,
       "Failure sorting keys (Index_On)"},
  };
  for (const auto& f : faults) {
    SCOPED_TRACE(f.what);
    if (f.inject) db::testing::FailNth(f.op, 1, f.code);
    KeySort sort;
    const base::Fault fault = spill(sort, f.index_name);
    platform::SetFileFaultHook(nullptr);
    EXPECT_EQ(fault.code, f.code);
    EXPECT_EQ(fault.text, f.text);
  }
}

class BuildTest : public IndexTest {
 protected:
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

std::string& Bent() {
  static std::string bent;
  return bent;
}
int32_t& BendAt() {
  static int32_t at = 0;
  return at;
}
// The key of field A, but Bent() from record BendAt() on.
std::string BentKey() { return BendAt() > 0 && db::RecNo() >= BendAt() ? Bent() : KeyA(); }
std::string TooLong() { return std::string(101, 'k'); }

TEST_F(BuildTest, Errors) {
  const std::string long_name(76, 'N');
  const struct {
    const char* what;
    int32_t records;  // -1: no database open
    base::KeyMaker maker;
    std::string name;
    int16_t code;
    std::string text;
  } cases[] = {
      {"blank name", 2, KeyA, "   ", 220, "Index filename not specified. (Index_On)"},
      {"long name", 2, KeyA, long_name, 220,
       "Index filename longer than 79 characters: " + long_name + ".IND. (Index_On)"},
      {"no database", -1, KeyA, "X", 215, "Database not open attempting to index to X.IND. (Index_On)"},
      {"key over 100", 2, TooLong, "X", 216,
       "Key longer than 100 characters returned by user defined key maker. (Index_On)"},
      {"no directory", 2, KeyA, "nodir/X", 2, "Error creating index file: nodir/X.IND"},
      // The sort's own error is the report, not a second one after it.
      {"more records than the sort takes", 32768, KeyA, "X", 212, "Too many records to sort. (Index_On)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.records >= 0) {
      std::vector<std::string> recs;
      for (int32_t r = 0; r < c.records; ++r) recs.push_back(r % 2 ? "BB" : "AA");
      UseDb("B", {2}, recs);
    }
    ClearError();
    Index_On(c.maker, c.name);
    EXPECT_EQ(Code(), c.code);
    EXPECT_EQ(Text(), c.text);
    EXPECT_FALSE(IndexActive());
    db::CLOSEALL();
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"B.DBF"}));
}

TEST_F(BuildTest, AFailedBuildLeavesTheOldIndexAsItWas) {
  std::vector<std::string> recs;
  for (int i = 0; i < 50; ++i) recs.push_back(std::string(1, static_cast<char>('A' + i % 26)) + "x");
  UseDb("B", {2}, recs);
  Index_On(KeyA, "LOG");
  const Bytes old = ReadBytes("LOG.IND");
  Bent() = "X";
  BendAt() = 3;
  ClearError();
  Index_On(BentKey, "LOG");
  BendAt() = 0;
  EXPECT_EQ(Code(), 216);  // the key length error stands
  EXPECT_EQ(Text(), "Incorrect keylength returned by user defined key maker.\r\nExpected Length=  2\r\nKey=[X]");
  EXPECT_EQ(ReadBytes("LOG.IND"), old);
  EXPECT_EQ(Names(), (std::vector<std::string>{"B.DBF", "LOG.IND"}));
  // A full disk as the pages spill: the same.
  IndexUnit().SortMemory = 2500;  // three pages of 14 records: the 50 spill
  db::testing::FailNth(platform::FileOp::kWrite, 1, 101);
  ClearError();
  Index_On(KeyA, "LOG");
  platform::SetFileFaultHook(nullptr);
  IndexUnit().SortMemory = 720000;
  EXPECT_EQ(Code(), 101);
  EXPECT_EQ(Text(), "Write error - disk full. (Index_On)");
  EXPECT_EQ(ReadBytes("LOG.IND"), old);
  EXPECT_EQ(Names(), (std::vector<std::string>{"B.DBF", "LOG.IND"}));
}

// Both ways a build makes its new file: unnamed where the file system
// allows, and under its temporary name where it does not (the fault hook
// refuses the unnamed file).
bool& Named() {
  static bool named = false;
  return named;
}
// The step a child is killed at, once armed.
bool& Armed() {
  static bool armed = false;
  return armed;
}
platform::FileOp& DieAt() {
  static platform::FileOp op = platform::FileOp::kOpen;
  return op;
}
int KilledAt(platform::FileOp op) {
  if (op == platform::FileOp::kUnnamed && Named()) return 5;
  if (Armed() && op == DieAt()) _exit(9);
  return 0;
}

class BuildFileTest : public BuildTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    BuildTest::SetUp();
    Named() = GetParam();
    Armed() = false;
    platform::SetFileFaultHook(KilledAt);
  }
  // A process id that no longer runs.
  static long DeadPid() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
  }
};

INSTANTIATE_TEST_SUITE_P(NewFile, BuildFileTest, ::testing::Values(false, true),
                         [](const auto& test) { return test.param ? "Named" : "Unnamed"; });

TEST_P(BuildFileTest, AHaltDuringTheBuildRemovesTheHalfBuiltFile) {
  UseDb("B", {2}, {"BB", "AA", "CC", "DD"});
  Index_On(KeyA, "LOG");
  const Bytes old = ReadBytes("LOG.IND");
  Bent() = "X";
  BendAt() = 3;
  EXPECT_EXIT(
      {
        base::Shared().HaltOnError = true;
        Index_On(BentKey, "LOG");
      },
      ::testing::ExitedWithCode(216), "");  // the report goes to standard output
  BendAt() = 0;
  EXPECT_EQ(ReadBytes("LOG.IND"), old);
  EXPECT_EQ(Names(), (std::vector<std::string>{"B.DBF", "LOG.IND"}));
}

// A build killed at any of its file steps leaves the old index whole; what
// it leaves beside it (only a named new file, or one killed at the rename)
// goes at the next open.
TEST_P(BuildFileTest, AKilledBuildLeavesTheOldIndexAndNothingTheNextOpenKeeps) {
  const struct {
    const char* what;
    platform::FileOp unnamed_op, named_op;
    bool leftover_unnamed, leftover_named;  // a temporary name is left
  } cases[] = {
      {"the create", platform::FileOp::kUnnamed, platform::FileOp::kOpen, false, false},
      {"a page of the sort", platform::FileOp::kWrite, platform::FileOp::kWrite, false, true},
      {"the sync", platform::FileOp::kSync, platform::FileOp::kSync, false, true},
      {"the rename", platform::FileOp::kRename, platform::FileOp::kRename, true, true},
  };
  std::vector<std::string> recs;
  for (int i = 0; i < 300; ++i) recs.push_back(std::string(1, static_cast<char>('A' + i * 7 % 26)) + "kz");
  UseDb("K", {2, 1}, recs);
  IndexUnit().SortMemory = 2500;  // the keys spill to the sort's scratch file
  Index_On(KeyA, "K");
  ASSERT_EQ(Code(), 0) << Text();
  CloseIndexes();
  const Bytes old = ReadBytes("K.IND");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const pid_t child = fork();
    if (child == 0) {
      DieAt() = GetParam() ? c.named_op : c.unnamed_op;
      Armed() = true;
      Index_On(KeyB, "K");  // another key length: a finished build would show
      _exit(2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 9) << "the child never reached the step";
    EXPECT_EQ(ReadBytes("K.IND"), old);
    std::vector<std::string> left = {"K.DBF", "K.IND"};
    if (GetParam() ? c.leftover_named : c.leftover_unnamed) left.push_back(platform::TemporaryName("K.IND", child));
    EXPECT_EQ(Names(), left);
    SetIndex(KeyA, "K", 1);
    EXPECT_EQ(Code(), 0) << Text();
    EXPECT_EQ(Names(), (std::vector<std::string>{"K.DBF", "K.IND"}));
    CloseIndexes();
  }
  IndexUnit().SortMemory = 720000;
}

// Leftovers of killed builds, in today's form and in the form builds used
// before ("K.IND.<pid>-<n>~"), go at the next open or build when their
// process no longer runs; nothing else does.
TEST_P(BuildFileTest, TheNextOpenOrBuildRemovesLeftoversOfKilledBuildsOnly) {
  UseDb("K", {2}, {"BB", "AA"});
  Index_On(KeyA, "K");
  CloseIndexes();
  for (const bool open : {true, false}) {
    SCOPED_TRACE(open ? "open" : "build");
    const std::string dead = platform::TemporaryName("K.IND", DeadPid());
    const std::string earlier = "K.IND." + std::to_string(DeadPid()) + "-3~";
    const std::string running = "K.IND." + std::to_string(getppid()) + "-1~";
    const std::string other = "L.IND." + std::to_string(DeadPid()) + "-1~";
    const std::string link = "K.IND." + std::to_string(DeadPid()) + "-2~";
    for (const std::string& name : {dead, earlier, running, other}) std::ofstream(name) << "megabytes";
    fs::create_symlink("K.DBF", link);
    if (open) {
      SetIndex(KeyA, "K", 1);
    } else {
      Index_On(KeyA, "K");
    }
    EXPECT_EQ(Code(), 0) << Text();
    std::vector<std::string> kept = {"K.DBF", "K.IND", running, other, link};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(Names(), kept);
    CloseIndexes();
    for (const std::string& name : {running, other, link}) fs::remove(name);
  }
}

// An index that is a symbolic link stays one: the rebuilt file takes the
// place of the file it leads to.
TEST_P(BuildFileTest, ALinkedIndexStaysALink) {
  UseDb("K", {2, 1}, {"BBx", "AAy"});
  fs::create_directory("real");
  Index_On(KeyA, "real/K.IND");
  fs::create_symlink("real/K.IND", "K.IND");
  Index_On(KeyB, "K");
  ASSERT_EQ(Code(), 0) << Text();
  EXPECT_TRUE(fs::is_symlink("K.IND"));
  EXPECT_EQ(ReadBytes("K.IND"), ReadBytes("real/K.IND"));
  EXPECT_EQ(AnchorOf(ReadBytes("real/K.IND")).KeyLen, 1);  // the new one, of field B
  EXPECT_EQ(Names(), (std::vector<std::string>{"K.DBF", "K.IND", "real"}));
}

TEST_F(BuildTest, LargestBuildSpillsAndTheNextRecordIsRefused) {
  std::vector<std::string> recs;
  std::mt19937 rng(11);
  for (int i = 0; i < 32767; ++i) {
    std::string k(25, ' ');
    for (int j = 0; j < 6; ++j) k[j] = static_cast<char>('A' + rng() % 26);
    recs.push_back(k);
  }
  UseDb("BIG", {25}, recs);
  Index_On(KeyA, "BIG");
  ASSERT_EQ(Code(), 0) << Text();
  EXPECT_TRUE(IndexUnit().LastSort.TempFile);
  EXPECT_GT(IndexUnit().LastSort.PagesRead, 0);
  EXPECT_EQ(Names(), (std::vector<std::string>{"BIG.DBF", "BIG.IND"}));
  const std::vector<int32_t> order = Forward();
  ASSERT_EQ(order.size(), 32767u);
  for (size_t i = 1; i < order.size(); ++i) {
    const std::string& a = recs[order[i - 1] - 1];
    const std::string& b = recs[order[i] - 1];
    ASSERT_TRUE(a < b || (a == b && order[i - 1] < order[i])) << i;
  }
  Append({"ZZZZZZ"});  // record 32,768: appends are fine, a rebuild is not
  EXPECT_EXIT(
      {
        base::Shared().HaltOnError = true;
        Index_On(KeyA, "BIG");
      },
      ::testing::ExitedWithCode(212), "");
}

// The file the build rule gives for these keys (record r holds keys[r - 1]):
// keys sorted, equal ones by record number; a node holds the middle place of
// its range moved back to the first of its run of equal keys, and numbers
// its left and then its right child; the left subtree comes first.
Bytes RuleImage(const std::vector<std::string>& keys, uint8_t L) {
  const auto n = static_cast<int32_t>(keys.size());
  std::vector<int32_t> place(static_cast<size_t>(n));
  for (int32_t r = 1; r <= n; ++r) place[static_cast<size_t>(r - 1)] = r;
  std::stable_sort(place.begin(), place.end(),
                   [&](int32_t a, int32_t b) { return CompareKeys(keys[a - 1], keys[b - 1]) < 0; });
  auto key_at = [&](int32_t p) -> const std::string& { return keys[place[p - 1] - 1]; };
  std::vector<TreeNode> nodes(static_cast<size_t>(n));
  int32_t next = 1;
  std::function<void(int32_t, int32_t, int32_t, int32_t)> build = [&](int32_t lo, int32_t hi, int32_t node,
                                                                      int32_t parent) {
    if (lo > hi) return;
    int32_t m = (lo + hi) / 2;
    while (m > lo && key_at(m - 1) == key_at(m)) --m;
    const int32_t left = m - 1 < lo ? 0 : ++next;
    const int32_t right = m + 1 > hi ? 0 : ++next;
    nodes[static_cast<size_t>(node - 1)] = {place[m - 1], right, left, parent, key_at(m)};
    build(lo, m - 1, left, node);
    build(m + 1, hi, right, node);
  };
  build(1, n, 1, 0);
  return IndexImage(L, place.front(), place.back(), n, nodes);
}

TEST_F(BuildTest, TheFileIsTheTreeOfTheBuildRule) {
  const std::string alphabet(" AB~\x80\xFF");
  const struct {
    int len;  // L; 0 builds with KeyNone over a field of 2
    int32_t n;
    int varying;
    int64_t memory;
  } cases[] = {{1, 200, 1, 720000},    {3, 1500, 1, 720000}, {3, 1500, 1, 6000},    {4, 1000, 0, 720000},
               {4, 1000, 0, 6000},     {0, 700, 0, 6000},    {8, 1000, 8, 6000},    {9, 1000, 2, 6000},
               {25, 2000, 25, 720000}, {25, 2000, 2, 6000},  {100, 600, 100, 6000}, {100, 600, 1, 720000}};
  std::mt19937 rng(9);
  for (const auto& c : cases) {
    SCOPED_TRACE("L " + std::to_string(c.len) + ", n " + std::to_string(c.n) + ", varying " +
                 std::to_string(c.varying) + ", memory " + std::to_string(c.memory));
    const int field = c.len > 0 ? c.len : 2;
    const std::vector<std::string> fields = RandomKeys(rng, c.n, field, c.len > 0 ? c.varying : 2, alphabet);
    UseDb("R", {static_cast<uint8_t>(field)}, fields);
    IndexUnit().SortMemory = static_cast<int32_t>(c.memory);
    Index_On(c.len > 0 ? KeyA : KeyNone, "R");
    ASSERT_EQ(Code(), 0) << Text();
    EXPECT_EQ(IndexUnit().LastSort.TempFile, c.memory < 100000);
    std::vector<std::string> keys = fields;
    if (c.len == 0)
      for (std::string& k : keys) k.clear();
    const Bytes want = RuleImage(keys, static_cast<uint8_t>(c.len));
    const Bytes got = ReadBytes("R.IND");
    ASSERT_EQ(got.size(), want.size());
    const size_t R = static_cast<size_t>(c.len) + 21;
    for (size_t at = 0; at < got.size(); ++at)
      ASSERT_EQ(got[at], want[at]) << "record " << at / R << ", byte " << at % R;
    db::CLOSEALL();
  }
  IndexUnit().SortMemory = 720000;
}

// The order a build opens takes the image the build wrote as its cache
// instead of reading the file back: its nodes are the file's.
TEST_F(BuildTest, TheOrderOpenedAfterABuildCachesTheFileItWrote) {
  std::mt19937 rng(4);
  for (const int32_t n : {0, 1, 2, 700}) {
    SCOPED_TRACE(n);
    UseDb("C", {6}, RandomKeys(rng, n, 6, 2, "AB"));
    IndexUnit().SortMemory = 3000;  // the 700 spill
    Index_On(KeyA, "C");
    IndexUnit().SortMemory = 720000;
    ASSERT_EQ(Code(), 0) << Text();
    const Ind* x = OrderOf(1);
    ASSERT_TRUE(x->CacheOn);
    const Bytes file = ReadBytes("C.IND");
    ASSERT_EQ(static_cast<size_t>(x->Cached * x->NodeSize), file.size());
    const uint8_t* cache = x->Cache.get();
    EXPECT_EQ(Bytes(cache + x->NodeSize, cache + file.size()), Bytes(file.begin() + x->NodeSize, file.end()));
    EXPECT_EQ(Forward().size(), static_cast<size_t>(n));
    Append({"AAAAAA"});
    EXPECT_EQ(Forward().size(), static_cast<size_t>(n) + 1);
    db::CLOSEALL();
  }
}

// The spinner turns and the keyboard is looked at while a build runs, but
// not at every comparison or record.
int& Ticks() {
  static int ticks = 0;
  return ticks;
}
void CountTick() { ++Ticks(); }

TEST_F(BuildTest, TheSpinnerTurnsAtASaneRate) {
  std::mt19937 rng(3);
  UseDb("T", {10}, RandomKeys(rng, 20000, 10, 10, "ABCDEFGHIJ"));
  const auto saved = base::Shared().DbfHooks.DiskActivityTick;
  base::Shared().DbfHooks.DiskActivityTick = CountTick;
  Ticks() = 0;
  Index_On(KeyA, "T");
  base::Shared().DbfHooks.DiskActivityTick = saved;
  ASSERT_EQ(Code(), 0) << Text();
  EXPECT_GE(Ticks(), 100);
  EXPECT_LE(Ticks(), 2000);
}

TEST_F(BuildTest, ProgressLines) {
  UseDb("B", {2}, {"BB", "AA", "CC"});
  platform::ClrScr();
  Index_On(KeyA, "Q");
  EXPECT_EQ(platform::ScreenRow(0).substr(0, 10), std::string(10, ' '));  // off: nothing
  IndexUnit().ShowBuildProgress = true;
  Index_On(KeyA, "Q");
  EXPECT_EQ(platform::ScreenRow(0).substr(0, 22), "Creating Index File...");
  EXPECT_EQ(platform::ScreenRow(1).substr(0, 6), "    3 ");
}

}  // namespace
}  // namespace korvelt::index::testing
