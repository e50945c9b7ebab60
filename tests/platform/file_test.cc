#include "platform/file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "platform/headless.h"

namespace korvelt::platform {
namespace {

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartHeadless();
    char tmpl[] = "/tmp/korvelt-file-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override {
    SetFileFaultHook(nullptr);
    std::string cmd = "rm -rf " + dir_;
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  std::string Path(const char* name) const { return dir_ + "/" + name; }
  std::string dir_;
};

TEST(ErrnoMapping, GivesTheTableNumbers) {
  struct Case {
    int err;
    FileOp op;
    int number;
  } cases[] = {
      {0, FileOp::kOpen, 0},          {ENOENT, FileOp::kOpen, 2},
      {ENOTDIR, FileOp::kOpen, 3},    {EMFILE, FileOp::kOpen, 4},
      {ENFILE, FileOp::kOpen, 4},     {EACCES, FileOp::kOpen, 5},
      {EPERM, FileOp::kRemove, 5},    {EISDIR, FileOp::kOpen, 5},
      {EBADF, FileOp::kRead, 6},      {ENOMEM, FileOp::kOpen, 8},
      {EINVAL, FileOp::kWrite, 12},   {EXDEV, FileOp::kRename, 17},
      {EROFS, FileOp::kWrite, 150},   {ENOSPC, FileOp::kWrite, 101},
      {EDQUOT, FileOp::kWrite, 101},  {EFBIG, FileOp::kWrite, 101},
      {EIO, FileOp::kRead, 100},      {EIO, FileOp::kWrite, 101},
      {ESPIPE, FileOp::kRead, 156},   {EPROTO, FileOp::kRead, 100},
      {EPROTO, FileOp::kWrite, 101},  {EPROTO, FileOp::kClose, 162},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ErrorFromErrno(c.err, c.op), c.number) << "errno " << c.err;
}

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
  ASSERT_EQ(TruncateFile(fd, 4), 0);
  ASSERT_EQ(FileSize(fd, &size), 0);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(SyncFile(fd), 0);
  EXPECT_EQ(CloseFile(fd), 0);
}

TEST_F(FileTest, OpenFailuresAreNumbered) {
  int fd = 0;
  EXPECT_EQ(OpenFile(Path("missing"), OpenMode::kReadWrite, &fd), 2);
  EXPECT_EQ(fd, -1);
  EXPECT_EQ(OpenFile(Path("nodir/x"), OpenMode::kCreate, &fd), 2);
  EXPECT_EQ(OpenFile(dir_, OpenMode::kRead, &fd), 5) << "a directory is no data file";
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
  SetFileFaultHook([](FileOp op) { return op == FileOp::kWrite ? 101 : 0; });
  EXPECT_EQ(WriteAt(fd, 0, "data", 4), 101);
  uint64_t size = 99;
  EXPECT_EQ(FileSize(fd, &size), 0);
  EXPECT_EQ(size, 0u) << "the failed write wrote nothing";
  SetFileFaultHook(nullptr);
  EXPECT_EQ(WriteAt(fd, 0, "data", 4), 0);
  CloseFile(fd);
}

}  // namespace
}  // namespace korvelt::platform
