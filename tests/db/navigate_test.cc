// Navigation: the state table, SKIP over hidden records, what a scan reads
// from the file, and every call into the index engine through a test
// double that fills IndexHooks.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "db_test_util.h"

namespace korvelt::db::testing {
namespace {

// Five records "r1".."r5"; a '*' in `deleted` marks that record deleted.
void MakeFive(const std::string& deleted) {
  // Each record string starts with its flag byte, '*' for deleted and a space otherwise, followed
  // by the two-character NAME; `deleted` must hold at least five characters.
  std::vector<std::string> r;
  for (int i = 1; i <= 5; ++i) r.push_back(std::string(1, deleted[i - 1] == '*' ? '*' : ' ') + "r" + std::to_string(i));
  WriteBytes("FIVE.DBF", Dbase3({{"NAME", 'C', 2}}, r));
}

// Reads the current workarea's record image: byte 0 is the deletion flag and NAME starts at 1, so
// index 2 is the digit of "rN" and only record 3 is rejected, as the filter cases expect.
bool RejectThree() { return CurrentWorkArea().RecBuf[1 + 1] != '3'; }

// One row of the navigation table: a file, the hiding and filter settings, the moves made after
// USE, and the record number, end flags and NAME text expected afterwards.
struct NavCase {
  const char* what;
  std::string deleted;  // 5 characters; "" = an empty file
  bool hide;
  bool filter;
  std::function<void()> moves;
  int32_t recno;
  bool eof;
  bool bof;
  std::string buffer;  // NAME slot afterwards; "  " = blanked
};

// Past the end is RecCount + 1 (6 here), with the buffer blanked and Eof set, while above the top
// stays on record 1 with Bof set. GO clamps its target (0 to 1, 9 to 5) and will land on a hidden
// record. GoTop, GoBottom and SKIP pass hidden and filtered records. On an empty file every move
// leaves record 0 with both flags set.
std::vector<NavCase> NavCases() {
  // clang-format off
  return {
      {"empty: GoTop changes nothing", "", false, false, [] { GoTop(); }, 0, true, true, "  "},
      {"empty: GoBottom changes nothing", "", false, false, [] { GoBottom(); }, 0, true, true, "  "},
      {"empty: SKIP 1", "", false, false, [] { SKIP(1); }, 0, true, true, "  "},
      {"empty: GO 5", "", false, false, [] { GO(5); }, 0, true, true, "  "},
      {"after USE: first record", "-----", false, false, [] {}, 1, false, false, "r1"},
      {"GO 0 reads record 1", "-----", false, false, [] { GO(3); GO(0); }, 1, false, false, "r1"},
      {"GO 9 reads the last", "-----", false, false, [] { GO(9); }, 5, false, false, "r5"},
      {"SKIP 1 from the last: past the end", "-----", false, false, [] { GO(5); SKIP(1); }, 6, true, false, "  "},
      {"SKIP 1 past the end does nothing", "-----", false, false, [] { GO(5); SKIP(1); SKIP(1); }, 6, true, false, "  "},
      {"SKIP -1 from past the end", "-----", false, false, [] { GO(5); SKIP(1); SKIP(-1); }, 5, false, false, "r5"},
      {"SKIP -1 from record 1: at the top", "-----", false, false, [] { SKIP(-1); }, 1, false, true, "r1"},
      {"SKIP -1 at the top does nothing", "-----", false, false, [] { SKIP(-1); GO(1); SKIP(-1); SKIP(-1); }, 1, false, true, "r1"},
      {"SKIP -3 from record 2", "-----", false, false, [] { GO(2); SKIP(-3); }, 1, false, true, "r1"},
      {"SKIP 3 from record 4 hits the end", "-----", false, false, [] { GO(4); SKIP(3); }, 6, true, false, "  "},
      {"SKIP 0 does nothing", "-----", false, false, [] { GO(3); SKIP(0); }, 3, false, false, "r3"},
      {"SKIP 2", "-----", false, false, [] { SKIP(2); }, 3, false, false, "r3"},
      {"GoBottom", "-----", false, false, [] { GoBottom(); }, 5, false, false, "r5"},
      {"deleted but shown", "*-*--", false, false, [] { GoTop(); SKIP(1); }, 2, false, false, "r2"},
      {"hidden: GoTop passes 1 and 2", "**---", true, false, [] { GoTop(); }, 3, false, false, "r3"},
      {"hidden: SKIP -1 from 3 ends on 3 at the top", "**---", true, false, [] { GoTop(); SKIP(-1); }, 3, false, true, "r3"},
      {"hidden: SKIP 2 from 1 passes 2 and 4", "-*-*-", true, false, [] { SKIP(2); }, 5, false, false, "r5"},
      {"hidden: SKIP -2 from 5 passes 4", "---*-", true, false, [] { GO(5); SKIP(-2); }, 2, false, false, "r2"},
      {"hidden: SKIP 1 from 4 passes 5 to the end", "----*", true, false, [] { GO(4); SKIP(1); }, 6, true, false, "  "},
      {"hidden: GoBottom passes 5", "----*", true, false, [] { GoBottom(); }, 4, false, false, "r4"},
      {"hidden: every record, GoBottom ends past the end", "*****", true, false, [] { GoBottom(); }, 6, true, false, "  "},
      {"hidden: every record, GoTop ends past the end", "*****", true, false, [] { GoTop(); }, 6, true, false, "  "},
      {"hidden: GO reaches a deleted record", "-*---", true, false, [] { GO(2); }, 2, false, false, "r2"},
      {"filter: GoTop", "-----", false, true, [] { GO(3); GoTop(); }, 1, false, false, "r1"},
      {"filter: SKIP 2 passes 3", "-----", false, true, [] { SKIP(2); }, 4, false, false, "r4"},
      {"filter and hidden together", "-*---", true, true, [] { SKIP(1); }, 4, false, false, "r4"},
      {"SKIP 1 four times", "-----", false, false, [] { for (int i = 0; i < 4; ++i) SKIP(1); }, 5, false, false, "r5"},
      {"SKIP 1 from the top", "-----", false, false, [] { SKIP(-1); SKIP(1); }, 2, false, false, "r2"},
      {"hidden: SKIP 1 from 1 passes 2", "-*---", true, false, [] { SKIP(1); }, 3, false, false, "r3"},
      {"hidden: SKIP 1 from 2 passes 3 and 4", "--**-", true, false, [] { GO(2); SKIP(1); }, 5, false, false, "r5"},
      {"hidden: SKIP 1 from 3 passes 4 and 5 to the end", "---**", true, false, [] { GO(3); SKIP(1); }, 6, true, false, "  "},
      {"SKIP 1 after a failed GO clears the error", "-----", false, false, [] { GO(-1); SKIP(1); }, 2, false, false, "r2"},
      {"SKIP 1 shows a record replaced before it", "-----", false, false,
       [] {
         GO(3);
         // FieldAddress(1) points at NAME's length byte, so the characters go one byte further on;
         // SKIP from 2 must then show the new text, not a copy of record 3 read before the
         // REPLACE.
         std::memcpy(static_cast<uint8_t*>(FieldAddress(1)) + 1, "x3", 2);
         REPLACE();
         GO(2);
         SKIP(1);
       },
       3, false, false, "x3"},
      {"SKIP 1 shows a record appended after it", "-----", false, false,
       [] {
         // The buffer still holds record 1; given new NAME text, APPEND adds record 6, and SKIP
         // from 5 must find it rather than the end counted before the append.
         std::memcpy(static_cast<uint8_t*>(FieldAddress(1)) + 1, "r6", 2);
         APPEND();
         GO(5);
         SKIP(1);
       },
       6, false, false, "r6"},
      {"hidden: SKIP 1 passes a record deleted before it", "-----", true, false,
       [] {
         GO(3);
         // With hiding on, deleting record 3 after it was read must still make SKIP from 2 pass
         // over it.
         DELETE();
         GO(2);
         SKIP(1);
       },
       4, false, false, "r4"},
      {"SKIP 1 shows a record recalled before it", "--*--", true, false,
       [] {
         GO(3);
         // Record 3 starts deleted and hidden; after RECALL, SKIP from 2 must stop on it.
         RECALL();
         GO(2);
         SKIP(1);
       },
       3, false, false, "r3"},
  };
  // clang-format on
}

using NavigateTest = DbTest;

// Every case with the read-ahead block USE sets up (the file fits in it),
// with blocks of two records (moves start and end at either end of a
// block) and with none (each record read from the file).
TEST_F(NavigateTest, StateTableAndHiddenRecords) {
  // -1 keeps the capacity USE chose; 2 and 0 replace it, and ForgetReadAhead drops any block read
  // under the old size.
  for (int32_t capacity : {-1, 2, 0}) {
    for (const NavCase& c : NavCases()) {
      SCOPED_TRACE(std::string(c.what) + (capacity < 0 ? "" : ", read-ahead of " + std::to_string(capacity)));
      if (c.deleted.empty()) {
        WriteBytes("FIVE.DBF", Dbase3({{"NAME", 'C', 2}}, {}));
      } else {
        MakeFive(c.deleted);
      }
      // Hiding stays off while USE reads the first record; each case's own setting applies only to
      // its moves.
      base::Shared().HideDeleted = false;
      CBuffer b({2});
      USE("FIVE", b.data(), b.size());
      ASSERT_EQ(Code(), 0) << Text();
      if (capacity >= 0) {
        Area().Ahead.capacity = capacity;
        ForgetReadAhead(Area());
      }
      base::Shared().HideDeleted = c.hide;
      Area().Filter = c.filter ? RejectThree : nullptr;
      c.moves();
      // Every case, the failed GO included, must end with no error left standing.
      EXPECT_EQ(Code(), 0) << Text();
      EXPECT_EQ(Text(), "");
      EXPECT_EQ(RecNo(), c.recno);
      EXPECT_EQ(Eof(), c.eof);
      EXPECT_EQ(Bof(), c.bof);
      EXPECT_EQ(b.get(0), c.buffer);
      CLOSEALL();
    }
  }
}

TEST_F(NavigateTest, RecVisibleFollowsFlagSwitchAndFilter) {
  // Record 3 is deleted but counts as visible until HideDeleted is set; a filter returning false
  // hides record 2, which is not deleted.
  MakeFive("--*--");
  CBuffer b({2});
  EXPECT_TRUE(RecVisible()) << "no database: visible";
  USE("FIVE", b.data(), b.size());
  GO(3);
  EXPECT_TRUE(RecVisible());
  base::Shared().HideDeleted = true;
  EXPECT_FALSE(RecVisible());
  GO(2);
  EXPECT_TRUE(RecVisible());
  Area().Filter = [] { return false; };
  EXPECT_FALSE(RecVisible());
}

TEST_F(NavigateTest, OperationsWithoutADatabaseReport215WithTheirTag) {
  // RecCount and RecNo report the error as well and return 0.
  const std::vector<std::pair<std::string, std::function<void()>>> ops = {
      {"GoTop", [] { GoTop(); }},
      {"GoBottom", [] { GoBottom(); }},
      {"SKIP", [] { SKIP(1); }},
      {"GO", [] { GO(1); }},
      {"RecCount", [] { EXPECT_EQ(RecCount(), 0); }},
      {"RecNo", [] { EXPECT_EQ(RecNo(), 0); }},
  };
  for (const auto& [tag, op] : ops) {
    // A standing error is kept by later operations (see the GoBottom test below), so without this
    // each op would report GoTop's tag.
    ClearError();
    op();
    EXPECT_EQ(Code(), 215) << tag;
    EXPECT_EQ(Text(), "No database in use. (" + tag + ")");
  }
}

TEST_F(NavigateTest, ReadErrorWhilePassingHiddenRecordsStopsTheMove) {
  MakeFive("**---");
  CBuffer b({2});
  USE("FIVE", b.data(), b.size());
  base::Shared().HideDeleted = true;
  Area().Ahead.capacity = 0;  // one read per record
  ForgetReadAhead(Area());
  FailNth(platform::FileOp::kRead, 2, 100, true);  // record 1 reads, record 2 fails
  GoTop();
  EXPECT_EQ(Code(), 100);
  // GoTop stops on the record whose read failed instead of going on to record 3.
  EXPECT_EQ(Area().RecNo, 2);
}

TEST_F(NavigateTest, GoBottomPassesAnUnreadableRecordAndKeepsTheFirstError) {
  MakeFive("----*");
  CBuffer b({2});
  USE("FIVE", b.data(), b.size());
  base::Shared().HideDeleted = true;
  Area().Ahead.capacity = 0;  // one read per record
  ForgetReadAhead(Area());
  FailNth(platform::FileOp::kRead, 2, 100);  // record 5 reads (hidden), record 4 fails, record 3 reads
  // Unlike GoTop above, this move goes on past the failed record and settles on visible record 3.
  GoBottom();
  EXPECT_EQ(RecNo(), 3) << "the record before";
  EXPECT_EQ(b.get(0), "r3");
  GoBottom();  // RecNo above cleared the state; the move itself must not
  FailNth(platform::FileOp::kRead, 2, 100);
  ForgetReadAhead(Area());
  // The same failure again; the later successful read of record 3 leaves code 100 and the file
  // name in the text as they were.
  GoBottom();
  EXPECT_EQ(Code(), 100) << "the first error stands";
  EXPECT_EQ(Text(), "(FIVE.DBF)");
  EXPECT_EQ(Area().RecNo, 3);
}

TEST_F(NavigateTest, TheLargestCountStillHasAPositionPastTheEnd) {
  // Records of the deletion flag alone, in a sparse file: zero bytes are
  // present records.
  Bytes header = Dbase3({}, {}, kMaxRecordsDbase3);
  // Drops the last byte Dbase3 produced, so that the resize below makes the file exactly the
  // header plus one byte per record.
  header.pop_back();
  WriteBytes("BIG.DBF", header);
  std::filesystem::resize_file("BIG.DBF", header.size() + uint64_t{kMaxRecordsDbase3});
  // One byte per record: the buffer holds nothing but the deletion flag.
  uint8_t flag = 0;
  USE("BIG", &flag, 1);
  ASSERT_EQ(Code(), 0) << Text();
  EXPECT_EQ(RecCount(), kMaxRecordsDbase3);
  GoBottom();
  EXPECT_EQ(RecNo(), kMaxRecordsDbase3);
  SKIP(1);
  // Past the end is one above the record count, the state table's rule; at this count that is
  // INT32_MAX itself.
  EXPECT_EQ(RecNo(), INT32_MAX);
  EXPECT_TRUE(Eof());
  SKIP(-1);
  EXPECT_EQ(RecNo(), kMaxRecordsDbase3);
  // GO with the largest number clamps to the last record, just as GO 9 does with five records.
  GO(INT32_MAX);
  EXPECT_EQ(RecNo(), kMaxRecordsDbase3);
  APPEND();
  EXPECT_EQ(Code(), 212) << "no record number is left";
  EXPECT_EQ(RecCount(), kMaxRecordsDbase3);
  CLOSEALL();
  // The refused APPEND left the file size unchanged.
  EXPECT_EQ(std::filesystem::file_size("BIG.DBF"), header.size() + uint64_t{kMaxRecordsDbase3});
  // One record more than a record number can reach: refused, not cut.
  std::filesystem::resize_file("BIG.DBF", header.size() + uint64_t{kMaxRecordsDbase3} + 1);
  USE("BIG", &flag, 1);
  EXPECT_EQ(Code(), 212);
  EXPECT_EQ(Text(), "BIG.DBF holds more records than can be numbered. (USE)");
  // The refused USE leaves the workarea closed.
  EXPECT_FALSE(Area().InUse);
}

// What the kernel has handed this process by read calls so far
// (/proc/self/io): bytes and calls, less the read of the counters itself.
struct ReadCounters {
  uint64_t bytes = 0;
  uint64_t calls = 0;
};
// Parses the rchar and syscr lines; each number starts 7 characters in, after the label and its
// space.
bool ReadCountersNow(ReadCounters* out) {
  const int fd = open("/proc/self/io", O_RDONLY);
  if (fd < 0) return false;
  char text[512];
  // One byte is held back so that the text can be NUL-terminated for strstr.
  const ssize_t got = read(fd, text, sizeof text - 1);
  close(fd);
  if (got <= 0) return false;
  text[got] = 0;
  const char* bytes = std::strstr(text, "rchar: ");
  const char* calls = std::strstr(text, "syscr: ");
  if (!bytes || !calls) return false;
  // The counters shown leave out this read; the next look will count it.
  static uint64_t own_bytes = 0, own_calls = 0;
  // own_bytes and own_calls add up every earlier probe's read, which the kernel shows only from
  // the next look on. Subtracting them leaves the reads made by everything else, so a before/after
  // difference holds the scan's reads alone.
  out->bytes = std::strtoull(bytes + 7, nullptr, 10) - own_bytes;
  out->calls = std::strtoull(calls + 7, nullptr, 10) - own_calls;
  own_bytes += static_cast<uint64_t>(got);
  own_calls += 1;
  return true;
}

// A scan forward or back reads each byte of the records from the file once,
// in blocks of the read-ahead's size; at either end of the file as well.
TEST_F(NavigateTest, ScansReadEachRecordByteOnce) {
  ReadCounters probe;
  if (!ReadCountersNow(&probe)) GTEST_SKIP() << "no /proc/self/io here";
  struct Scan {
    const char* what;
    std::function<void()> run;
  } scans[] = {
      {"forward",
       [] {
         GoTop();
         while (!Eof()) SKIP(1);
       }},
      {"back",
       [] {
         GoBottom();
         while (!Bof()) SKIP(-1);
       }},
      {"forward two at a time",
       [] {
         GoTop();
         while (!Eof()) SKIP(2);
       }},
  };
  // Each scan of the open file, with blocks of `capacity` records (0: as
  // USE sets them up).
  auto scan_all = [&](int32_t records, uint64_t rec_len, std::vector<int32_t> capacities) {
    // room is the capacity USE set up; a 0 in `capacities` stands for it, and no listed size may
    // exceed it.
    const int32_t room = Area().Ahead.capacity;
    for (int32_t capacity : capacities) {
      ASSERT_LE(capacity, room);
      if (capacity == 0) capacity = room;
      for (const Scan& scan : scans) {
        SCOPED_TRACE(std::string(scan.what) + ", blocks of " + std::to_string(capacity));
        Area().Ahead.capacity = capacity;
        // Expected reads are records divided by capacity, rounded up: 10 records in blocks of 3
        // take 4 reads (3, 3, 3 and 1), 30 bytes in all at 3 bytes per record.
        const int32_t blocks = (records + capacity - 1) / capacity;
        // Each scan starts with nothing buffered, so its first move reads from the file.
        ForgetReadAhead(Area());
        Area().Ahead.last = 0;
        ReadCounters before, after;
        ASSERT_TRUE(ReadCountersNow(&before));
        scan.run();
        ASSERT_TRUE(ReadCountersNow(&after));
        // Each record byte is read exactly once: no block overlaps another, a short last block
        // reads only what remains, and no other bytes are read.
        EXPECT_EQ(after.bytes - before.bytes, records * rec_len);
        EXPECT_EQ(after.calls - before.calls, static_cast<uint64_t>(blocks));
      }
    }
  };
  std::vector<std::string> records;
  // The leading space is the live flag; i % 10 keeps NAME at two characters, so record 10 is "r0".
  for (int i = 1; i <= 10; ++i) records.push_back(" r" + std::to_string(i % 10));
  WriteBytes("TEN.DBF", Dbase3({{"NAME", 'C', 2}}, records));
  CBuffer b({2});
  USE("TEN", b.data(), b.size());
  ASSERT_EQ(Code(), 0) << Text();
  // 3 leaves a short last block, 5 divides the file evenly, 10 takes it in one read, and 0 uses
  // USE's own size; each record is 3 bytes, the flag plus NAME.
  scan_all(10, 3, {3, 5, 10, 0});
  CLOSEALL();
  // The message database, several blocks of the size USE sets up.
  std::vector<FieldSpec> specs;
  // Every field becomes a character field of the same length, which keeps each record at
  // kMessageRecordLength bytes.
  for (const FieldDef& f : MessageFields()) specs.push_back({f.Name, 'C', f.Len});
  WriteBytes("MSG.DBF", Dbase3(specs, std::vector<std::string>(700, " message")));
  std::vector<uint8_t> msg(kMessageBufferSize);
  USE("MSG", msg.data(), kMessageBufferSize);
  ASSERT_EQ(Code(), 0) << Text();
  // Fewer than 350 records per block makes the 700 records span at least three blocks.
  ASSERT_LT(Area().Ahead.capacity, 700 / 2);
  scan_all(700, kMessageRecordLength, {0});
}

// The index engine's double: an order of record numbers and a log of the
// slots called (IndexActive is asked so often that it is not logged).
struct FakeIndex {
  bool active = true;
  // Record numbers in index order; pos is an index into this vector.
  std::vector<int32_t> order;
  size_t pos = 0;
  // eof and bof are what IndexEOF and IndexBOF report.
  bool eof = false;
  bool bof = false;
  bool sync_error = false;  // SyncIndex reports 222, as a damaged index would
  std::vector<std::string> log;
};
// One shared instance: the hook lambdas capture nothing and reach the double through this
// function, and IndexedTest::SetUp resets it.
FakeIndex& Fx() {
  static FakeIndex fx;
  return fx;
}
void Log(const char* slot) { Fx().log.push_back(slot); }

void FillIndexHooks() {
  base::IndexHookTable& t = base::Shared().IndexHooks;
  t.IndexActive = [] { return Fx().active; };
  // Called after the engine moved by record number: eof is set past the end, and pos moves to the
  // current record's place in order, staying put when the record is not listed.
  t.SyncIndex = [] {
    Log("SyncIndex");
    FakeIndex& f = Fx();
    f.eof = RecNo() > RecCount();
    for (size_t i = 0; i < f.order.size(); ++i)
      if (f.order[i] == CurrentWorkArea().RecNo) f.pos = i;
    if (f.sync_error) base::Fail(222, "index said no");
  };
  // At the last entry pos stays and the same number comes back with eof set, which the engine
  // takes as the end.
  t.FindNextRec = [] {
    Log("FindNextRec");
    FakeIndex& f = Fx();
    if (f.pos + 1 < f.order.size()) {
      ++f.pos;
      f.bof = false;
    } else {
      f.eof = true;
    }
    return f.order[f.pos];
  };
  // At the first entry the same number comes back with bof set.
  t.FindPriorRec = [] {
    Log("FindPriorRec");
    FakeIndex& f = Fx();
    if (f.pos > 0) {
      --f.pos;
      f.eof = false;
    } else {
      f.bof = true;
    }
    return f.order[f.pos];
  };
  t.FindFirstRec = [] {
    Log("FindFirstRec");
    Fx().pos = 0;
    Fx().eof = Fx().bof = false;
    return Fx().order.front();
  };
  t.FindLastRec = [] {
    Log("FindLastRec");
    Fx().pos = Fx().order.size() - 1;
    Fx().eof = Fx().bof = false;
    return Fx().order.back();
  };
  t.IndexEOF = [] {
    Log("IndexEOF");
    return Fx().eof;
  };
  t.IndexBOF = [] {
    Log("IndexBOF");
    return Fx().bof;
  };
  t.AppendKeys = [] { Log("AppendKeys"); };
  t.IndexFileName = [](uint8_t&) {
    Log("IndexFileName");
    return std::string();
  };
  t.SaveKeys = [] { Log("SaveKeys"); };
  t.ReplaceKeys = [] { Log("ReplaceKeys"); };
  t.IndexKeyMaker = [](uint8_t&) -> base::KeyMaker {
    Log("IndexKeyMaker");
    return nullptr;
  };
  t.SetIndexBOF = [] {
    Log("SetIndexBOF");
    Fx().bof = true;
  };
  t.CloseIndexes = [] { Log("CloseIndexes"); };
  // Tells the engine an index engine exists; AnInactiveIndexIsNeverCalled clears this to show that
  // no slot is called without it.
  base::Shared().IndexPresent = true;
}

class IndexedTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    Fx() = FakeIndex{};
    // The index order is 3 1 5 2 4. The index is inactive during USE, so the open reads record 1
    // by number, and the log is cleared so each test sees only its own calls.
    Fx().order = {3, 1, 5, 2, 4};
    FillIndexHooks();
    Fx().active = false;  // USE opens the file without an index
    MakeFive("-----");
    USE("FIVE", b.data(), b.size());
    Fx().active = true;
    Fx().log.clear();
  }
  // Moves the log out, then clears the moved-from vector so that it is in a known empty state for
  // later calls.
  std::vector<std::string> TakeLog() {
    std::vector<std::string> l = std::move(Fx().log);
    Fx().log.clear();
    return l;
  }
  // Constructed with the fixture, before SetUp hands its storage to USE.
  CBuffer b{{2}};
};

