// Files the engine writes open in other dBASE readers (python3-dbfread,
// python3-dbf, dbview), and files another writer made open here. The peers
// are Debian's packages (scripts/packages.txt); a test skips only when its
// peer is not installed.
#include <cstdio>
#include <optional>

#include "db_test_util.h"

namespace korvelt::db::testing {
namespace {

// Spelled out in full so the tests use this interpreter and the modules installed for it, whatever
// python3 the PATH would find; PythonHas checks that it exists before asking it anything.
constexpr char kPython[] = "/usr/bin/python3";  // Debian's, with the packages

// Runs a shell command; its standard output, or nullopt when it failed.
std::optional<std::string> RunCommand(const std::string& command) {
  // popen runs the command through the shell, so callers can use quoting and redirections such as
  // 2>&1; output is collected in 4096-byte chunks until fread returns 0.
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out;
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
  // A nonzero status from pclose, whether the command exited with an error or the wait failed,
  // turns the whole result into nullopt and discards the output already read.
  if (pclose(pipe) != 0) return std::nullopt;
  return out;
}

// True only when the interpreter exists and running the import exits with status 0; the
// ImportError text goes to /dev/null, so a missing peer shows only as the skip message.
bool PythonHas(const char* module) {
  return std::filesystem::exists(kPython) &&
         RunCommand(std::string(kPython) + " -c 'import " + module + "' 2>/dev/null").has_value();
}

std::optional<std::string> Python(const std::string& script) {
  // The script is written to peer.py in the working directory, which is why the packing test
  // expects peer.py among the entries; stderr is merged into the output, so any warning a peer
  // prints lands in the compared text.
  WriteBytes("peer.py", Bytes(script.begin(), script.end()));
  return RunCommand(std::string(kPython) + " peer.py 2>&1");
}

std::vector<FieldDef> Mixed() {
  return {{"NAME", 'C', 10}, {"BORN", 'D', 8}, {"OK", 'L', 1}, {"PRICE", 'N', 8, 2}, {"QTY", 'N', 5, 0}};
}
// These are offsets in the buffer USE fills for Mixed(). Byte 0 is the deletion flag and NAME is a
// length byte plus ten characters (1 to 11). OK is a single byte, PRICE is the six bytes 24 to 29
// that DoubleToReal fills, and QTY is a four-byte int32 at 30, giving 34 in all.
constexpr size_t kName = 1, kBorn = 12, kOk = 23, kPrice = 24, kQty = 30, kSize = 34;

void Put(std::vector<uint8_t>& buf, size_t at, const std::string& s) {
  // Writes a length-prefixed string: the count goes at `at` and the characters follow. For
  // example, Put(buf, 1, "Ada") sets buf[1] = 3 and buf[2..4] = "Ada". Nothing checks the text
  // against the field's width.
  buf[at] = static_cast<uint8_t>(s.size());
  std::memcpy(&buf[at + 1], s.data(), s.size());
}

// NAME Ada, BORN 1989-03-15, OK, 12.50, 42; then Bob, no date, not OK,
// -3.25, -7, marked deleted.
void WriteMixedWithTheEngine() {
  std::vector<FieldDef> fields = Mixed();
  WorkArea scratch;
  CREATEDBF(scratch, "MIXED.DBF", 5, fields.data());
  std::vector<uint8_t> buf(kSize);
  USE("MIXED", buf.data(), kSize);
  // Blanks the buffer before each record, so a field left unset is stored empty; for Bob that
  // means a blank date and OK 0, which the peers read as None and False.
  ClearRecord();
  Put(buf, kName, "Ada");
  Put(buf, kBorn, "03/15/89");
  buf[kOk] = 1;
  DoubleToReal(12.5, &buf[kPrice]);
  int32_t qty = 42;
  std::memcpy(&buf[kQty], &qty, 4);
  APPEND();
  ClearRecord();
  Put(buf, kName, "Bob");
  DoubleToReal(-3.25, &buf[kPrice]);
  qty = -7;
  std::memcpy(&buf[kQty], &qty, 4);
  APPEND();
  // DELETE marks the record APPEND has just added, Bob, so the file holds one live record and one
  // deleted one.
  DELETE();
  CLOSEALL();
}

using InteropTest = DbTest;

TEST_F(InteropTest, DbfreadReadsWhatTheEngineWrote) {
  if (!PythonHas("dbfread")) GTEST_SKIP() << "python3-dbfread is not installed";
  // The century of a two-digit year comes from today: 19 in 1989.
  platform::SetFakeClock({1989, 3, 20}, 0);
  WriteMixedWithTheEngine();
  ASSERT_EQ(Code(), 0) << Text();
  const auto out = Python(
      "from dbfread import DBF\n"
      "t = DBF('MIXED.DBF')\n"
      "print(t.field_names, len(t), t.date)\n"
      "for r in t: print(list(r.values()))\n"
      "for r in t.deleted: print('deleted', list(r.values()))\n");
  ASSERT_TRUE(out.has_value());
  // In dbfread, len() and plain iteration count live records only, so len is 1 and Bob appears
  // only in t.deleted; t.date is the header's update date, which comes from the fake clock.
  EXPECT_EQ(*out,
            "['NAME', 'BORN', 'OK', 'PRICE', 'QTY'] 1 1989-03-20\n"
            "['Ada', datetime.date(1989, 3, 15), True, 12.5, 42]\n"
            "deleted ['Bob', None, False, -3.25, -7]\n");
}

TEST_F(InteropTest, DbfreadReadsTheMessageDatabase) {
  if (!PythonHas("dbfread")) GTEST_SKIP() << "python3-dbfread is not installed";
  std::vector<FieldDef> fields = MessageFields();
  WorkArea scratch;
  CREATEDBF(scratch, "KORVELT.DBF", 26, fields.data());
  std::vector<uint8_t> buf(507);
  USE("KORVELT.DBF", buf.data(), 507);
  ClearRecord();
  // Offset 1 is the first field's slot, which the script reads back as MSG_NBR.
  Put(buf, 1, "17");
  APPEND();
  CommitDbf();  // committed, still open: the file is complete already
  const auto out = Python(
      "from dbfread import DBF\n"
      "t = DBF('KORVELT.DBF')\n"
      "print(len(t.field_names), t.header.recordlen, t.header.headerlen, len(t))\n"
      "print(repr(next(iter(t))['MSG_NBR']))\n");
  ASSERT_TRUE(out.has_value());
  // 865 is the header length for 26 fields: 32 bytes of header, 32 bytes per field descriptor and
  // 1 terminator byte (32 + 832 + 1).
  EXPECT_EQ(*out, "26 481 865 1\n'17'\n");
}

TEST_F(InteropTest, PythonDbfReadsWhatTheEngineWrote) {
  if (!PythonHas("dbf")) GTEST_SKIP() << "python3-dbf is not installed";
  platform::SetFakeClock({1989, 3, 20}, 0);
  WriteMixedWithTheEngine();
  const auto out = Python(
      "import dbf\n"
      "t = dbf.Table('MIXED.DBF')\n"
      "t.open(dbf.READ_ONLY)\n"
      "for r in t: print(r.name.strip(), r.born, r.ok, r.price, r.qty, dbf.is_deleted(r))\n"
      "t.close()\n");
  ASSERT_TRUE(out.has_value());
  // python3-dbf iterates deleted records too, so both rows appear; it returns NAME with its
  // padding, hence the strip().
  EXPECT_EQ(*out, "Ada 1989-03-15 True 12.5 42 False\nBob None False -3.25 -7 True\n");
}

TEST_F(InteropTest, DbviewShowsWhatTheEngineWrote) {
  if (!std::filesystem::exists("/usr/bin/dbview")) GTEST_SKIP() << "dbview is not installed";
  platform::SetFakeClock({1989, 3, 20}, 0);
  WriteMixedWithTheEngine();
  const auto out = RunCommand("/usr/bin/dbview -b -t MIXED.DBF");
  ASSERT_TRUE(out.has_value());
  // Only Ada's line is compared. The date shows as 19890315, the form the file stores instead of
  // the buffer's 03/15/89, and the price keeps the two decimals of N(8,2).
  EXPECT_EQ(out->substr(0, out->find('\n') + 1), "Ada:19890315:T:12.50:42:\n");
}

TEST_F(InteropTest, AFileWrittenByPythonDbfOpensAndTakesAnAppend) {
  if (!PythonHas("dbf") || !PythonHas("dbfread")) GTEST_SKIP() << "python3-dbf or python3-dbfread missing";
  const auto made = Python(
      "import dbf, datetime\n"
      "t = dbf.Table('OTHER.DBF', 'name C(10); born D; ok L; price N(8,2); qty N(5,0)', codepage='cp437')\n"
      "t.open(dbf.READ_WRITE)\n"
      "t.append(('Ada', datetime.date(1989, 3, 15), True, 12.5, 42))\n"
      "t.append(('Bob', None, False, -3.25, -7))\n"
      "dbf.delete(t[1])\n"
      "t.close()\n");
  ASSERT_TRUE(made.has_value());
  std::vector<uint8_t> buf(kSize);
  // Opens the other writer's file by name without an extension; its fields match Mixed(), so the
  // same offsets apply.
  USE("OTHER", buf.data(), kSize);
  ASSERT_EQ(Code(), 0) << Text();
  EXPECT_EQ(RecCount(), 2);
  // Character fields come back at their full width, with length byte 10 and the trailing spaces
  // kept, whereas Put stores only the text.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&buf[kName + 1]), buf[kName]), "Ada       ");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&buf[kBorn + 1]), buf[kBorn]), "03/15/89");
  EXPECT_EQ(buf[kOk], 1);
  EXPECT_EQ(RealToDouble(&buf[kPrice]), 12.5);
  int32_t qty;
  std::memcpy(&qty, &buf[kQty], 4);
  EXPECT_EQ(qty, 42);
  // Moves onto Bob even though he is deleted; his flag byte reads 1 and his blank date comes back
  // as slashes and spaces.
  SKIP(1);
  EXPECT_EQ(buf[0], 1) << "deleted";
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&buf[kBorn + 1]), buf[kBorn]), "  /  /  ");
  EXPECT_EQ(RealToDouble(&buf[kPrice]), -3.25);
  std::memcpy(&qty, &buf[kQty], 4);
  EXPECT_EQ(qty, -7);

  ClearRecord();
  // Appended as record 3; dbfread lists live records only, so the expected names leave out deleted
  // Bob.
  Put(buf, kName, "Cy");
  APPEND();
  CLOSEALL();
  const auto out = Python(
      "from dbfread import DBF\n"
      "print([r['NAME'] for r in DBF('OTHER.DBF')])\n");
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(*out, "['Ada', 'Cy']\n");
}

