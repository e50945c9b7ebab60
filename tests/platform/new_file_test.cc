/*
 * Tests NewFile, which builds a replacement for a file and puts it under the file's name only at
 * Commit. Each NewFileTest runs twice. With the parameter true the unnamed file is tried; with
 * false the fault hook refuses it, so the file is written under its temporary name instead. The
 * tests cover Commit with kReplace and kOnlyIfFree, abandoning, a failed or killed rename, the
 * removal of other processes' leftovers, and a link in the way. Scratch files and LockFile (flock
 * against another process's lockf lock, shared readers, one writer) are checked at the end.
 */
#include "platform/new_file.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/error_numbers.h"
#include "platform/file.h"
#include "platform/headless.h"
#include "test_dir.h"

namespace korvelt::platform {
namespace {

// Both ways a new file is made: unnamed where the file system allows, and
// under its temporary name where it does not (the fault hook refuses the
// unnamed file).
int NoUnnamedFiles(FileOp op) { return op == FileOp::kUnnamed ? kErrAccessDenied : 0; }

// The parameter picks the way a new file is made; the fault hook is cleared in TearDown, so it
// does not outlast the test.
class NewFileTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    StartHeadless();
    if (!GetParam()) SetFileFaultHook(NoUnnamedFiles);
  }
  void TearDown() override { SetFileFaultHook(nullptr); }
  std::string Path(const std::string& name) const { return dir_ / name; }

  // Names are sorted, so comparisons do not depend on readdir's order; "." and ".." are left out.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    DIR* d = opendir(dir_.path().c_str());
    while (const dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.emplace_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
  }
  void Write(const std::string& name, const std::string& text) const {
    int fd = -1;
    ASSERT_EQ(OpenFile(Path(name), OpenMode::kCreate, &fd), 0);
    ASSERT_EQ(WriteAt(fd, 0, text.data(), text.size()), 0);
    CloseFile(fd);
  }
  std::string Read(const std::string& name) const {
    int fd = -1;
    // A name that cannot be opened reads as "<missing>"; at most 4096 bytes are read, and the
    // string is cut to what arrived.
    if (OpenFile(Path(name), OpenMode::kRead, &fd) != 0) return "<missing>";
    std::string text(4096, '\0');
    size_t got = 0;
    ReadAt(fd, 0, text.data(), text.size(), &got);
    CloseFile(fd);
    text.resize(got);
    return text;
  }
  bool UnnamedFilesHere() const {
    // Whether this file system takes O_TMPFILE; only then does the unnamed path really leave no
    // name before Commit.
    const int fd = open(dir_.path().c_str(), O_TMPFILE | O_RDWR, 0600);
    if (fd < 0) return false;
    close(fd);
    return true;
  }
  // A process id that no longer runs.
  static long DeadPid() {
    // The child exits at once and is reaped, so its process id no longer belongs to a running
    // process.
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
  }

  TestDir dir_{"newfile"};
};

// Instances are named Unnamed and Named after the parameter.
INSTANTIATE_TEST_SUITE_P(Unnamed, NewFileTest, ::testing::Values(true, false),
                         [](const auto& test) { return test.param ? "Unnamed" : "Named"; });

TEST_P(NewFileTest, TheNameHoldsTheOldFileUntilCommitThenTheWholeNewOne) {
  Write("T.DBF", "old");
  NewFile f;
  ASSERT_EQ(f.Begin(Path("T.DBF")), 0);
  ASSERT_EQ(WriteAt(f.fd(), 0, "new", 3), 0);
  EXPECT_EQ(Read("T.DBF"), "old");
  if (GetParam() && UnnamedFilesHere()) {
    EXPECT_EQ(Entries(), std::vector<std::string>{"T.DBF"}) << "no name yet";
  }
  ASSERT_EQ(f.Commit(), 0);
  EXPECT_EQ(Read("T.DBF"), "new");
  EXPECT_EQ(Entries(), std::vector<std::string>{"T.DBF"}) << "nothing left beside it";
  // The handle is still the new file's, and the caller's once released.
  ASSERT_EQ(WriteAt(f.fd(), 3, "!", 1), 0);
  const int fd = f.Release();
  EXPECT_EQ(CloseFile(fd), 0);
  EXPECT_EQ(Read("T.DBF"), "new!");
}

TEST_P(NewFileTest, AnAbandonedFileLeavesNothing) {
  Write("T.DBF", "old");
  {
    NewFile f;
    ASSERT_EQ(f.Begin(Path("T.DBF")), 0);
    ASSERT_EQ(WriteAt(f.fd(), 0, "half", 4), 0);
  }
  EXPECT_EQ(Read("T.DBF"), "old");
  EXPECT_EQ(Entries(), std::vector<std::string>{"T.DBF"});
}

