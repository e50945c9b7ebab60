// CREATEDBF: the exact bytes of new files and every error of its table.
#include <unistd.h>

#include <cctype>
#include <tuple>

#include "db_test_util.h"
#include "platform/new_file.h"

namespace korvelt::db::testing {
namespace {

using CreateTest = DbTest;

// Twenty-six fields give a header of 32 × 27 + 1 = 865 bytes, the 0x0D at 864 closing the field
// list; with no records only the 0x1A at 865 follows. The record length 481 is the flag byte plus
// the field widths.
TEST_F(CreateTest, MessageDatabaseIs866Bytes) {
  std::vector<FieldDef> fields = MessageFields();
  WorkArea scratch;
  CREATEDBF(scratch, "KORVELT.DBF", 26, fields.data());
  ASSERT_EQ(Code(), 0) << Text();
  const Bytes file = ReadBytes("KORVELT.DBF");
  ASSERT_EQ(file.size(), 866u);
  Bytes expect(866, 0);
  expect[0] = 0x03;
  expect[1] = 124;  // 15 March 2024
  expect[2] = 3;
  expect[3] = 15;
  PutU16(&expect[8], 865);
  PutU16(&expect[10], 481);
  expect[29] = 0x01;  // code page 437
  for (size_t i = 0; i < fields.size(); ++i) {
    uint8_t* d = &expect[32 * (i + 1)];
    std::memcpy(d, fields[i].Name.data(), fields[i].Name.size());
    d[11] = 'C';
    d[16] = fields[i].Len;
  }
  expect[864] = 0x0D;
  expect[865] = 0x1A;
  EXPECT_EQ(file, expect);
  // CREATEDBF leaves the work area it was given closed and without a record buffer, yet its
  // LastUpdate holds the header date as MM/DD/YY.
  EXPECT_FALSE(scratch.File.IsOpen());
  EXPECT_FALSE(scratch.RecBuf);
  EXPECT_FALSE(scratch.InUse);
  EXPECT_EQ(scratch.LastUpdate, "03/15/24");

  // The 0xEE fill shows which bytes USE writes: 507 is a flag byte plus, for each of the 26
  // fields, a length byte and its width. On an empty file USE puts a blank record there: a zero
  // flag, MSG_NBR's length 4 and four spaces.
  std::vector<uint8_t> buf(507, 0xEE);
  USE("KORVELT.DBF", buf.data(), 507);
  ASSERT_EQ(Code(), 0) << Text();
  EXPECT_EQ(RecCount(), 0);
  EXPECT_TRUE(Eof());
  EXPECT_TRUE(Bof());
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(buf[1], 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&buf[2]), 4), "    ");
}

// The caller's definitions are rewritten where they lie: names and types upper-cased, a long name
// cut to 10 characters, D, L and M given the widths 8, 1 and 10, and decimals kept only for N.
TEST_F(CreateTest, DefinitionsAreForcedAndUpperCasedInPlace) {
  std::vector<FieldDef> fields = {
      {"when", 'd', 3, 2},  {"flag", 'l', 9, 1},          {"notes", 'm', 1, 4},
      {"price", 'n', 9, 2}, {"averylongname", 'c', 5, 3},
  };
  WorkArea scratch;
  CREATEDBF(scratch, "t.dbf", 5, fields.data());
  ASSERT_EQ(Code(), 0) << Text();
  const std::vector<std::tuple<std::string, char, int, int>> expect = {
      {"WHEN", 'D', 8, 0}, {"FLAG", 'L', 1, 0}, {"NOTES", 'M', 10, 0}, {"PRICE", 'N', 9, 2}, {"AVERYLONGN", 'C', 5, 0},
  };
  const Bytes file = ReadBytes("t.dbf");  // the name is used as given
  // Five fields give a header of 32 × 6 + 1 = 193 bytes; with no records only the 0x1A follows,
  // 194 in all.
  ASSERT_EQ(file.size(), 32u * 6 + 2);
  EXPECT_EQ(file[0], 0x83) << "a memo field";
  EXPECT_EQ(GetU16(&file[10]), 1 + 8 + 1 + 10 + 9 + 5);
  for (size_t i = 0; i < expect.size(); ++i) {
    const auto& [name, type, len, dec] = expect[i];
    EXPECT_EQ(fields[i].Name, name);
    EXPECT_EQ(fields[i].Type, type);
    EXPECT_EQ(fields[i].Len, len);
    EXPECT_EQ(fields[i].Dec, dec);
    const uint8_t* d = &file[32 * (i + 1)];
    // Reading the name up to its first zero works because a name of at most 10 characters leaves
    // byte 10 of its 11-byte area zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d)), name);
    EXPECT_EQ(d[11], type);
    EXPECT_EQ(d[16], len);
    EXPECT_EQ(d[17], dec);
  }
}

