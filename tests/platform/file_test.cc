/*
 * Tests the platform file layer: opening in several modes, positioned reads and writes, size,
 * truncation and sync, numbered errors taken from errno, rename, injected faults, case-blind name
 * matching, link resolution and file identity, exclusive creation, non-regular files, locks and
 * range copies. Each fixture test starts the headless machine and works in its own test directory.
 * Teardown removes any fault hook, so an injected fault cannot reach a later test.
 */
#include "platform/file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/headless.h"
#include "test_dir.h"

namespace korvelt::platform {
namespace {

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override { StartHeadless(); }
  // Runs even when a test fails before removing its own hook.
  void TearDown() override { SetFileFaultHook(nullptr); }
  // Joins the name onto the test directory and gives the result as a string.
  std::string Path(const char* name) const { return dir_ / name; }
  TestDir dir_{"file"};
};

// Several errno values share one number, and some numbers depend on the operation: EIO and EPROTO
// give 100 for a read and 101 for a write, and EPROTO gives 162 for a close. An errno of 0 gives
// 0.
TEST(ErrnoMapping, GivesTheTableNumbers) {
  struct Case {
    int err;
    FileOp op;
    int number;
  } cases[] = {
      {0, FileOp::kOpen, 0},         {ENOENT, FileOp::kOpen, 2},    {ENOTDIR, FileOp::kOpen, 3},
      {EMFILE, FileOp::kOpen, 4},    {ENFILE, FileOp::kOpen, 4},    {EACCES, FileOp::kOpen, 5},
      {EPERM, FileOp::kRemove, 5},   {EISDIR, FileOp::kOpen, 5},    {EBADF, FileOp::kRead, 6},
      {ENOMEM, FileOp::kOpen, 8},    {EINVAL, FileOp::kWrite, 12},  {EXDEV, FileOp::kRename, 17},
      {EROFS, FileOp::kWrite, 150},  {ENOSPC, FileOp::kWrite, 101}, {EDQUOT, FileOp::kWrite, 101},
      {EFBIG, FileOp::kWrite, 101},  {EIO, FileOp::kRead, 100},     {EIO, FileOp::kWrite, 101},
      {ESPIPE, FileOp::kRead, 156},  {EPROTO, FileOp::kRead, 100},  {EPROTO, FileOp::kWrite, 101},
      {EPROTO, FileOp::kClose, 162},
  };
  // The errno is printed so a failure names its row.
  for (const Case& c : cases) EXPECT_EQ(ErrorFromErrno(c.err, c.op), c.number) << "errno " << c.err;
}

// The file ends up 11 bytes long: 5 bytes at offset 0 and 1 byte at offset 10, with offsets 5 to 9
// left as zeros. A read of 20 bytes at offset 3 gets 11 - 3 = 8, and the 'X' lands at buf[10 - 3].
TEST_F(FileTest, PositionedReadsAndWritesWithShortReadOnlyAtEnd) {
  int fd = -1;
  ASSERT_EQ(OpenFile(Path("a"), OpenMode::kCreate, &fd), 0);
  ASSERT_EQ(WriteAt(fd, 0, "hello", 5), 0);
  ASSERT_EQ(WriteAt(fd, 10, "X", 1), 0);  // leaves a hole of zeros
  uint64_t size = 0;
  ASSERT_EQ(FileSize(fd, &size), 0);
  EXPECT_EQ(size, 11u);
  char buf[32] = {};
  size_t got = 0;
  ASSERT_EQ(ReadAt(fd, 3, buf, 20, &got), 0);
  EXPECT_EQ(got, 8u);
  EXPECT_EQ(std::string(buf, 2), "lo");
  EXPECT_EQ(buf[7], 'X');
  // Truncation shrinks the file to 4 bytes, and the second FileSize call confirms it.
  ASSERT_EQ(TruncateFile(fd, 4), 0);
  ASSERT_EQ(FileSize(fd, &size), 0);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(SyncFile(fd), 0);
  EXPECT_EQ(CloseFile(fd), 0);
}

TEST_F(FileTest, OpenFailuresAreNumbered) {
  // The fd starts at 0, so the check for -1 shows that a failed open writes the out-parameter.
  int fd = 0;
  EXPECT_EQ(OpenFile(Path("missing"), OpenMode::kReadWrite, &fd), 2);
  EXPECT_EQ(fd, -1);
  // A missing parent directory gives the same number as a missing file.
  EXPECT_EQ(OpenFile(Path("nodir/x"), OpenMode::kCreate, &fd), 2);
  EXPECT_EQ(OpenFile(dir_.path(), OpenMode::kRead, &fd), 5) << "a directory is no data file";
  EXPECT_FALSE(FileReadable(Path("missing")));
  EXPECT_EQ(RemoveFile(Path("missing")), 2);
}

TEST_F(FileTest, RenameReplacesTheTarget) {
  int fd = -1;
  ASSERT_EQ(OpenFile(Path("new"), OpenMode::kCreate, &fd), 0);
  ASSERT_EQ(WriteAt(fd, 0, "new", 3), 0);
  ASSERT_EQ(CloseFile(fd), 0);
  ASSERT_EQ(OpenFile(Path("old"), OpenMode::kCreate, &fd), 0);
  ASSERT_EQ(CloseFile(fd), 0);
  // The target "old" exists, so the rename has to replace it; reading it back then gives "new".
  ASSERT_EQ(RenameFile(Path("new"), Path("old")), 0);
  EXPECT_FALSE(FileReadable(Path("new")));
  ASSERT_EQ(OpenFile(Path("old"), OpenMode::kRead, &fd), 0);
  char buf[4] = {};
  size_t got = 0;
  ASSERT_EQ(ReadAt(fd, 0, buf, 3, &got), 0);
  EXPECT_EQ(std::string(buf, got), "new");
  CloseFile(fd);
}

TEST_F(FileTest, InjectedFaultFailsTheOperationWithoutDoingIt) {
  int fd = -1;
  ASSERT_EQ(OpenFile(Path("f"), OpenMode::kCreate, &fd), 0);
  // The hook returns 0 for every operation except a write, so FileSize below still runs.
  SetFileFaultHook([](FileOp op) { return op == FileOp::kWrite ? 101 : 0; });
  EXPECT_EQ(WriteAt(fd, 0, "data", 4), 101);
  // Starting from 99 shows that FileSize wrote the size it reports.
  uint64_t size = 99;
  EXPECT_EQ(FileSize(fd, &size), 0);
  EXPECT_EQ(size, 0u) << "the failed write wrote nothing";
  SetFileFaultHook(nullptr);
  EXPECT_EQ(WriteAt(fd, 0, "data", 4), 0);
  CloseFile(fd);
}

// An exact name wins. Without one, the case-blind match that comes first in byte order wins, so
// "BOTH.DBF" finds "Both.DBF" because 'B' sorts before 'b'. A name with no match comes back
// unchanged, and FileReadable uses the same matching.
TEST_F(FileTest, NamesAreFoundAsGivenElseIgnoringCase) {
  int fd = -1;
  for (const char* name : {"lower.dbf", "Both.DBF", "both.dbf"}) {
    ASSERT_EQ(OpenFile(Path(name), OpenMode::kCreate, &fd), 0);
    CloseFile(fd);
  }
  struct Case {
    const char* asked;
    const char* found;
  } cases[] = {
      {"lower.dbf", "lower.dbf"}, {"LOWER.DBF", "lower.dbf"}, {"Lower.Dbf", "lower.dbf"},
      {"both.dbf", "both.dbf"},   {"Both.DBF", "Both.DBF"},   {"BOTH.DBF", "Both.DBF"},  // first in byte order
      {"none.dbf", "none.dbf"},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchFileName(Path(c.asked)), Path(c.found)) << c.asked;
  EXPECT_TRUE(FileReadable(Path("LOWER.DBF")));
  EXPECT_FALSE(FileReadable(Path("NONE.DBF")));
}

TEST_F(FileTest, LinksAreFollowedToTheFileTheyEndAt) {
  int fd = -1;
  ASSERT_EQ(mkdir(Path("sub").c_str(), 0755), 0);
  ASSERT_EQ(OpenFile(Path("sub/data"), OpenMode::kCreate, &fd), 0);
  CloseFile(fd);
  // This link is relative, so it resolves against the directory that holds the link.
  ASSERT_EQ(symlink("sub/data", Path("one").c_str()), 0);
  ASSERT_EQ(symlink(Path("one").c_str(), Path("two").c_str()), 0);  // absolute, to a link
  ASSERT_EQ(symlink("nowhere", Path("dangling").c_str()), 0);
  // The chain two -> one -> sub/data is followed to its end. A dangling link gives its target,
  // placed in the link's directory.
  EXPECT_EQ(ResolveLinks(Path("two")), Path("sub/data"));
  EXPECT_EQ(ResolveLinks(Path("sub/data")), Path("sub/data"));
  EXPECT_EQ(ResolveLinks(Path("dangling")), Path("nowhere"));
  // KindOf does not follow links, but IdentityOfName does, so the name reached through the links
  // and the opened handle give equal ids.
  EXPECT_EQ(KindOf(Path("two")), PathKind::kLink);
  EXPECT_EQ(KindOf(Path("sub/data")), PathKind::kRegular);
  EXPECT_EQ(KindOf(Path("sub")), PathKind::kDirectory);
  EXPECT_EQ(KindOf(Path("missing")), PathKind::kMissing);
  FileId a, b;
  ASSERT_EQ(IdentityOfName(Path("two"), &a), 0);
  ASSERT_EQ(OpenFile(Path("sub/data"), OpenMode::kRead, &fd), 0);
  ASSERT_EQ(IdentityOf(fd, &b), 0);
  EXPECT_EQ(a, b) << "one file, whatever the way to it";
  CloseFile(fd);
}

TEST_F(FileTest, CreateNewNeverFollowsALinkNorReplacesAFile) {
  int fd = -1;
  ASSERT_EQ(OpenFile(Path("victim"), OpenMode::kCreate, &fd), 0);
  ASSERT_EQ(WriteAt(fd, 0, "keep", 4), 0);
  CloseFile(fd);
  ASSERT_EQ(symlink(Path("victim").c_str(), Path("trap").c_str()), 0);
  // kCreateNew gives 5 both through a link and for an existing file, and the victim keeps its 4
  // bytes.
  EXPECT_EQ(OpenFile(Path("trap"), OpenMode::kCreateNew, &fd), 5);
  EXPECT_EQ(OpenFile(Path("victim"), OpenMode::kCreateNew, &fd), 5);
  uint64_t size = 0;
  ASSERT_EQ(OpenFile(Path("victim"), OpenMode::kRead, &fd), 0);
  ASSERT_EQ(FileSize(fd, &size), 0);
  EXPECT_EQ(size, 4u) << "untouched";
  CloseFile(fd);
  EXPECT_EQ(OpenFile(Path("fresh"), OpenMode::kCreateNew, &fd), 0);
  CloseFile(fd);
}

TEST_F(FileTest, OpeningAFifoDoesNotWaitAndItIsNoRegularFile) {
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0644), 0);
  int fd = -1;
  // The FIFO has no writer, yet opening it for reading returns at once.
  ASSERT_EQ(OpenFile(Path("fifo"), OpenMode::kRead, &fd), 0) << "no writer, yet no wait";
  EXPECT_FALSE(IsRegularFile(fd));
  CloseFile(fd);
  ASSERT_EQ(OpenFile("/dev/null", OpenMode::kReadWrite, &fd), 0);
  EXPECT_FALSE(IsRegularFile(fd));
  CloseFile(fd);
  ASSERT_EQ(OpenFile(Path("plain"), OpenMode::kCreate, &fd), 0);
  EXPECT_TRUE(IsRegularFile(fd));
  CloseFile(fd);
}