TEST_F(InteropTest, ALowerCaseFileOfPythonDbfIsReadAppendedToAndPacked) {
  if (!PythonHas("dbf") || !PythonHas("dbfread")) GTEST_SKIP() << "python3-dbf or python3-dbfread missing";
  const auto made = Python(
      "import dbf\n"
      "t = dbf.Table('msgs.dbf', 'name C(10); qty N(5,0)', codepage='cp437')\n"
      "t.open(dbf.READ_WRITE)\n"
      "for r in (('Ada', 42), ('Bob', -7), ('Cy', 3)): t.append(r)\n"
      "dbf.delete(t[1])\n"
      "t.close()\n");
  ASSERT_TRUE(made.has_value());
  // The flag byte, NAME's length byte and ten characters, and QTY's four-byte int32 make 16 bytes,
  // so NAME's text starts at 2 and QTY at 12.
  std::vector<uint8_t> buf(1 + 11 + 4);
  USE("MSGS", buf.data(), static_cast<uint16_t>(buf.size()));  // as the program names it
  ASSERT_EQ(Code(), 0) << Text();
  EXPECT_EQ(RecCount(), 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&buf[2]), 3), "Ada");
  // dbfread reports this field as QTY, so FieldNo matches the name regardless of case.
  EXPECT_EQ(FieldNo("qty"), 2);
  GoBottom();
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&buf[2]), 2), "Cy");
  ClearRecord();
  Put(buf, 1, "Dee");
  int32_t qty = 9;
  std::memcpy(&buf[12], &qty, 4);
  APPEND();
  // PACK drops deleted Bob; the checks after CLOSEALL require the result under the same lower-case
  // name, with no second or leftover file.
  PACK();
  ASSERT_EQ(Code(), 0) << Text();
  CLOSEALL();
  EXPECT_FALSE(std::filesystem::exists("MSGS.DBF")) << "no second file under another name";
  EXPECT_EQ(Entries(), (std::vector<std::string>{"msgs.dbf", "peer.py"})) << "nothing left beside it";
  const auto out = Python(
      "from dbfread import DBF\n"
      "t = DBF('msgs.dbf')\n"
      "print(len(t), [(r['NAME'], r['QTY']) for r in t], len(list(t.deleted)))\n");
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(*out, "3 [('Ada', 42), ('Cy', 3), ('Dee', 9)] 0\n");
}

}  // namespace
}  // namespace korvelt::db::testing