TEST_P(NewFileTest, AFailedRenameLeavesTheOldFileAndNothingElse) {
  Write("T.DBF", "old");
  NewFile f;
  ASSERT_EQ(f.Begin(Path("T.DBF")), 0);
  ASSERT_EQ(WriteAt(f.fd(), 0, "new", 3), 0);
  // Both ways of putting the file in place now fail with 101, and Commit passes that code on
  // unchanged.
  SetFileFaultHook([](FileOp op) { return op == FileOp::kRename || op == FileOp::kUnnamed ? 101 : 0; });
  EXPECT_EQ(f.Commit(), 101);
  f.Abandon();
  EXPECT_EQ(Read("T.DBF"), "old");
  EXPECT_EQ(Entries(), std::vector<std::string>{"T.DBF"});
}

TEST_P(NewFileTest, OnlyIfFreeNeverReplacesAndTheFileStaysTheCallers) {
  NewFile f;
  ASSERT_EQ(f.Begin(Path("T.DBF")), 0);
  ASSERT_EQ(WriteAt(f.fd(), 0, "mine", 4), 0);
  Write("T.DBF", "theirs");  // another program was quicker
  // kOnlyIfFree refuses a name that appeared after Begin and leaves the file with the caller;
  // NameTaken reports why.
  EXPECT_EQ(f.Commit(NewFile::Placement::kOnlyIfFree), kErrAccessDenied);
  EXPECT_TRUE(f.NameTaken());
  EXPECT_EQ(Read("T.DBF"), "theirs");
  ASSERT_EQ(f.Commit(NewFile::Placement::kReplace), 0) << "the caller may still replace it";
  EXPECT_EQ(Read("T.DBF"), "mine");
  EXPECT_EQ(Entries(), std::vector<std::string>{"T.DBF"});

  NewFile free_name;
  ASSERT_EQ(free_name.Begin(Path("U.DBF")), 0);
  ASSERT_EQ(free_name.Commit(NewFile::Placement::kOnlyIfFree), 0);
  EXPECT_FALSE(free_name.NameTaken());
  EXPECT_EQ(Entries(), (std::vector<std::string>{"T.DBF", "U.DBF"}));
}

TEST_P(NewFileTest, LeftoversOfProgramsThatNoLongerRunAreRemovedAndNothingElse) {
  Write("T.DBF", "old");
  const long dead = DeadPid();
  // TemporaryName gives the name a process would write a file under; the parent process (getppid)
  // stands for one still running.
  const std::string leftover = TemporaryName("T.DBF", dead);
  const std::string running = TemporaryName("T.DBF", getppid());
  const std::string other_file = TemporaryName("U.DBF", dead);
  const std::string dead_link = TemporaryName("T.DBF", DeadPid());
  const std::string dead_dir = TemporaryName("T.DBF", DeadPid());
  // The form index builds once used: "<name>.<pid>-<n>~".
  const std::string earlier = "T.DBF." + std::to_string(DeadPid()) + "-3~";
  const std::string earlier_running = "T.DBF." + std::to_string(getppid()) + "-1~";
  const std::string gone = std::to_string(DeadPid());
  // Names that only resemble the older form (no digits, empty or extra parts) are kept.
  const std::vector<std::string> not_leftovers = {"T.DBF.notapid~", "T.DBF." + gone + "-~", "T.DBF.-" + gone + "~",
                                                  "T.DBF." + gone + "-1-2~", "T.DBF." + gone + "-x~"};
  for (const std::string& name : {leftover, running, other_file, earlier, earlier_running}) Write(name, "x");
  for (const std::string& name : not_leftovers) Write(name, "x");
  ASSERT_EQ(symlink("T.DBF", Path(dead_link).c_str()), 0);
  ASSERT_EQ(mkdir(Path(dead_dir).c_str(), 0700), 0);

  NewFile f;
  ASSERT_EQ(f.Begin(Path("T.DBF")), 0);
  // Only regular files of dead processes for this same name go: the link, the directory, other
  // names' files and running processes' files stay.
  std::vector<std::string> expected = {"T.DBF", running, other_file, dead_link, dead_dir, earlier_running};
  expected.insert(expected.end(), not_leftovers.begin(), not_leftovers.end());
  // In Named mode the test's own temporary file exists while it is being written.
  if (!GetParam()) expected.push_back(TemporaryName("T.DBF", getpid()));  // its own, while it is written
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Entries(), expected);
  EXPECT_EQ(Read("T.DBF"), "old");
}