// With no fields the header is the 32-byte prefix and the 0x0D, 33 bytes, and a record is its flag
// byte alone, a length of 1.
TEST_F(CreateTest, NoFieldsGivesA34ByteFile) {
  WorkArea scratch;
  CREATEDBF(scratch, "E.DBF", 0, nullptr);
  ASSERT_EQ(Code(), 0) << Text();
  const Bytes file = ReadBytes("E.DBF");
  ASSERT_EQ(file.size(), 34u);
  EXPECT_EQ(GetU16(&file[8]), 33);
  EXPECT_EQ(GetU16(&file[10]), 1);
  EXPECT_EQ(file[32], 0x0D);
  EXPECT_EQ(file[33], 0x1A);
}

TEST_F(CreateTest, AnExistingFileIsReplaced) {
  WriteBytes("X.DBF", Bytes(5000, 'z'));
  std::vector<FieldDef> fields = {{"A", 'C', 1}};
  WorkArea scratch;
  CREATEDBF(scratch, "X.DBF", 1, fields.data());
  // One one-character field gives 32 × 2 + 1 header bytes and the 0x1A, 66; nothing of the 5000
  // old bytes is left.
  EXPECT_EQ(ReadBytes("X.DBF").size(), 66u);
}

TEST_F(CreateTest, Errors) {
  std::vector<FieldDef> bad = {{"A", 'C', 1}, {"B", 'X', 1}};
  WorkArea scratch;
  // The stale text shows that a refused type leaves the error text empty rather than keeping what
  // was there.
  base::Shared().ErrorText = "stale";
  CREATEDBF(scratch, "BAD.DBF", 2, bad.data());
  EXPECT_EQ(Code(), 211);
  EXPECT_EQ(Text(), "");
  EXPECT_FALSE(std::filesystem::exists("BAD.DBF")) << "refused before any file is created";

  std::vector<FieldDef> many(129, FieldDef{"F", 'C', 1});
  CREATEDBF(scratch, "MANY.DBF", 129, many.data());
  EXPECT_EQ(Code(), 220);
  EXPECT_EQ(Text(), "Too many fields. (CREATEDBF)");
  EXPECT_FALSE(std::filesystem::exists("MANY.DBF"));

  std::vector<FieldDef> one = {{"A", 'C', 1}};
  CREATEDBF(scratch, "no-such-dir/X.DBF", 1, one.data());
  EXPECT_EQ(Code(), 2);
  EXPECT_EQ(Text(), "Unable to write to no-such-dir/X.DBF. (CREATEDBF)");

  // The first write fails with 101; the hook is removed straight after so later creations in this
  // test run unhindered.
  FailNth(platform::FileOp::kWrite, 1, 101);
  CREATEDBF(scratch, "W.DBF", 1, one.data());
  EXPECT_EQ(Code(), 101);
  EXPECT_EQ(Text(), "Unable to write to W.DBF. (CREATEDBF)");
  platform::SetFileFaultHook(nullptr);

  // Failing allocations from the first gives the record buffer message and from the second the
  // field list message, so the record buffer is allocated first.
  const std::pair<long, const char*> memory[] = {
      {0, "Not enough memory for record buffer. (CREATEDBF)"},
      {1, "Not enough memory for field list. (CREATEDBF)"},
  };
  for (const auto& [after, text] : memory) {
    platform::FailAllocationsAfter(after);
    CREATEDBF(scratch, "M.DBF", 1, one.data());
    platform::FailAllocationsAfter(-1);
    EXPECT_EQ(Code(), 217);
    EXPECT_EQ(Text(), text);
    EXPECT_FALSE(std::filesystem::exists("M.DBF")) << "the half-made file is removed";
    EXPECT_FALSE(scratch.File.IsOpen());
  }

  // A failing close is reported with 101 and a text holding only the file name in parentheses.
  FailNth(platform::FileOp::kClose, 1, 101);
  CREATEDBF(scratch, "C.DBF", 1, one.data());
  EXPECT_EQ(Code(), 101);
  EXPECT_EQ(Text(), "(C.DBF)");
}