TEST_F(FileTest, ALockIsHeldUntilItsHandleCloses) {
  int first = -1, second = -1;
  ASSERT_EQ(OpenFile(Path("f"), OpenMode::kCreate, &first), 0);
  ASSERT_EQ(OpenFile(Path("f"), OpenMode::kReadWrite, &second), 0);
  EXPECT_EQ(LockFile(first), 0);
  // The holder of a lock may lock again. A second handle to the same file is refused with 214,
  // even inside the same process.
  EXPECT_EQ(LockFile(first), 0) << "the holder may ask again";
  EXPECT_EQ(LockFile(second), 214) << "another opening, even in this process";
  // The child reports only through its exit status, and _exit skips the atexit handlers in the
  // forked copy.
  const pid_t child = fork();
  if (child == 0) {
    int fd = -1;
    _exit(OpenFile(Path("f"), OpenMode::kReadWrite, &fd) == 0 && LockFile(fd) == 214 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another program is refused";
  CloseFile(first);
  // Closing the first handle releases its lock, so the second handle can now take it.
  EXPECT_EQ(LockFile(second), 0) << "closing gives it up";
  CloseFile(second);
}

TEST_F(FileTest, CopyRangeCopiesAndStopsAtTheEnd) {
  int from = -1, to = -1;
  ASSERT_EQ(OpenFile(Path("from"), OpenMode::kCreate, &from), 0);
  ASSERT_EQ(OpenFile(Path("to"), OpenMode::kCreate, &to), 0);
  std::string data(300000, 'a');
  // A repeating alphabet makes a copy from the wrong offset show up in the comparison.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 26);
  ASSERT_EQ(WriteAt(from, 0, data.data(), data.size()), 0);
  uint64_t copied = 0;
  // Copying 200000 bytes from offset 10 to offset 5 leaves the target 200005 bytes long.
  ASSERT_EQ(CopyRange(from, 10, to, 5, 200000, &copied), 0);
  EXPECT_EQ(copied, 200000u);
  std::string back(200005, '\0');
  size_t got = 0;
  ASSERT_EQ(ReadAt(to, 0, back.data(), back.size(), &got), 0);
  EXPECT_EQ(got, 200005u);
  EXPECT_EQ(back.substr(5), data.substr(10, 200000));
  // Only 300000 - 299990 = 10 bytes remain, so the copy stops there and reports 10.
  ASSERT_EQ(CopyRange(from, 299990, to, 0, 100, &copied), 0);
  EXPECT_EQ(copied, 10u) << "the source ended";
  CloseFile(from);
  CloseFile(to);
}

}  // namespace
}  // namespace korvelt::platform
