// APPEND, DELETE, RECALL and PACK at byte level; PACK's questions,
// progress, abort, faults at every step, and a kill at every instant.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "db_test_util.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/new_file.h"

namespace korvelt::db::testing {
namespace {

// One C field two characters wide, so every record takes three bytes in the file: the flag byte,
// then the two characters, which is why each of "r1".."r5" fills its record exactly.
const std::vector<FieldSpec> kName = {{"NAME", 'C', 2}};
// The header length the tests take for a file of kName's one field; record i, counted from 0,
// starts at kHeader + 3 * i, so record 3's flag byte sits at kHeader + 6.
constexpr size_t kHeader = 65;

// Five records "r1".."r5"; '*' in `deleted` marks one deleted.
Bytes Five(const std::string& deleted, uint8_t end = 0x1A) {
  // `deleted` is read at indexes 0 to 4, so it needs at least five characters; any character but
  // '*' leaves a record kept.
  std::vector<std::string> r;
  for (int i = 1; i <= 5; ++i) r.push_back(std::string(1, deleted[i - 1] == '*' ? '*' : ' ') + "r" + std::to_string(i));
  // Dbase3 ends the bytes with the end byte; overwriting it lets a test start from a file whose
  // last byte is something else, as 'Q' does below.
  Bytes b = Dbase3(kName, r);
  b.back() = end;
  return b;
}

// Names of the records in a file, flag byte included, e.g. " r1", "*r2".
std::vector<std::string> RecordsOf(const Bytes& file) {
  // The count comes from the header at offset 4, not from the file length, so the names listed are
  // the records the header claims.
  const int32_t count = static_cast<int32_t>(GetU32(&file[4]));
  std::vector<std::string> out;
  for (int32_t i = 0; i < count; ++i) out.push_back(Str(file, kHeader + 3 * i, 3));
  return out;
}

// Each test works through one workarea opened on FIVE.DBF with `b` as the caller's buffer.
class UpdateTest : public DbTest {
 protected:
  // An ASSERT here ends only this helper, not the calling test, so callers go on even when USE
  // failed.
  void Open(const Bytes& file) {
    WriteBytes("FIVE.DBF", file);
    USE("FIVE", b.data(), b.size());
    ASSERT_EQ(Code(), 0) << Text();
  }
  // The buffer for kName's single field; reads fill it and APPEND and REPLACE take their values
  // from it.
  CBuffer b{{2}};
};

TEST_F(UpdateTest, AppendWritesTheBufferAfterTheLastRecord) {
  Open(Five("-----"));
  // A nonzero first byte makes the appended record a deleted one, which the "*n " stored below
  // shows.
  b.bytes[0] = 1;
  b.set(0, "n");
  APPEND();
  EXPECT_EQ(RecNo(), 6);
  EXPECT_EQ(RecCount(), 6);
  EXPECT_FALSE(Eof());
  EXPECT_FALSE(Bof());
  EXPECT_EQ(b.get(0), "n ") << "shows the stored value";
  Bytes file = ReadBytes("FIVE.DBF");
  // The sixth record's bytes are in the file at once, while the header count waits for the commit
  // checked next.
  EXPECT_EQ(Str(file, kHeader + 15, 3), "*n ");
  CommitDbf();
  file = ReadBytes("FIVE.DBF");
  EXPECT_EQ(GetU32(&file[4]), 6u);
  // Six records of three bytes, then the end byte: 65 + 18 + 1.
  EXPECT_EQ(file.size(), kHeader + 18 + 1);
  EXPECT_EQ(file.back(), 0x1A);
}

TEST_F(UpdateTest, AppendToAnEmptyFile) {
  Open(Dbase3(kName, {}));
  b.set(0, "ab");
  APPEND();
  EXPECT_EQ(RecNo(), 1);
  // The close writes the header, so RecordsOf can read a count of 1.
  CLOSEALL();
  EXPECT_EQ(RecordsOf(ReadBytes("FIVE.DBF")), (std::vector<std::string>{" ab"}));
}

TEST_F(UpdateTest, DeleteAndRecallChangeOnlyTheFlagByte) {
  const Bytes original = Five("-----");
  Open(original);
  GO(3);
  DELETE();
  EXPECT_TRUE(b.deleted());
  EXPECT_EQ(RecNo(), 3) << "the position does not move";
  Bytes file = ReadBytes("FIVE.DBF");
  Bytes expect = original;
  // Only the flag byte of record 3 (index 2, offset kHeader + 6) differs; header, count and date
  // are compared whole.
  expect[kHeader + 6] = '*';
  EXPECT_EQ(file, expect);
  RECALL();
  EXPECT_FALSE(b.deleted());
  EXPECT_EQ(ReadBytes("FIVE.DBF"), original);
}

TEST_F(UpdateTest, DeletePastTheEndOrInAnEmptyFileChangesNothing) {
  const Bytes original = Five("-----");
  Open(original);
  // SKIP(1) from the last record leaves the position past the end, where DELETE and RECALL have no
  // record to mark.
  GoBottom();
  SKIP(1);
  DELETE();
  RECALL();
  EXPECT_EQ(Code(), 0);
  EXPECT_EQ(ReadBytes("FIVE.DBF"), original);
  EXPECT_EQ(Area().State, kOpenClean);
  CLOSEALL();
  Open(Dbase3(kName, {}));
  DELETE();
  EXPECT_EQ(Area().State, kOpenClean);
}

TEST_F(UpdateTest, NoDatabaseInUse) {
  // With HaltOnError set, the calls below show which operations record their error without
  // halting.
  base::Shared().HaltOnError = true;
  DELETE();  // records 215 and returns: no halt
  EXPECT_EQ(Code(), 215);
  RECALL();
  EXPECT_EQ(Code(), 215);
  base::Shared().HaltOnError = false;
  // Each check starts from a cleared error, so Text() shows only what APPEND and PACK record
  // themselves.
  ClearError();
  APPEND();
  EXPECT_EQ(Code(), 215);
  EXPECT_EQ(Text(), "") << "no text";
  PACK();
  EXPECT_EQ(Code(), 215);
  EXPECT_EQ(Text(), "No database in use. (PACK)");
}

TEST_F(UpdateTest, PackTwoAndFourOfFive) {
  Open(Five("-*-*-"));
  // Positioned on the last record to show that PACK moves to record 1 afterwards.
  GO(5);
  PACK();
  ASSERT_EQ(Code(), 0) << Text();
  EXPECT_EQ(RecCount(), 3);
  EXPECT_EQ(RecNo(), 1);
  EXPECT_EQ(b.get(0), "r1");
  Bytes file = ReadBytes("FIVE.DBF");
  Bytes expect = Five("-*-*-");
  // The expected file keeps Five's header bytes, drops the records, adds the three kept ones and
  // the end byte, and sets the count to 3.
  expect.resize(kHeader);
  for (const char* r : {" r1", " r3", " r5"}) expect.insert(expect.end(), r, r + 3);
  expect.push_back(0x1A);
  PutU32(&expect[4], 3);
  EXPECT_EQ(file, expect) << "written with count and date already";
  // No temporary file is left beside the data file after a successful pack.
  EXPECT_EQ(Entries(), std::vector<std::string>{"FIVE.DBF"});
  // Numbers now count the packed records: 1 + 2 is record 3, which holds r5.
  SKIP(2);
  EXPECT_EQ(b.get(0), "r5");
  CLOSEALL();
  EXPECT_EQ(ReadBytes("FIVE.DBF"), expect);
}

TEST_F(UpdateTest, PackWithNothingDeletedWritesOnlyTheEndByte) {
  const Bytes original = Five("-----", 'Q');
  Open(original);
  PACK();
  EXPECT_EQ(Code(), 0) << Text();
  EXPECT_EQ(RecCount(), 5);
  Bytes expect = original;
  // Nothing moves, so the only change is the end byte, 'Q' replaced with 0x1A.
  expect.back() = 0x1A;
  EXPECT_EQ(ReadBytes("FIVE.DBF"), expect);
  EXPECT_EQ(Area().State, kAppended) << "the close writes count and date";
}

TEST_F(UpdateTest, PackWithEveryRecordDeleted) {
  Open(Five("*****"));
  PACK();
  EXPECT_EQ(RecCount(), 0);
  // With no records the position is 0 and both Eof and Bof hold; the buffer is blanked and its
  // deleted flag cleared.
  EXPECT_EQ(RecNo(), 0);
  EXPECT_TRUE(Eof());
  EXPECT_TRUE(Bof());
  EXPECT_EQ(b.get(0), "  ");
  EXPECT_FALSE(b.deleted());
  Bytes file = ReadBytes("FIVE.DBF");
  ASSERT_EQ(file.size(), kHeader + 1);
  EXPECT_EQ(GetU32(&file[4]), 0u);
  EXPECT_EQ(file.back(), 0x1A);
}

TEST_F(UpdateTest, PackKeepsThePermissionsOfTheFile) {
  Open(Five("*----"));
  // Set to owner read and write only after USE, so the pack must carry over the mode the file has
  // at that moment.
  std::filesystem::permissions("FIVE.DBF", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  PACK();
  EXPECT_EQ(std::filesystem::status("FIVE.DBF").permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(UpdateTest, PackConfirmationAndProgress) {
  Open(Five("-*---"));
  base::Shared().PackConfirm = true;
  // 'x' is passed over at the question and 'n' answers it, so nothing is packed.
  platform::PushScript("xn");
  PACK();
  EXPECT_EQ(RecCount(), 5) << "N: no change";
  EXPECT_EQ(platform::ScreenRowText(1), "Pack FIVE.DBF? [y/n]");
  ConfirmPackOff();
  EXPECT_FALSE(base::Shared().PackConfirm);
  PackProgressOn();
  // A fresh screen, so row 1 and the cursor row reflect only this second PACK's progress lines.
  platform::StartHeadless();
  PACK();
  EXPECT_EQ(RecCount(), 4);
  EXPECT_EQ(platform::ScreenRowText(1), "100% complete.");
  EXPECT_EQ(platform::WhereY(), 3) << "a line end after the last progress text";
}

// Pushes Esc into the type-ahead at the nth file operation of a kind (a
// record read, the sync), so PACK sees it at its next look.
platform::FileOp esc_op = platform::FileOp::kRead;
int esc_after_ops = 0;
int EscAfterOps(platform::FileOp op) {
  // Counts down only operations of the chosen kind and pushes Esc once, when the count reaches
  // zero; later calls take it below zero and push nothing more.
  if (op == esc_op && --esc_after_ops == 0) platform::PushKeys("\x1b");
  // Returning 0 lets every file operation go on as usual.
  return 0;
}

struct AbortCase {
  const char* what;
  std::string deleted;
  // Counted among operations of kind `op` only, as EscAfterOps counts them.
  int esc_after;  // operations before Esc is pressed
  platform::FileOp op = platform::FileOp::kRead;
};

TEST_F(UpdateTest, EscAndYAbortAtAnyPointBeforeTheRename) {
  // One record per block: a file read per record, and the packed file's
  // start (the records before the first deleted one, copied) is one more.
  const AbortCase cases[] = {
      {"before the first deleted record", "--*--", 1},
      {"on the first deleted record, the packed file begun", "*----", 2},
      {"after records moved to the packed file", "*----", 4},
      {"after the last record, before the rename", "-*---", 6},
      {"nothing deleted, before the end byte", "-----", 5},
      {"during the final sync, before the rename", "-*---", 1, platform::FileOp::kSync},
  };
  for (const AbortCase& c : cases) {
    // Each case starts on a fresh screen so the prompt found is this case's own.
    SCOPED_TRACE(c.what);
    platform::StartHeadless();
    const Bytes original = Five(c.deleted);
    Open(original);
    // Set after USE: one record per block makes each record a read of its own, as the table's
    // counts assume.
    Db().PackBlockRecords = 1;
    esc_op = c.op;
    esc_after_ops = c.esc_after;
    platform::SetFileFaultHook(EscAfterOps);
    // At the prompt 'x' is passed over and 'Y' answers yes; the empty queue checked below shows
    // both were taken.
    platform::PushScript("xY");
    PACK();
    // Unhooked before the checks so reading the file back counts nothing.
    platform::SetFileFaultHook(nullptr);
    EXPECT_EQ(Code(), 0) << Text();
    EXPECT_NE(platform::ScreenText().find("Abort Pack? [y/n]"), std::string::npos);
    EXPECT_EQ(ReadBytes("FIVE.DBF"), original) << "the original as it was";
    EXPECT_EQ(RecCount(), 5);
    EXPECT_EQ(RecNo(), 5) << "moved to the bottom";
    EXPECT_EQ(b.get(0), "r5");
    EXPECT_EQ(platform::PendingKeyCount(), 0u);
    EXPECT_EQ(Entries(), std::vector<std::string>{"FIVE.DBF"}) << "the packed file is dropped";
    CLOSEALL();
  }
}

TEST_F(UpdateTest, EscAnsweredNGoesOnAndOtherKeysArePassedOver) {
  Open(Five("-*-*-"));
  Db().PackBlockRecords = 1;
  esc_op = platform::FileOp::kRead;
  esc_after_ops = 1;
  platform::SetFileFaultHook(EscAfterOps);
  // 'n' at the abort question lets the pack go on to its end.
  platform::PushScript("n");
  PACK();
  platform::SetFileFaultHook(nullptr);
  EXPECT_EQ(Code(), 0) << Text();
  EXPECT_NE(platform::ScreenText().find("Abort Pack? [y/n]"), std::string::npos);
  EXPECT_EQ(RecordsOf(ReadBytes("FIVE.DBF")), (std::vector<std::string>{" r1", " r3", " r5"}));
  platform::StartHeadless();
  // USE in the same workarea closes the packed file first, so the original layout is packed again.
  Open(Five("-*-*-"));
  // None of these keys is Esc, so the pack never asks and runs to the end.
  platform::PushKeys(std::string("q\0;x", 4));  // a letter, an extended key (F1), another letter
  PACK();
  EXPECT_EQ(platform::ScreenText().find("Abort Pack?"), std::string::npos);
  EXPECT_EQ(RecCount(), 3);
}

// An Esc that arrives once the packed file has its name stops nothing and
// is meant for nothing else: it is dropped, other keys typed meanwhile stay.
TEST_F(UpdateTest, AnEscAfterTheRenameIsDropped) {
  Open(Five("-*---"));
  platform::SetFileFaultHook([](platform::FileOp op) {
    // Pushed at the moment of the rename: a letter, Esc, the two bytes of F1 and a letter; only
    // the Esc should be removed.
    if (op == platform::FileOp::kRename) platform::PushKeys(std::string("a\x1b\0;b", 5));
    return 0;
  });
  PACK();
  platform::SetFileFaultHook(nullptr);
  EXPECT_EQ(Code(), 0) << Text();
  EXPECT_EQ(RecCount(), 4);
  EXPECT_EQ(platform::ScreenText().find("Abort Pack?"), std::string::npos);
  std::string left;
  while (platform::KeyPressed()) left += static_cast<char>(platform::ReadKey());
  EXPECT_EQ(left, std::string("a\0;b", 4)) << "the Esc gone, F1 and the letters kept";
}

TEST_F(UpdateTest, PackPollsTheKeyboardPerBlockAndPerPercentageNotPerRecord) {
  std::vector<std::string> r;
  // Every second record deleted, so 2500 remain.
  for (int i = 0; i < 5000; ++i) r.push_back(i % 2 ? "*xx" : " yy");
  WriteBytes("MANY.DBF", Dbase3(kName, r));
  USE("MANY", b.data(), b.size());
  // Every poll takes one waiting key (and passes over it): the keys taken
  // count the polls.
  platform::PushKeys(std::string(1000, 'x'));
  // The percentage shown adds one poll per change, 100 in all.
  PackProgressOn();
  // 5000 records in blocks of 1000 make the 5 per-block polls counted below.
  Db().PackBlockRecords = 1000;
  PACK();
  EXPECT_EQ(RecCount(), 2500);
  // 5 blocks, 100 changes of the percentage, and the last word before the
  // rename.
  EXPECT_EQ(1000 - platform::PendingKeyCount(), 5u + 100 + 1);
}

struct PackFault {
  platform::FileOp op;
  // Which occurrence of the operation fails, counted from 1.
  int nth;
};

TEST_F(UpdateTest, AFaultAtAnyStepLeavesTheOriginal) {
  const PackFault faults[] = {
      {platform::FileOp::kOpen, 1},  {platform::FileOp::kRead, 1},   {platform::FileOp::kRead, 2},
      {platform::FileOp::kWrite, 1}, {platform::FileOp::kWrite, 2},  {platform::FileOp::kWrite, 3},
      {platform::FileOp::kSync, 1},  {platform::FileOp::kRename, 1}, {platform::FileOp::kLock, 1},
  };
  const Bytes original = Five("-*-*-");
  for (const PackFault& f : faults) {
    SCOPED_TRACE(std::to_string(static_cast<int>(f.op)) + "/" + std::to_string(f.nth));
    Open(original);
    // Without the block read ahead at USE, PACK's reads go to the file and meet the injected read
    // faults.
    ForgetReadAhead(Area());
    ClearError();
    // A failed read of a read-ahead block is tried again for the one
    // record, so read faults stay on.
    FailNth(f.op, f.nth, 101, f.op == platform::FileOp::kRead);
    // Error code 101 comes from the injected fault; the check below needs only a nonzero code.
    PACK();
    platform::SetFileFaultHook(nullptr);
    EXPECT_NE(Code(), 0);
    // Which of the two texts appears depends on where the fault hits.
    EXPECT_TRUE(Text() == "Error packing FIVE.DBF" || Text() == "(FIVE.DBF)") << Text();
    EXPECT_EQ(RecCount(), 5);
    EXPECT_EQ(ReadBytes("FIVE.DBF"), original);
    EXPECT_EQ(Entries(), std::vector<std::string>{"FIVE.DBF"});
    ClearError();
    // Reading record 4 after the failed pack shows the file is still usable.
    GO(4);
    EXPECT_EQ(b.get(0), "r4") << "the workarea still works";
    CLOSEALL();
  }
}

TEST_F(UpdateTest, PackOfALinkedDataFile) {
  std::filesystem::create_directory("store");
  WriteBytes("store/REAL.DBF", Five("-*-*-"));
  // FIVE.DBF is a link; the pack must write the file it points to.
  std::filesystem::create_symlink("store/REAL.DBF", "FIVE.DBF");
  USE("FIVE", b.data(), b.size());
  PACK();
  ASSERT_EQ(Code(), 0) << Text();
  EXPECT_TRUE(std::filesystem::is_symlink("FIVE.DBF")) << "a link stays a link";
  EXPECT_EQ(std::filesystem::read_symlink("FIVE.DBF"), "store/REAL.DBF");
  EXPECT_EQ(RecordsOf(ReadBytes("store/REAL.DBF")), (std::vector<std::string>{" r1", " r3", " r5"}));
  // The packed file is made beside the link's target, not beside the link, and no temporary name
  // is left there.
  EXPECT_EQ(Entries("store"), std::vector<std::string>{"REAL.DBF"}) << "nothing left beside it";
  CLOSEALL();

  // A hard link: the name opened holds the packed file; the other name
  // goes on naming the original, whole, as it was.
  const Bytes original = Five("-*-*-");
  WriteBytes("HARD.DBF", original);
  // Two names for one file; renaming the packed file onto HARD.DBF leaves OTHER.DBF on the old
  // file.
  std::filesystem::create_hard_link("HARD.DBF", "OTHER.DBF");
  USE("HARD", b.data(), b.size());
  PACK();
  ASSERT_EQ(Code(), 0) << Text();
  EXPECT_EQ(RecordsOf(ReadBytes("HARD.DBF")), (std::vector<std::string>{" r1", " r3", " r5"}));
  EXPECT_EQ(ReadBytes("OTHER.DBF"), original);
}

TEST_F(UpdateTest, PackKeepsOwnerAndGroupAndTheLock) {
  Open(Five("*----"));
  const bool root = geteuid() == 0;
  // Changing the owner to other ids needs root; otherwise the ids compared are the current user's.
  if (root) {
    ASSERT_EQ(chown("FIVE.DBF", 1234, 5678), 0);
  }
  struct stat before {};
  ASSERT_EQ(stat("FIVE.DBF", &before), 0);
  PACK();
  ASSERT_EQ(Code(), 0) << Text();
  struct stat after {};
  ASSERT_EQ(stat("FIVE.DBF", &after), 0);
  // A different inode shows the packed file is a new one renamed into place, so owner and group
  // must be copied onto it.
  EXPECT_NE(after.st_ino, before.st_ino) << "a new file";
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  int other = -1;
  ASSERT_EQ(platform::OpenFile("FIVE.DBF", platform::OpenMode::kReadWrite, &other), 0);
  // 214 is what another opening gets while this program holds the file, so the lock moved to the
  // packed file.
  EXPECT_EQ(platform::LockFile(other), 214) << "the packed file is held as the original was";
  platform::CloseFile(other);
  // Skipped at the end, after every check has run, to report that the owner change was not tried.
  if (!root) GTEST_SKIP() << "owner change needs root; the rest ran";
}

TEST_F(UpdateTest, PackSyncsOnceAndTheCommitAfterItNotAgain) {
  for (const char* deleted : {"-*-*-", "-----"}) {
    SCOPED_TRACE(deleted);
    Open(Five(deleted));
    // A code of 0 makes the hook count syncs without failing any; 100 is never reached.
    FailNth(platform::FileOp::kSync, 100, 0);  // count only
    PACK();
    CommitDbf();
    EXPECT_EQ(Code(), 0) << Text();
    // One sync in all: PACK's own, with the commit after it finding nothing new to write.
    EXPECT_EQ(Plan().seen, 1);
    platform::SetFileFaultHook(nullptr);
    CLOSEALL();
  }
}

TEST_F(UpdateTest, ALeftoverOfAKilledPackIsRemovedAndNothingElseIsTouched) {
  // The temporary name PACK would use for FIVE.DBF in a process that no longer runs.
  const std::string leftover = platform::TemporaryName("FIVE.DBF", DeadPid());
  WriteBytes(leftover, Bytes(100, 'z'));
  Open(Five("-*---"));
  EXPECT_EQ(Entries(), std::vector<std::string>{"FIVE.DBF"}) << "removed by USE";
  // Written again after USE removed it, to show PACK also clears it.
  WriteBytes(leftover, Bytes(100, 'z'));
  PACK();
  EXPECT_EQ(Code(), 0) << Text();
  EXPECT_EQ(RecCount(), 4);
  EXPECT_EQ(Entries(), std::vector<std::string>{"FIVE.DBF"}) << "removed by PACK";
  CLOSEALL();

  // Under the packed file's own temporary name, a link is not this
  // program's: never followed, never removed, and PACK fails without a
  // change, saying what is in the way.
  const Bytes victim(7, 'v');
  WriteBytes("VICTIM", victim);
  // The temporary name of this very process, where the packed file would be made.
  const std::string own = platform::TemporaryName("FIVE.DBF", getpid());
  std::filesystem::create_symlink("VICTIM", own);
  const Bytes original = Five("-*---");
  Open(original);
  PACK();
  // Code 5 with the name in the text; the link's target, the link and the data file all stay
  // unchanged.
  EXPECT_EQ(Code(), 5);
  EXPECT_EQ(Text(), "Error packing FIVE.DBF: " + own + " is in the way");
  EXPECT_EQ(ReadBytes("VICTIM"), victim);
  EXPECT_TRUE(std::filesystem::is_symlink(own));
  EXPECT_EQ(ReadBytes("FIVE.DBF"), original);
  EXPECT_EQ(RecCount(), 5);
  CLOSEALL();
  std::filesystem::remove(own);
  // A directory in the same place is refused the same way.
  std::filesystem::create_directory(own);
  Open(original);
  PACK();
  EXPECT_EQ(Text(), "Error packing FIVE.DBF: " + own + " is in the way") << "a directory too";
  EXPECT_EQ(ReadBytes("FIVE.DBF"), original);
}

TEST_F(UpdateTest, FaultWhileCuttingTheFileIsAnErrorPacking) {
  Open(Five("-----"));
  // The first truncate fails with 101, and PACK reports that code under its own text.
  FailNth(platform::FileOp::kTruncate, 1, 101);
  PACK();
  EXPECT_EQ(Code(), 101);
  EXPECT_EQ(Text(), "Error packing FIVE.DBF");
}

// Kills the process at the nth file operation.
int kill_at = 0;
int KillAt(platform::FileOp) {
  // Counts every file operation of any kind and kills the process at the kth, so no cleanup code
  // of the pack runs.
  if (--kill_at == 0) raise(SIGKILL);
  return 0;
}

TEST_F(UpdateTest, KilledAtAnyInstantPackLosesNoKeptRecord) {
  const Bytes original = Five("-*-*-");
  const std::vector<std::string> before = {" r1", "*r2", " r3", "*r4", " r5"};
  const std::vector<std::string> after = {" r1", " r3", " r5"};
  int finished = 0;
  // Each pass kills one operation later; the loop stops at the first pass that runs to the end, or
  // after 59 passes.
  for (int k = 1; k < 60 && finished == 0; ++k) {
    SCOPED_TRACE("killed at file operation " + std::to_string(k));
    WriteBytes("FIVE.DBF", original);
    const pid_t child = fork();
    // The child packs and commits; _exit skips the test framework's shutdown in the copied
    // process, and its status tells whether PACK recorded an error.
    if (child == 0) {
      USE("FIVE", b.data(), b.size());
      kill_at = k;
      platform::SetFileFaultHook(KillAt);
      PACK();
      CommitDbf();
      _exit(Code() == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A normal exit means no operation was reached: status 0 is required and the loop ends.
    if (WIFEXITED(status)) {
      ASSERT_EQ(WEXITSTATUS(status), 0);
      finished = k;
    } else {
      ASSERT_TRUE(WIFSIGNALED(status));
    }
    const Bytes file = ReadBytes("FIVE.DBF");
    const std::vector<std::string> records = RecordsOf(file);
    // At every instant the file is whole: either all five records or the three kept, never a mix.
    EXPECT_TRUE(records == before || records == after) << records.size();
    // The size agrees with the count: header, three bytes a record, end byte.
    EXPECT_EQ(file.size(), kHeader + 3 * records.size() + 1);
    const std::vector<std::string> left = Entries();
    // The only extra name allowed is the temporary file of the killed child, named from its pid.
    EXPECT_TRUE(left == std::vector<std::string>{"FIVE.DBF"} ||
                left == (std::vector<std::string>{"FIVE.DBF", platform::TemporaryName("FIVE.DBF", child)}))
        << "at most the dead program's own leftover";
    CBuffer check({2});
    // USE on a fresh buffer must open the file as left and remove that leftover.
    USE("FIVE", check.data(), check.size());
    EXPECT_EQ(Code(), 0) << Text();
    EXPECT_EQ(Entries(), std::vector<std::string>{"FIVE.DBF"}) << "the next USE clears it";
    CLOSEALL();
  }
  // More than five file operations must have been killed before the pack finishes unhooked.
  EXPECT_GT(finished, 5) << "the pack runs to its end once no operation is killed";
}

}  // namespace
}  // namespace korvelt::db::testing
