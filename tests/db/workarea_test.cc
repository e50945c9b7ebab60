// Workareas, SELECT, USE, closing, the file layer and its faults, the
// engine's exit procedure and the halt report.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "db_test_util.h"
#include "platform/video.h"

namespace korvelt::db::testing {
namespace {

using WorkAreaTest = DbTest;

// One C field of three characters, so a record is four bytes: flag and three characters.
const std::vector<FieldSpec> kAbc = {{"A", 'C', 3}};

void MakeAbc(const std::string& name, int records) {
  std::vector<std::string> r;
  // Record i holds "r", then i % 10, then i / 10: record 1 is "r10", record 2 "r20", record 12
  // "r21".
  for (int i = 1; i <= records; ++i) r.push_back(" r" + std::to_string(i % 10) + std::to_string(i / 10));
  WriteBytes(name, Dbase3(kAbc, r));
}

TEST_F(WorkAreaTest, SelectNumbersAndFirstFree) {
  MakeAbc("A.DBF", 1);
  MakeAbc("B.DBF", 1);
  CBuffer b1({3}), b2({3});
  EXPECT_EQ(CurrentArea(), 1);
  USE("A", b1.data(), b1.size());
  SELECT(2);
  USE("B", b2.data(), b2.size());
  // SELECT(0) picks the lowest free area: areas 1 and 2 are in use, so 3.
  SELECT(0);
  EXPECT_EQ(CurrentArea(), 3);
  // Areas run from 1 to 10; 123 and 11 are refused with 220 and the current area stays 3.
  SELECT(123);
  EXPECT_EQ(Code(), 220);
  EXPECT_EQ(Text(), "Invalid workarea selected = 123");
  EXPECT_EQ(CurrentArea(), 3);
  SELECT(11);
  EXPECT_EQ(Text(), "Invalid workarea selected = 11");
  SELECT(1);
  EXPECT_EQ(DBF(), "A.DBF");
}

TEST_F(WorkAreaTest, SelectZeroWithAllTenInUse) {
  std::vector<CBuffer> bufs(10, CBuffer({3}));
  for (int i = 1; i <= 10; ++i) {
    const std::string name = "F" + std::to_string(i) + ".DBF";
    MakeAbc(name, 1);
    SELECT(i);
    USE(name, bufs[i - 1].data(), bufs[i - 1].size());
    ASSERT_EQ(Code(), 0) << Text();
  }
  SELECT(4);
  SELECT(0);
  // With every area in use SELECT(0) fails and leaves area 4 current.
  EXPECT_EQ(Code(), 220);
  EXPECT_EQ(Text(), "No free workarea available");
  EXPECT_EQ(CurrentArea(), 4);
  CLOSEALL();
  // CLOSEALL frees every area and makes area 1 current.
  EXPECT_EQ(CurrentArea(), 1);
  for (int i = 1; i <= 10; ++i) EXPECT_FALSE(Db().WorkAreas[i - 1].InUse);
}

TEST_F(WorkAreaTest, UseAddsDbfAndRefusesAFileOpenElsewhere) {
  MakeAbc("MSGS.DBF", 2);
  CBuffer b1({3}), b2({3});
  // ".DBF" is added and the name kept in upper case, which the second area's spelling also maps
  // to.
  USE("msgs", b1.data(), b1.size());
  ASSERT_EQ(Code(), 0) << Text();
  EXPECT_EQ(DBF(), "MSGS.DBF");
  SELECT(2);
  USE("msgs.dbf", b2.data(), b2.size());
  EXPECT_EQ(Code(), 214);
  EXPECT_EQ(Text(), "File: MSGS.DBF is already in use. (USE)");
  // The failed USE leaves area 2 free.
  EXPECT_FALSE(Area().InUse);
  // The same workarea may open it again: its own file is closed first.
  SELECT(1);
  USE("MSGS.DBF", b1.data(), b1.size());
  EXPECT_EQ(Code(), 0) << Text();
}

TEST_F(WorkAreaTest, TheFileOpenedIsTheOneNamedElseTheOneMatchingIgnoringCase) {
  CBuffer b({3});
  std::vector<FieldDef> fields = {{"A", 'C', 3}};
  WorkArea scratch;
  // The file exists only under its lower-case name.
  CREATEDBF(scratch, "msgs.dbf", 1, fields.data());
  ASSERT_EQ(Code(), 0) << Text();
  for (const char* name : {"msgs.dbf", "msgs", "MSGS.DBF", "Msgs"}) {
    SCOPED_TRACE(name);
    USE(name, b.data(), b.size());
    EXPECT_EQ(Code(), 0) << Text();
    // Whatever the spelling given, the name reported is upper case while Path keeps the name found
    // on disk.
    EXPECT_EQ(DBF(), "MSGS.DBF") << "the name kept is upper case";
    EXPECT_EQ(Area().Path, "msgs.dbf") << "the file opened is the one there";
  }
  EXPECT_FALSE(std::filesystem::exists("MSGS.DBF")) << "nothing made under another name";
  // The same name in two cases: each name opens its own file.
  USE("", nullptr, 0);
  WriteBytes("two.dbf", Dbase3(kAbc, {" low"}));
  WriteBytes("TWO.DBF", Dbase3(kAbc, {" UPP"}));
  USE("two.dbf", b.data(), b.size());
  EXPECT_EQ(b.get(0), "low");
  USE("TWO.DBF", b.data(), b.size());
  EXPECT_EQ(b.get(0), "UPP");
  // With neither spelling exact, the match chosen is the first in byte order: "TWO.DBF" sorts
  // before "two.dbf" since upper-case letters come first.
  USE("Two.Dbf", b.data(), b.size());
  EXPECT_EQ(b.get(0), "UPP") << "neither as given: the first in byte order";
}

TEST_F(WorkAreaTest, OnlyARegularFileIsOpenedAndNothingWaits) {
  // Opening a FIFO for reading blocks until a writer appears, so this test finishes only if USE
  // refuses it without opening it that way.
  ASSERT_EQ(mkfifo("PIPE.DBF", 0644), 0);
  std::filesystem::create_symlink("/dev/null", "NULL.DBF");
  CBuffer b({3});
  for (const char* name : {"PIPE", "NULL"}) {
    SCOPED_TRACE(name);
    ClearError();
    USE(name, b.data(), b.size());
    EXPECT_EQ(Code(), 210);
    // Code 210 for both, naming the file with ".DBF" added.
    EXPECT_EQ(Text(), std::string(name) + ".DBF is not a regular file. (USE)");
    EXPECT_FALSE(Area().InUse);
  }
}

TEST_F(WorkAreaTest, AnOpenDataFileIsLockedAgainstASecondOpening) {
  MakeAbc("A.DBF", 2);
  const Bytes original = ReadBytes("A.DBF");
  CBuffer b1({3}), b2({3});
  // Another program holds the file.
  int other = -1;
  ASSERT_EQ(platform::OpenFile("A.DBF", platform::OpenMode::kReadWrite, &other), 0);
  // Another descriptor holding the lock stands for another program.
  ASSERT_EQ(platform::LockFile(other), 0);
  USE("A", b1.data(), b1.size());
  EXPECT_EQ(Code(), 214);
  EXPECT_EQ(Text(), "File: A.DBF is in use by another program. (USE)");
  EXPECT_FALSE(Area().InUse);
  // The refusal comes before anything is written to the file.
  EXPECT_EQ(ReadBytes("A.DBF"), original) << "refused before anything is written";
  platform::CloseFile(other);
  ClearError();
  USE("A", b1.data(), b1.size());
  ASSERT_EQ(Code(), 0) << Text();
  // Now this program holds it: another program is refused, and so is a
  // second workarea that reaches it by another name.
  ASSERT_EQ(platform::OpenFile("A.DBF", platform::OpenMode::kReadWrite, &other), 0);
  // While this program holds the file, a lock from another descriptor is refused with 214.
  EXPECT_EQ(platform::LockFile(other), 214);
  platform::CloseFile(other);
  std::filesystem::create_symlink("A.DBF", "LINK.DBF");
  SELECT(2);
  // The link reaches the same file as area 1's, so it counts as already in use, reported under the
  // name given.
  USE("LINK", b2.data(), b2.size());
  EXPECT_EQ(Code(), 214);
  EXPECT_EQ(Text(), "File: LINK.DBF is already in use. (USE)");
  // Closing gives the lock up.
  CLOSEALL();
  ASSERT_EQ(platform::OpenFile("A.DBF", platform::OpenMode::kReadWrite, &other), 0);
  // After CLOSEALL the lock is free again.
  EXPECT_EQ(platform::LockFile(other), 0);
  platform::CloseFile(other);
}

TEST_F(WorkAreaTest, UseWithAnEmptyNameOrNoBufferOnlyCloses) {
  MakeAbc("A.DBF", 1);
  CBuffer b({3});
  USE("A", b.data(), b.size());
  ASSERT_TRUE(Area().InUse);
  USE("", b.data(), b.size());
  EXPECT_EQ(Code(), 0);
  EXPECT_FALSE(Area().InUse);
  EXPECT_EQ(DBF(), "");
  EXPECT_EQ(LUpdate(), "");
  USE("A", b.data(), b.size());
  // A null buffer or a zero size closes the area just as an empty name does, without an error.
  USE("A", nullptr, b.size());
  EXPECT_FALSE(Area().InUse);
  USE("A", b.data(), 0);
  EXPECT_FALSE(Area().InUse);
  EXPECT_EQ(Code(), 0);
}

TEST_F(WorkAreaTest, UseOfAMissingFileOrAWrongBufferSize) {
  CBuffer b({3});
  USE("NONE", b.data(), b.size());
  // Code 2 when the file does not exist.
  EXPECT_EQ(Code(), 2);
  EXPECT_EQ(Text(), "Failure to open NONE.DBF");
  EXPECT_FALSE(Area().InUse);

  MakeAbc("A.DBF", 1);
  ClearError();
  // One byte more than the layout needs is refused with 216.
  USE("A", b.data(), static_cast<uint16_t>(b.size() + 1));
  EXPECT_EQ(Code(), 216);
  EXPECT_EQ(Text(), "Database record/buffer size mismatch: A.DBF (USE)");
  EXPECT_FALSE(Area().InUse);
  EXPECT_FALSE(Area().File.IsOpen()) << "the file is not left open";
}

TEST_F(WorkAreaTest, BufferSizeRuleForEveryType) {
  const std::vector<FieldDef> fields = {{"C", 'C', 20},   {"D", 'D', 8},    {"L", 'L', 1},
                                        {"R", 'N', 9, 2}, {"I", 'N', 6, 0}, {"M", 'M', 10}};
  // Per field: C 20 takes 21, D 11, L 1, N with decimals 6, N without 4, M 4; with the leading
  // byte the sum is 48.
  EXPECT_EQ(BufferSizeFor(fields.data(), 6), 1 + 21 + 11 + 1 + 6 + 4 + 4);
  // 255 fields of 255 characters need 65,281 bytes: the whole sum, which
  // a buffer of that size matches.
  std::vector<FieldDef> wide(255, FieldDef{"W", 'C', 255});
  // A C field of 255 takes 256 bytes, so 1 + 255 * 256 = 65281, which still fits the 16-bit size
  // USE takes.
  EXPECT_EQ(BufferSizeFor(wide.data(), 255), 65281);
}

TEST_F(WorkAreaTest, ABufferPast32767BytesFitsAWideFile) {
  // 130 fields of 254 characters, as GIS programs write text fields.
  std::vector<FieldSpec> fields(130, FieldSpec{"T", 'C', 254});
  std::string record = " ";
  for (int i = 0; i < 130; ++i) record += std::string(254, static_cast<char>('a' + i % 26));
  WriteBytes("WIDE.DBF", Dbase3(fields, {record}));
  // 1 + 130 * 255 = 33151 bytes, past 32767 but within the 16-bit size.
  ASSERT_EQ(FileBufferSize("WIDE"), 1 + 130 * 255);
  std::vector<uint8_t> buf(1 + 130 * 255);
  USE("WIDE", buf.data(), static_cast<uint16_t>(buf.size()));
  ASSERT_EQ(Code(), 0) << Text();
  // The last field's slot starts at 1 + 129 * 255: its length byte, then its first character, 'a'
  // + 129 % 26, which is 'z'.
  EXPECT_EQ(buf[1 + 129 * 255], 254) << "the last slot's length byte";
  EXPECT_EQ(buf[1 + 129 * 255 + 1], 'z');
  // One byte short of the layout is refused with 216.
  USE("WIDE", buf.data(), static_cast<uint16_t>(buf.size() - 1));
  EXPECT_EQ(Code(), 216);
}

TEST_F(WorkAreaTest, FileBufferSizeTellsWhatUseAsksForWithoutWriting) {
  const Bytes file = Dbase3({{"NAME", 'C', 20}, {"BORN", 'D', 8}, {"OK", 'L', 1}, {"SUM", 'N', 9, 2}, {"N", 'N', 6}},
                            {" Ann                 20240102T     12.50     7"});
  WriteBytes("people.dbf", file);
  // 1 + 21 + 11 + 1 + 6 + 4 = 44, the same rule BufferSizeFor applies, found under the lower-case
  // name as USE would find it.
  EXPECT_EQ(FileBufferSize("PEOPLE"), 1 + 21 + 11 + 1 + 6 + 4) << "found as USE finds it";
  EXPECT_EQ(Code(), 0);
  EXPECT_EQ(ReadBytes("people.dbf"), file) << "looking wrote nothing";
  std::vector<uint8_t> buffer(static_cast<size_t>(FileBufferSize("people.dbf")));
  USE("people.dbf", buffer.data(), static_cast<uint16_t>(buffer.size()));
  // USE succeeds after the probe, so the probe left the file unlocked.
  EXPECT_TRUE(Area().InUse) << "the probe left no lock behind";

  // A missing file gives size 0 and records the same error USE would.
  EXPECT_EQ(FileBufferSize("NONE"), 0);
  EXPECT_EQ(Code(), 2);
  EXPECT_EQ(Text(), "Failure to open NONE.DBF");
}

TEST_F(WorkAreaTest, UseOfAnEmptyFileBlanksTheBuffer) {
  WriteBytes("E.DBF", Dbase3({{"NAME", 'C', 3}, {"WHEN", 'D', 8}, {"OK", 'L', 1}, {"AMT", 'N', 6, 2}}, {}));
  // Every byte starts as 0xEE, so any byte left untouched would show in the comparison.
  std::vector<uint8_t> buf(1 + 4 + 11 + 1 + 6, 0xEE);
  USE("E", buf.data(), static_cast<uint16_t>(buf.size()));
  ASSERT_EQ(Code(), 0) << Text();
  EXPECT_EQ(RecNo(), 0);
  EXPECT_TRUE(Eof());
  EXPECT_TRUE(Bof());
  // Flag 0; the C slot with length 3 and blanks; the D slot with length 8, the blank date text and
  // two zero bytes; 0 for L; six zero bytes for N.
  const std::vector<uint8_t> expect = {0,   3,   ' ', ' ', ' ', 8, ' ', ' ', '/', ' ', ' ', '/',
                                       ' ', ' ', 0,   0,   0,   0, 0,   0,   0,   0,   0};
  EXPECT_EQ(buf, expect) << "unused date bytes were zeroed first";
}

TEST_F(WorkAreaTest, WritePastTheEndAppendsExactlyOneRecord) {
  MakeAbc("A.DBF", 3);
  CBuffer b({3});
  USE("A", b.data(), b.size());
  WorkArea& a = Area();
  std::memcpy(CurrentRecord(a), " new", 4);
  // Asking for a record five past the end writes at RecCount + 1 only; a falsy result means no
  // fault.
  EXPECT_FALSE(WriteRecord(a, a.RecCount + 5));
  EXPECT_EQ(a.RecCount, 4);
  EXPECT_EQ(a.RecNo, 4);
  EXPECT_EQ(a.State, kAppended);
  Bytes file = ReadBytes("A.DBF");
  // The fourth record starts at 65 + 3 * 4 in the file.
  EXPECT_EQ(Str(file, 65 + 3 * 4, 4), " new");
}

TEST_F(WorkAreaTest, ReadRecordOutOfRangeAndShortRead) {
  WriteBytes("A.DBF", Dbase3(kAbc, {" abc", " def"}));
  CBuffer b({3});
  USE("A", b.data(), b.size());
  WorkArea& a = Area();
  // The block read at USE would otherwise answer the reads below without touching the shortened
  // file.
  ForgetReadAhead(a);
  // Header, one whole record and two bytes of the second: record 2 reads short.
  std::filesystem::resize_file("A.DBF", 65 + 4 + 2);  // cut short behind the engine's back
  // Record 3 is past the count in the header, so 212 before any read.
  base::Fault f = ReadRecord(a, 3);
  EXPECT_EQ(f.code, 212);
  EXPECT_EQ(f.text, "Invalid record number = 3 (A.DBF)");
  f = ReadRecord(a, 2);
  EXPECT_EQ(f.code, 213);
  EXPECT_EQ(f.text, "(A.DBF)");
  // A short read still moves the position to the record asked for.
  EXPECT_EQ(a.RecNo, 2);
  EXPECT_FALSE(ReadRecord(a, 1));
  // ReadRecord returns its fault without recording it; GO is what records it.
  EXPECT_EQ(Code(), 0) << "a step records nothing";
  GO(2);
  EXPECT_EQ(Code(), 213) << "the operation records it";
  EXPECT_EQ(Text(), "(A.DBF)");
  GO(1);
  EXPECT_EQ(Code(), 0);
  EXPECT_EQ(Text(), "") << "a good read leaves a clean state";
}

TEST_F(WorkAreaTest, CommitWritesHeaderAndEndByteAndForcesToDisk) {
  MakeAbc("A.DBF", 1);
  CBuffer b({3});
  USE("A", b.data(), b.size());
  b.set(0, "xyz");
  APPEND();
  Bytes before = ReadBytes("A.DBF");
  // APPEND writes the record but leaves the header count as it was.
  EXPECT_EQ(GetU32(&before[4]), 1u) << "count not yet written";
  // A code of 0 makes the hook count syncs without failing them.
  FailNth(platform::FileOp::kSync, 1, 0);  // only counts syncs
  CommitDbf();
  EXPECT_EQ(Code(), 0);
  EXPECT_EQ(Plan().seen, 1) << "one fsync";
  Bytes after = ReadBytes("A.DBF");
  EXPECT_EQ(GetU32(&after[4]), 2u);
  EXPECT_EQ(after.size(), 65u + 8 + 1);
  EXPECT_EQ(after.back(), 0x1A);
  EXPECT_EQ(Area().State, kOpenClean);
  // With nothing new, the commit neither writes nor syncs.
  CommitDbf();  // nothing new: no further sync
  EXPECT_EQ(Plan().seen, 1);
}

TEST_F(WorkAreaTest, FaultsOfTheFileLayerAreReportedWithTheFileName) {
  MakeAbc("A.DBF", 2);
  CBuffer b({3});
  USE("A", b.data(), b.size());
  const Bytes file = ReadBytes("A.DBF");

  FailNth(platform::FileOp::kWrite, 1, 101);
  b.set(0, "bad");
  REPLACE();
  EXPECT_EQ(Code(), 101);
  EXPECT_EQ(Text(), "(A.DBF)");

  FailNth(platform::FileOp::kWrite, 1, 101);
  APPEND();
  EXPECT_EQ(Code(), 101);
  EXPECT_EQ(RecCount(), 2) << "a failed append is not counted";

  FailNth(platform::FileOp::kSync, 1, 101);
  DELETE();
  CommitDbf();
  // A failed sync at commit is reported as 219 with its own text rather than the injected 101.
  EXPECT_EQ(Code(), 219);
  EXPECT_EQ(Text(), "Unable to close duplicate file handle for buffer flushing");

  // The last argument keeps read faults on, so a retried read fails too.
  FailNth(platform::FileOp::kRead, 1, 100, true);
  ForgetReadAhead(Area());
  GO(2);
  EXPECT_EQ(Code(), 100);
  EXPECT_EQ(Text(), "(A.DBF)");

  platform::SetFileFaultHook(nullptr);
  CLOSEALL();
  Bytes after = ReadBytes("A.DBF");
  EXPECT_EQ(GetU32(&after[4]), 2u);
  // The failed append left no counted record, so the size is the original one and the end byte
  // stays where it was.
  EXPECT_EQ(after.size(), file.size()) << "end byte at the old end, nothing half-appended counted";
  EXPECT_EQ(after.back(), 0x1A);
}

TEST_F(WorkAreaTest, FailedCommitKeepsTheWorkareaDirtyForTheClose) {
  MakeAbc("A.DBF", 1);
  CBuffer b({3});
  USE("A", b.data(), b.size());
  APPEND();
  FailNth(platform::FileOp::kWrite, 1, 101);
  CommitDbf();
  EXPECT_EQ(Code(), 101);
  // The failed commit leaves the state kAppended, so the close writes the header again.
  EXPECT_EQ(Area().State, kAppended);
  platform::SetFileFaultHook(nullptr);
  CLOSEALL();
  EXPECT_EQ(GetU32(&ReadBytes("A.DBF")[4]), 2u);
}

TEST_F(WorkAreaTest, CloseAllClosesEveryAreaEvenWhenOneFails) {
  MakeAbc("A.DBF", 1);
  MakeAbc("B.DBF", 1);
  CBuffer b1({3}), b2({3});
  USE("A", b1.data(), b1.size());
  APPEND();
  SELECT(2);
  USE("B", b2.data(), b2.size());
  APPEND();
  // The first write CLOSEALL does is area 1's header; area 2's close still runs and succeeds.
  FailNth(platform::FileOp::kWrite, 1, 101);  // area 1's header write
  CLOSEALL();
  EXPECT_EQ(Code(), 101);
  EXPECT_EQ(Text(), "(A.DBF)");
  EXPECT_EQ(GetU32(&ReadBytes("B.DBF")[4]), 2u) << "area 2 still closed properly";
  EXPECT_FALSE(Db().WorkAreas[0].InUse);
  EXPECT_FALSE(Db().WorkAreas[0].File.IsOpen());
}

TEST_F(WorkAreaTest, CommitWritesSwitchFlushesEachWrite) {
  MakeAbc("A.DBF", 2);
  CBuffer b({3});
  USE("A", b.data(), b.size());
  Db().CommitWrites = true;
  FailNth(platform::FileOp::kSync, 100, 0);  // count only
  REPLACE();
  // With CommitWrites set, each REPLACE syncs once.
  EXPECT_EQ(Plan().seen, 1);
  APPEND();  // an append commits: header, end byte, sync
  EXPECT_EQ(Plan().seen, 2);
  EXPECT_EQ(GetU32(&ReadBytes("A.DBF")[4]), 3u);
  EXPECT_EQ(Area().State, kOpenClean);
}

TEST_F(WorkAreaTest, DiskSpinnerTurnsAtItsPlaceWithoutMovingTheCursor) {
  MakeAbc("A.DBF", 3);
  CBuffer b({3});
  USE("A", b.data(), b.size());
  Db().DiskSpinner = true;
  platform::SetCursorPos(5, 7);
  // Each GO reads again, even of the same record, and turns the spinner one step; the values
  // repeat after four.
  const uint8_t steps[] = {0x1F, 0x11, 0x1E, 0x10, 0x1F};
  for (uint8_t expect : steps) {
    GO(2);
    EXPECT_EQ(platform::CharAt(79, 0), expect);
  }
  // A step of a scan turns it once too, from the read-ahead block or not.
  const uint8_t scan[] = {0x1E, 0x10, 0x1F};
  // Leaves the spinner at the second value, so the scan's steps continue from there.
  GO(1);  // 0x11
  for (uint8_t expect : scan) {
    SKIP(1);
    EXPECT_EQ(platform::CharAt(79, 0), expect);
  }
  // The cursor is back where it was set before any spinner was drawn.
  EXPECT_EQ(platform::CursorCol(), 5);
  EXPECT_EQ(platform::CursorRow(), 7);
}

TEST_F(WorkAreaTest, StartUpFillsTheEngineHooks) {
  const base::SharedState& s = base::Shared();
  EXPECT_TRUE(s.DbfPresent);
  MakeAbc("A.DBF", 3);
  CBuffer b({3});
  USE("A", b.data(), b.size());
  EXPECT_EQ(s.DbfHooks.DBF(), "A.DBF");
  EXPECT_EQ(s.DbfHooks.RecCount(), 3);
  int32_t n = 2;
  // GoPhysical takes its record number by reference, so the tests pass a variable.
  s.DbfHooks.GoPhysical(n);
  EXPECT_EQ(s.DbfHooks.RecNo(), 2);
  EXPECT_EQ(b.get(0), "r20");
  s.DbfHooks.NextPhysical();
  EXPECT_EQ(b.get(0), "r30");
  s.DbfHooks.NextPhysical();
  EXPECT_TRUE(s.DbfHooks.RawEof());
  EXPECT_EQ(RecNo(), 3);
  // Nine is past the three records: the position becomes RecCount + 1, 4, and the buffer is
  // blanked.
  n = 9;
  s.DbfHooks.GoPhysical(n);
  EXPECT_EQ(RecNo(), 4);
  EXPECT_EQ(b.get(0), "   ");
  // Zero is out of range and records 212.
  n = 0;
  s.DbfHooks.GoPhysical(n);
  EXPECT_EQ(Code(), 212);
  s.DbfHooks.TopPhysical();
  EXPECT_EQ(b.get(0), "r10");
  EXPECT_TRUE(s.DbfHooks.RecVisible());
}

TEST_F(WorkAreaTest, ExitProcedureClosesEveryWorkarea) {
  MakeAbc("A.DBF", 1);
  CBuffer b({3});
  USE("A", b.data(), b.size());
  b.set(0, "two");
  APPEND();
  platform::RunExitProcs();
  EXPECT_FALSE(Area().InUse);
  Bytes after = ReadBytes("A.DBF");
  EXPECT_EQ(GetU32(&after[4]), 2u);
  EXPECT_EQ(after.back(), 0x1A);
}

TEST_F(WorkAreaTest, GoMinusOneHaltsWithTheReportAndExitCode212) {
  MakeAbc("MSGS.DBF", 3);
  CBuffer b({3});
  USE("MSGS", b.data(), b.size());
  // The block runs in a separate process; dup2 sends stdout to stderr, where the report is matched
  // whole against the pattern.
  EXPECT_EXIT(
      {
        base::Shared().HaltOnError = true;
        dup2(2, 1);
        GO(-1);
      },
      ::testing::ExitedWithCode(212),
      "^\a\nProgram halted.\nError # 212 \\(Request beyond range\\)\nInvalid record number = -1 \\(MSGS.DBF\\)\n$");
}

TEST_F(WorkAreaTest, HaltClosesTheFilesBeforeTheProcessEnds) {
  MakeAbc("A.DBF", 1);
  CBuffer b({3});
  // A plain fork, so the halt ends only the child, and the parent can check the file and the lock
  // afterwards.
  const pid_t child = fork();
  if (child == 0) {
    // Output from the halt report goes nowhere.
    std::freopen("/dev/null", "w", stdout);
    USE("A", b.data(), b.size());
    base::Shared().HaltOnError = true;
    b.set(0, "new");
    APPEND();
    GO(-5);  // halts: the exit chain writes the header first
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 212);
  Bytes after = ReadBytes("A.DBF");
  EXPECT_EQ(GetU32(&after[4]), 2u);
  // The appended record is the second one, at 65 + 4.
  EXPECT_EQ(Str(after, 65 + 4, 4), " new");
  EXPECT_EQ(after.back(), 0x1A);
  int fd = -1;
  ASSERT_EQ(platform::OpenFile("A.DBF", platform::OpenMode::kReadWrite, &fd), 0);
  // A lock taken after the child ended succeeds, so the lock went with the process.
  EXPECT_EQ(platform::LockFile(fd), 0) << "the lock ended with the program";
  platform::CloseFile(fd);
}

}  // namespace
}  // namespace korvelt::db::testing