using Log_ = std::vector<std::string>;

TEST_F(IndexedTest, NavigationFollowsTheIndexOrder) {
  // GoTop takes the first entry, record 3; SKIP 2 asks twice (3 to 1 to 5); GoBottom takes the
  // last entry, 4.
  GoTop();
  EXPECT_EQ(b.get(0), "r3");
  EXPECT_EQ(TakeLog(), (Log_{"FindFirstRec", "SaveKeys"}));
  SKIP(2);
  EXPECT_EQ(b.get(0), "r5");
  EXPECT_EQ(TakeLog(), (Log_{"FindNextRec", "FindNextRec", "SaveKeys"}));
  GoBottom();
  EXPECT_EQ(b.get(0), "r4");
  EXPECT_EQ(TakeLog(), (Log_{"FindLastRec", "SaveKeys"}));
  SKIP(1);  // the index returns the same number: the end
  EXPECT_EQ(RecNo(), 6);
  EXPECT_EQ(b.get(0), "  ");
  // The engine then placed itself past the end and synced the index there; Eof() below asks the
  // index, not the engine's own flag.
  EXPECT_EQ(TakeLog(), (Log_{"FindNextRec", "SyncIndex", "SaveKeys"}));
  EXPECT_TRUE(Eof());
  EXPECT_EQ(TakeLog(), (Log_{"IndexEOF"}));
}