TEST_F(CreateTest, FieldsOfNoWidthAreRefusedBeforeAnythingIsWritten) {
  // Lower-case 'c' is checked too; the message shows the name and the type upper-cased.
  for (char type : {'C', 'N', 'c'}) {
    SCOPED_TRACE(type);
    std::vector<FieldDef> fields = {{"OK", 'C', 3}, {"nil", type, 0}};
    WorkArea scratch;
    CREATEDBF(scratch, "Z.DBF", 2, fields.data());
    EXPECT_EQ(Code(), 211);
    EXPECT_EQ(Text(),
              std::string("Field: NIL (") + static_cast<char>(std::toupper(type)) + ") has length 0. (CREATEDBF)");
    EXPECT_FALSE(std::filesystem::exists("Z.DBF"));
    ClearError();
  }
  // L, D and M take their lengths from their type.
  std::vector<FieldDef> forced = {{"L", 'L', 0}, {"D", 'D', 0}, {"M", 'M', 0}};
  WorkArea scratch;
  CREATEDBF(scratch, "F.DBF", 3, forced.data());
  EXPECT_EQ(Code(), 0) << Text();
}

// Whichever of the write, the sync or the rename fails, the name keeps the old bytes and nothing
// else is left in the directory; only a whole new file ever takes the name.
TEST_F(CreateTest, TheNameHoldsTheOldFileOrTheWholeNewOne) {
  const Bytes old = Dbase3({{"OLD", 'C', 3}}, {" abc"});
  std::vector<FieldDef> one = {{"A", 'C', 1}};
  struct Fault {
    platform::FileOp op;
    int code;
  } faults[] = {{platform::FileOp::kWrite, 101}, {platform::FileOp::kSync, 101}, {platform::FileOp::kRename, 5}};
  for (const Fault& f : faults) {
    SCOPED_TRACE(static_cast<int>(f.op));
    WriteBytes("K.DBF", old);
    FailNth(f.op, 1, f.code);  // a full disk, say
    WorkArea scratch;
    CREATEDBF(scratch, "K.DBF", 1, one.data());
    platform::SetFileFaultHook(nullptr);
    EXPECT_EQ(Code(), f.code);
    EXPECT_EQ(Text(), "Unable to write to K.DBF. (CREATEDBF)");
    EXPECT_EQ(ReadBytes("K.DBF"), old) << "what was there stays";
    EXPECT_EQ(Entries(), std::vector<std::string>{"K.DBF"}) << "and nothing beside it";
    // Missing before: still missing, not an empty file.
    std::filesystem::remove("K.DBF");
    FailNth(f.op, 1, f.code);
    CREATEDBF(scratch, "K.DBF", 1, one.data());
    platform::SetFileFaultHook(nullptr);
    EXPECT_TRUE(Entries().empty());
    ClearError();
  }
  // A leftover of a killed creation is removed; a linked name keeps its
  // link and the file it names is replaced.
  std::filesystem::create_directory("d");
  // TemporaryName with the pid of a process that has already exited gives the name a killed
  // creation would have left; CREATEDBF removes it.
  const std::string leftover = platform::TemporaryName("T.DBF", DeadPid());
  WriteBytes("d/" + leftover, Bytes(3, 'x'));
  WriteBytes("d/T.DBF", old);
  // The link K.DBF points into d, so d/T.DBF is what gets replaced while the link itself stays.
  std::filesystem::create_symlink("d/T.DBF", "K.DBF");
  WorkArea scratch;
  CREATEDBF(scratch, "K.DBF", 1, one.data());
  ASSERT_EQ(Code(), 0) << Text();
  EXPECT_TRUE(std::filesystem::is_symlink("K.DBF"));
  EXPECT_EQ(ReadBytes("d/T.DBF").size(), 66u);
  EXPECT_EQ(Entries("d"), std::vector<std::string>{"T.DBF"});
}