TEST_P(NewFileTest, AKillBeforeTheRenameLeavesTheOldFileAndOnlyALeftover) {
  Write("T.DBF", "old");
  const pid_t child = fork();
  if (child == 0) {
    // Dies where a kill hurts most: the file complete, named, not yet in place.
    SetFileFaultHook([](FileOp op) -> int {
      // The child exits with 9 at the rename, after the file is written under its temporary name.
      if (op == FileOp::kRename) _exit(9);
      return 0;
    });
    NewFile f;
    if (f.Begin(Path("T.DBF")) != 0 || WriteAt(f.fd(), 0, "new", 3) != 0) _exit(1);
    f.Commit();
    _exit(2);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 9);
  EXPECT_EQ(Read("T.DBF"), "old");
  const std::string leftover = TemporaryName("T.DBF", child);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"T.DBF", leftover}));
  NewFile next;
  // This Begin finds the child's leftover and removes it, since the child no longer runs.
  ASSERT_EQ(next.Begin(Path("T.DBF")), 0);
  next.Abandon();
  EXPECT_EQ(Entries(), std::vector<std::string>{"T.DBF"}) << "the next replacement clears it";
}

TEST_P(NewFileTest, ALinkUnderTheTemporaryNameIsInTheWayAndNamed) {
  Write("T.DBF", "old");
  Write("elsewhere", "keep");
  const std::string temporary = Path(TemporaryName("T.DBF", getpid()));
  ASSERT_EQ(symlink("elsewhere", temporary.c_str()), 0);
  NewFile f;
  int err = f.Begin(Path("T.DBF"));
  // Depending on the path, the link is refused at Begin or at Commit; either way the error is
  // kErrAccessDenied and InTheWay names the link.
  if (err == 0) {
    ASSERT_EQ(WriteAt(f.fd(), 0, "new", 3), 0);
    err = f.Commit();
  }
  EXPECT_EQ(err, kErrAccessDenied);
  EXPECT_EQ(f.InTheWay(), temporary);
  f.Abandon();
  EXPECT_EQ(Read("T.DBF"), "old");
  EXPECT_EQ(Read("elsewhere"), "keep") << "never written through";
  EXPECT_EQ(KindOf(temporary), PathKind::kLink) << "never removed";
}

TEST_P(NewFileTest, AScratchFileHasNoName) {
  int fd = -1;
  ASSERT_EQ(OpenScratchFile(dir_.path(), &fd), 0);
  ASSERT_EQ(WriteAt(fd, 0, "pages", 5), 0);
  char back[5] = {};
  size_t got = 0;
  ASSERT_EQ(ReadAt(fd, 0, back, 5, &got), 0);
  EXPECT_EQ(std::string(back, got), "pages");
  // A scratch file takes no entry in the directory, yet it reads back what was written.
  EXPECT_TRUE(Entries().empty());
  CloseFile(fd);
}

// Another program's fcntl/lockf lock stops a writer, as a flock does, and
// a refused writer keeps no half of its locks.
TEST(LockFileTest, AnotherProgramsRecordLockRefusesAWriter) {
  StartHeadless();
  const TestDir dir("lock");
  const std::string name = dir / "T.DBF";
  int mine = -1;
  ASSERT_EQ(OpenFile(name, OpenMode::kCreate, &mine), 0);
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t child = fork();
  if (child == 0) {
    const int fd = open(name.c_str(), O_RDWR);
    // The child takes a lockf record lock, reports through ready, and holds the lock until a byte
    // arrives on done.
    if (fd < 0 || lockf(fd, F_TLOCK, 0) != 0) _exit(1);
    char c = 'r';
    if (write(ready[1], &c, 1) != 1) _exit(1);
    if (read(done[0], &c, 1) < 0) _exit(1);  // holds the lock until told
    _exit(0);
  }
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  EXPECT_EQ(LockFile(mine), kErrInUse);
  const int other = open(name.c_str(), O_RDWR);
  // The flock succeeds only if the refused LockFile kept no lock of its own.
  EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0) << "the refusal left no flock behind";
  close(other);
  ASSERT_EQ(write(done[1], "x", 1), 1);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Once the child has exited its lock is gone, and LockFile succeeds.
  EXPECT_EQ(LockFile(mine), 0) << "free once the other program let go";

  // Readers share; a writer excludes them and they exclude it.
  int reader1 = -1, reader2 = -1;
  ASSERT_EQ(OpenFile(name, OpenMode::kRead, &reader1), 0);
  ASSERT_EQ(OpenFile(name, OpenMode::kRead, &reader2), 0);
  EXPECT_EQ(LockFile(reader1), kErrInUse) << "the writer holds it";
  CloseFile(mine);
  // Closing the writer's handle releases its lock; after that both readers' locks are granted
  // together.
  EXPECT_EQ(LockFile(reader1), 0);
  EXPECT_EQ(LockFile(reader2), 0);
  int writer = -1;
  ASSERT_EQ(OpenFile(name, OpenMode::kReadWrite, &writer), 0);
  // A handle opened for writing is refused while readers hold the file.
  EXPECT_EQ(LockFile(writer), kErrInUse);
  for (int fd : {reader1, reader2, writer}) CloseFile(fd);
  for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
}

}  // namespace
}  // namespace korvelt::platform