TEST_F(IndexedTest, SkipBackOverTheTopGoesThroughGoTopAndSetsTheIndexBof) {
  GoTop();
  TakeLog();
  // FindPriorRec at the first entry returns 3 again with bof set, so the engine runs GoTop
  // (FindFirstRec, SaveKeys) and then sets the index's bof.
  SKIP(-1);
  EXPECT_EQ(b.get(0), "r3");
  EXPECT_EQ(TakeLog(), (Log_{"FindPriorRec", "FindFirstRec", "SaveKeys", "SetIndexBOF", "SaveKeys"}));
  EXPECT_TRUE(Bof());
  EXPECT_EQ(TakeLog(), (Log_{"IndexBOF"}));
  EXPECT_TRUE(Area().BofFlag);
}

TEST_F(IndexedTest, HiddenRecordsArePassedInIndexOrder) {
  CLOSEALL();
  Fx().active = false;
  MakeFive("**-*-");  // index order 3 1 5 2 4: visible 3 and 5
  USE("FIVE", b.data(), b.size());
  Fx().active = true;
  base::Shared().HideDeleted = true;
  GO(1);
  TakeLog();
  GoBottom();  // 4 hidden, prior is 2 (hidden), prior is 5
  EXPECT_EQ(b.get(0), "r5");
  // Each record passed is followed by two IndexBOF checks before the next FindPriorRec.
  EXPECT_EQ(TakeLog(), (Log_{"FindLastRec", "FindPriorRec", "IndexBOF", "IndexBOF", "FindPriorRec", "IndexBOF",
                             "IndexBOF", "SaveKeys"}));
  // The double reads order on every call, so replacing it changes what the next move sees.
  Fx().order = {1, 2, 4, 3, 5};
  GoTop();  // 1, 2, 4 hidden
  EXPECT_EQ(b.get(0), "r3");
  EXPECT_EQ(TakeLog(), (Log_{"FindFirstRec", "FindNextRec", "IndexEOF", "FindNextRec", "IndexEOF", "FindNextRec",
                             "IndexEOF", "SaveKeys"}));
  Fx().order = {1, 2, 4};
  GoTop();  // nothing visible: the index runs out
  // The index ran out (FindNextRec returned 4 again with eof set), so the engine ended past the
  // end.
  EXPECT_EQ(RecNo(), 6);
  EXPECT_TRUE(Area().EofFlag);
  const Log_ log = TakeLog();
  EXPECT_EQ(log[log.size() - 2], "SyncIndex");
}