// A file another program holds is never replaced, and a program that
// finds the name missing and creates it at the same instant as another
// does not replace the other's file either once that one is in use.
TEST_F(CreateTest, AFileInUseElsewhereIsNotReplaced) {
  const Bytes held = Dbase3({{"OLD", 'C', 3}}, {" abc"});
  WriteBytes("K.DBF", held);
  std::vector<FieldDef> one = {{"A", 'C', 1}};
  // Two pipes order the processes: the child reports through ready whether its USE of K.DBF
  // worked, 'u' or 'f', then keeps the file open until the parent writes to done.
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t child = fork();
  if (child == 0) {
    // One 3-character field, the width of OLD, plus its length byte and the flag byte.
    CBuffer buf({3});
    USE("K.DBF", buf.data(), buf.size());
    char c = Code() == 0 ? 'u' : 'f';
    if (write(ready[1], &c, 1) != 1 || read(done[0], &c, 1) < 0) _exit(1);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'u');
  WorkArea scratch;
  CREATEDBF(scratch, "K.DBF", 1, one.data());
  // While the child holds the file, creation is refused with 214 and neither the file nor the
  // directory changes.
  EXPECT_EQ(Code(), 214);
  EXPECT_EQ(Text(), "File: K.DBF is in use by another program. (CREATEDBF)");
  EXPECT_EQ(ReadBytes("K.DBF"), held);
  EXPECT_EQ(Entries(), std::vector<std::string>{"K.DBF"});
  ASSERT_EQ(write(done[1], "x", 1), 1);
  waitpid(child, nullptr, 0);
  for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
  ClearError();
  CREATEDBF(scratch, "K.DBF", 1, one.data());
  EXPECT_EQ(Code(), 0) << "free again: replaced";
  EXPECT_EQ(ReadBytes("K.DBF").size(), 66u);
}

// Creation because the file was found missing never replaces the file
// another program made in the meantime, even one it has closed again.
TEST_F(CreateTest, CreationIfMissingLeavesAFileThatAppearedMeanwhile) {
  std::vector<FieldDef> one = {{"A", 'C', 1}};
  WorkArea scratch;
  // CreateDbfIfMissing makes the file when the name is missing; when a file is there it is left
  // untouched and no error is set.
  CreateDbfIfMissing(scratch, "K.DBF", 1, one.data());
  ASSERT_EQ(Code(), 0) << Text();
  EXPECT_EQ(ReadBytes("K.DBF").size(), 66u) << "missing: made";
  const Bytes theirs = Dbase3({{"OLD", 'C', 3}}, {" abc", " def"});
  WriteBytes("K.DBF", theirs);
  CreateDbfIfMissing(scratch, "K.DBF", 1, one.data());
  EXPECT_EQ(Code(), 0) << "no error: the caller goes on to USE it";
  EXPECT_EQ(ReadBytes("K.DBF"), theirs);
  EXPECT_EQ(Entries(), std::vector<std::string>{"K.DBF"});
}

TEST_F(CreateTest, FailureHaltsWhenHaltOnErrorIsOn) {
  std::vector<FieldDef> one = {{"A", 'C', 1}};
  WorkArea scratch;
  // EXPECT_EXIT runs the block in a child process and matches its standard error; dup2 joins
  // standard output to it so the halt message is matched wherever it is written.
  EXPECT_EXIT(
      {
        base::Shared().HaltOnError = true;
        dup2(2, 1);
        CREATEDBF(scratch, "no-such-dir/X.DBF", 1, one.data());
      },
      ::testing::ExitedWithCode(2),
      "Error #   2 \\(File not found\\)\nUnable to write to no-such-dir/X.DBF. \\(CREATEDBF\\)");
}

}  // namespace
}  // namespace korvelt::db::testing
