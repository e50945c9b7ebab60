// USE for reading only: the handle, the shared locks, every write refused
// before anything changes, and nothing removed beside the file.
#include <fcntl.h>
#include <unistd.h>

#include <functional>

#include "db_test_util.h"
#include "platform/new_file.h"

namespace korvelt::db::testing {
namespace {

using ReadOnlyTest = DbTest;

// A 5-character name and a 4-digit quantity.
const std::vector<FieldSpec> kFields = {{"NAME", 'C', 5}, {"QTY", 'N', 4}};
// The buffer is the deletion flag byte, the NAME slot (a length byte plus 5 characters) and QTY as
// a 4-byte integer, 11 bytes in all.
constexpr uint16_t kBufferSize = 1 + 6 + 4;

// Record 1 is live and record 2 carries the deletion mark, so both DELETE and RECALL would have
// something to change.
Bytes TwoRecords() { return Dbase3(kFields, {" Ann     7", "*Bob    12"}); }

// Another program's handle on a file, with its locks.
struct OtherHandle {
  // Opens the file through the platform layer as a separate handle. The expectation fails if the
  // open does not return 0.
  explicit OtherHandle(const char* name, platform::OpenMode mode) { EXPECT_EQ(platform::OpenFile(name, mode, &fd), 0); }
  // The close result is not checked. Closing the handle also gives up any lock it holds.
  ~OtherHandle() { [[maybe_unused]] const int ignored = platform::CloseFile(fd); }
  // Returns the platform's code: 0 when the lock is granted, 214 in the tests below when it is
  // refused.
  int Lock() const { return platform::LockFile(fd); }
  int fd = -1;
};

TEST_F(ReadOnlyTest, EveryWriteIsRefusedBeforeAnythingChanges) {
  const Bytes file = TwoRecords();
  WriteBytes("A.DBF", file);
  std::vector<uint8_t> buf(kBufferSize);
  // The lower-case "a" opens A.DBF, which is the name the messages below use.
  USE("a", buf.data(), kBufferSize, Access::kReadOnly);
  ASSERT_EQ(Code(), 0) << Text();
  EXPECT_TRUE(ReadOnly());
  // A directory listing taken before any write. It is compared after each attempt to show that no
  // other file was created.
  const auto entries = Entries();
  struct Write {
    const char* operation;
    int32_t record;  // the record it is tried on
    std::function<void()> run;
  };
  // Each entry gives the operation as the error text names it and the record to try it on. RECALL
  // uses record 2 because only that record is deleted.
  const Write writes[] = {
      {"REPLACE", 1,
       [&] {
         // Changing a name byte gives REPLACE something to write, so a refused write is visible.
         buf[2] = 'X';
         REPLACE();
       }},
      {"ReplaceField", 1, [] { EXPECT_EQ(ReplaceField(1, "Zoe"), FieldFit::kFailed); }},
      {"APPEND", 1, [] { APPEND(); }},
      {"DELETE", 1, [] { DELETE(); }},
      {"RECALL", 2, [] { RECALL(); }},
      {"PACK", 1, [] { PACK(); }},
  };
  for (const Write& w : writes) {
    SCOPED_TRACE(w.operation);
    GO(w.record);
    const std::vector<uint8_t> before = buf;
    // Clearing the error first makes each code 5 come from the current attempt and not from an
    // earlier one.
    ClearError();
    w.run();
    EXPECT_EQ(Code(), 5);
    EXPECT_EQ(Text(), std::string("A.DBF is open read-only. (") + w.operation + ")");
    EXPECT_EQ(RecCount(), 2);
    EXPECT_EQ(RecNo(), w.record);
    // Rereading the record must restore what the file holds. A write that reached the record image
    // but not the disk would show up here.
    GO(w.record);
    EXPECT_EQ(buf, before) << "the record reads as the file holds it";
    EXPECT_EQ(ReadBytes("A.DBF"), file);
    EXPECT_EQ(Entries(), entries) << "no file made beside it";
  }
  CommitDbf();
  CLOSEALL();
  EXPECT_EQ(Code(), 0);
  EXPECT_EQ(ReadBytes("A.DBF"), file);
}

TEST_F(ReadOnlyTest, TheFileIsOpenedForReadingOnlyAndLockedShared) {
  WriteBytes("A.DBF", TwoRecords());
  std::vector<uint8_t> buf(kBufferSize);
  USE("A", buf.data(), kBufferSize, Access::kReadOnly);
  ASSERT_EQ(Code(), 0) << Text();
  // The operating system handle itself is read-only, not just the engine's flag.
  EXPECT_EQ(fcntl(Area().File.fd(), F_GETFL) & O_ACCMODE, O_RDONLY);
  // Other readers go on; a writer is kept out.
  EXPECT_EQ(OtherHandle("A.DBF", platform::OpenMode::kRead).Lock(), 0);
  // Each OtherHandle here is a temporary that is closed at the end of its statement, so its lock
  // is gone before the next line.
  EXPECT_EQ(OtherHandle("A.DBF", platform::OpenMode::kReadWrite).Lock(), 214);
  // The same program reading it again in another workarea is still one
  // workarea too many.
  std::vector<uint8_t> second(kBufferSize);
  // Opening the same file again is refused with 214 and its own message, even read-only and from
  // this program.
  SELECT(2);
  USE("A", second.data(), kBufferSize, Access::kReadOnly);
  EXPECT_EQ(Code(), 214);
  EXPECT_EQ(Text(), "File: A.DBF is already in use. (USE)");
  CLOSEALL();
  EXPECT_FALSE(ReadOnly());
  EXPECT_EQ(OtherHandle("A.DBF", platform::OpenMode::kReadWrite).Lock(), 0) << "closing gives the lock up";
}

TEST_F(ReadOnlyTest, AWriterKeepsReadersOutAndReadersKeepAWriterOut) {
  const Bytes file = TwoRecords();
  WriteBytes("A.DBF", file);
  std::vector<uint8_t> buf(kBufferSize);
  {
    // A writer holding its lock keeps the read-only USE out, and the workarea stays unused.
    OtherHandle writer("A.DBF", platform::OpenMode::kReadWrite);
    ASSERT_EQ(writer.Lock(), 0);
    USE("A", buf.data(), kBufferSize, Access::kReadOnly);
    EXPECT_EQ(Code(), 214);
    EXPECT_EQ(Text(), "File: A.DBF is in use by another program. (USE)");
    EXPECT_FALSE(Area().InUse);
    ClearError();
    // FileBufferSize returns 0 and sets the same 214 when the file cannot be opened.
    EXPECT_EQ(FileBufferSize("A", Access::kReadOnly), 0);
    EXPECT_EQ(Code(), 214);
  }
  {
    OtherHandle reader("A.DBF", platform::OpenMode::kRead);
    ASSERT_EQ(reader.Lock(), 0);
    ClearError();
    // With only a shared reader present, the size reported is the 11-byte layout above.
    EXPECT_EQ(FileBufferSize("A", Access::kReadOnly), kBufferSize);
    USE("A", buf.data(), kBufferSize, Access::kReadOnly);
    EXPECT_EQ(Code(), 0) << Text();
    // The name text starts at offset 2, after the flag byte and the slot's length byte.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf.data()) + 2, 5), "Ann  ");
    SELECT(2);
    std::vector<uint8_t> other(kBufferSize);
    USE("A", other.data(), kBufferSize);
    EXPECT_EQ(Code(), 214);
    EXPECT_EQ(Text(), "File: A.DBF is already in use. (USE)");
    // Once this program lets go, the other reader still keeps a writer out.
    CLOSEALL();
    USE("A", other.data(), kBufferSize);
    EXPECT_EQ(Code(), 214);
    EXPECT_EQ(Text(), "File: A.DBF is in use by another program. (USE)");
  }
  EXPECT_EQ(ReadBytes("A.DBF"), file);
}

TEST_F(ReadOnlyTest, LeftoversBesideTheFileAreLeftAlone) {
  WriteBytes("A.DBF", TwoRecords());
  // A leftover named as a temporary file of a process that is no longer running.
  const std::string leftover = platform::TemporaryName("A.DBF", DeadPid());
  WriteBytes(leftover, {1, 2, 3});
  std::vector<uint8_t> buf(kBufferSize);
  USE("A", buf.data(), kBufferSize, Access::kReadOnly);
  ASSERT_EQ(Code(), 0) << Text();
  CLOSEALL();
  EXPECT_TRUE(std::filesystem::exists(leftover)) << "a look removes nothing";
  // The read-write open is the one that clears the leftover.
  USE("A", buf.data(), kBufferSize);
  EXPECT_FALSE(std::filesystem::exists(leftover)) << "opened for writing, the leftover goes";
}

TEST_F(ReadOnlyTest, ARefusedWriteHaltsWithItsReport) {
  WriteBytes("A.DBF", TwoRecords());
  std::vector<uint8_t> buf(kBufferSize);
  USE("A", buf.data(), kBufferSize, Access::kReadOnly);
  ASSERT_EQ(Code(), 0) << Text();
  // In the child process HaltOnError is set, so the refused DELETE ends the program with its own
  // code, 5.
  EXPECT_EXIT(
      {
        base::Shared().HaltOnError = true;
        dup2(2, 1);  // the report goes to standard output
        DELETE();
      },
      ::testing::ExitedWithCode(5),
      "\a\nProgram halted.\nError #   5 \\(File access denied\\)\nA.DBF is open read-only. \\(DELETE\\)\n");
}

}  // namespace
}  // namespace korvelt::db::testing