TEST_F(IndexedTest, GoReplaceAndAppendKeepTheIndexInStep) {
  // A move by number syncs the index, and GO, REPLACE and APPEND each end with SaveKeys.
  GO(4);
  EXPECT_EQ(TakeLog(), (Log_{"SyncIndex", "SaveKeys"}));
  b.set(0, "zz");
  REPLACE();
  EXPECT_EQ(TakeLog(), (Log_{"ReplaceKeys", "SaveKeys"}));
  APPEND();
  EXPECT_EQ(TakeLog(), (Log_{"AppendKeys", "SaveKeys"}));
  DELETE();
  RECALL();
  PACK();
  EXPECT_EQ(TakeLog(), Log_{}) << "DELETE, RECALL and PACK call no index slot";
}

TEST_F(IndexedTest, AFailedReplaceTellsTheIndexNothingAndAnIndexErrorStands) {
  GO(2);
  TakeLog();
  b.set(0, "xx");
  FailNth(platform::FileOp::kWrite, 1, 101);
  REPLACE();
  // Clears the file fault hook so that nothing later in the test fails.
  platform::SetFileFaultHook(nullptr);
  EXPECT_EQ(Code(), 101);
  EXPECT_EQ(TakeLog(), Log_{}) << "no key moved for a record the file did not take";
  ClearError();

  // An index step that fails reports through the error state; the move's
  // own success does not wipe it out.
  Fx().sync_error = true;
  GO(3);
  // Turned off at once, so only GO 3's sync fails; the 222 still stands after GO has finished its
  // move.
  Fx().sync_error = false;
  EXPECT_EQ(Code(), 222);
  EXPECT_EQ(Text(), "index said no");
  ClearError();
  GO(4);
  EXPECT_EQ(Code(), 0) << "the next move starts clean";
}

TEST_F(IndexedTest, AFailedAppendLeavesTheWorkareaAsItWasAndTellsTheIndexNothing) {
  struct Case {
    const char* what;
    std::function<void()> place;
  } cases[] = {
      {"on a record", [] { GO(4); }},
      {"past the end",
       [] {
         GO(5);
         SKIP(1);
       }},
      {"at the top",
       [] {
         GO(1);
         SKIP(-1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.place();
    const WorkArea& a = Area();
    // A snapshot of position, flags, record image and file bytes, each compared after the failed
    // APPEND.
    const int32_t recno = a.RecNo;
    const bool eof = a.EofFlag, bof = a.BofFlag;
    const Bytes rec(RecordImage(a), RecordImage(a) + a.RecLen);
    const Bytes file = ReadBytes("FIVE.DBF");
    TakeLog();
    b.set(0, "nw");
    FailNth(platform::FileOp::kWrite, 1, 101);
    APPEND();
    platform::SetFileFaultHook(nullptr);
    EXPECT_EQ(Code(), 101);
    EXPECT_EQ(TakeLog(), Log_{}) << "no key for a record that is not there";
    EXPECT_EQ(a.RecCount, 5);
    EXPECT_EQ(a.RecNo, recno);
    EXPECT_EQ(a.EofFlag, eof);
    EXPECT_EQ(a.BofFlag, bof);
    EXPECT_EQ(Bytes(RecordImage(a), RecordImage(a) + a.RecLen), rec);
    EXPECT_EQ(b.get(0), "nw") << "what was to be appended stays for another try";
    EXPECT_EQ(ReadBytes("FIVE.DBF"), file);
    ClearError();
  }
  // An empty file keeps its state too: RecNo 0, both flags set.
  Fx().active = false;
  WriteBytes("NONE.DBF", Dbase3({{"NAME", 'C', 2}}, {}));
  USE("NONE", b.data(), b.size());
  FailNth(platform::FileOp::kWrite, 1, 101);
  APPEND();
  platform::SetFileFaultHook(nullptr);
  EXPECT_EQ(RecNo(), 0);
  EXPECT_EQ(RecCount(), 0);
  EXPECT_TRUE(Eof());
  EXPECT_TRUE(Bof());
}

TEST_F(IndexedTest, ClosingClosesTheIndexes) {
  // USE with an empty name closes the workarea, and with it its indexes, once.
  USE("", nullptr, 0);
  EXPECT_EQ(TakeLog(), (Log_{"CloseIndexes"}));
  USE("FIVE", b.data(), b.size());
  TakeLog();
  CLOSEALL();
  EXPECT_EQ(TakeLog().size(), 10u) << "asked for each of the ten workareas";
}

TEST_F(IndexedTest, AnInactiveIndexIsNeverCalled) {
  // Every move, REPLACE, APPEND, Eof, Bof and close below runs with IndexActive false, and none of
  // them may call a slot.
  Fx().active = false;
  GoTop();
  SKIP(2);
  GoBottom();
  SKIP(1);
  SKIP(-9);
  GO(2);
  b.set(0, "xx");
  REPLACE();
  APPEND();
  Eof();
  Bof();
  USE("", nullptr, 0);
  CLOSEALL();
  EXPECT_EQ(TakeLog(), Log_{});
  // With IndexPresent false the hooks are not consulted, even though IndexActive would answer
  // true.
  base::Shared().IndexPresent = false;
  Fx().active = true;
  USE("FIVE", b.data(), b.size());
  // SKIP from record 1 goes to record 2 by number, the record that REPLACE set to xx above.
  SKIP(1);
  EXPECT_EQ(b.get(0), "xx") << "no index engine: record-number order (record 2, replaced above)";
  EXPECT_EQ(TakeLog(), Log_{});
}

}  // namespace
}  // namespace korvelt::db::testing
