// korvelt_table's CSV and header report: text from each code page, CSV
// quoting, each field type's value, whole files (deleted records, counts
// that differ, errors), and what --info says.
#include "table_export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "db/db_test_util.h"

namespace korvelt::table {
namespace {

using db::testing::Bytes;
using db::testing::Dbase3;
using db::testing::FieldSpec;
using db::testing::WriteBytes;
using platform::CodePage;

// Decodes the bytes with a fresh TextDecoder into an empty string, so each case is checked on its
// own.
std::string Decoded(CodePage page, std::string_view bytes) {
  std::string out;
  TextDecoder(page).Append(bytes, &out);
  return out;
}

// A one-byte code page turns each byte into one character: the 437 case covers accented letters,
// box-drawing bytes, and 0x01 and 0x7F passing through as themselves.
TEST(TextDecoderTest, OneByteCodePagesAsTheirCharacters) {
  const struct {
    CodePage page;
    std::string bytes;
    std::string utf8;
  } cases[] = {
      {CodePage::k437, "Ca\x87\x82 \xC9\xCD\xBB \x01\x7F", "Caçé ╔═╗ \x01\x7F"},
      {CodePage::k850, "\x9D\xA0", "Øá"},
      {CodePage::k852, "\xA5\xE3", "ąŃ"},
      {CodePage::k866, "\x8C\xAE\xE1\xAA\xA2\xA0", "Москва"},
      {CodePage::k1252, "\x80 S\xE3o \x81\x8D", "€ São \xEF\xBF\xBD\xEF\xBF\xBD"},  // 0x81, 0x8D stand for none
      {CodePage::kLatin1, "S\xE3o \x85", "São \xC2\x85"},  // 0x85 the C1 control, as bytes are kept
  };
  // The code page's name goes with a failure so that the failing row can be picked out.
  for (const auto& c : cases) EXPECT_EQ(Decoded(c.page, c.bytes), c.utf8) << platform::CodePageName(c.page);
}

// Each longest start of a UTF-8 character that does not go on is one
// U+FFFD (the practice Unicode recommends, and Python's "replace").
TEST(TextDecoderTest, Utf8KeptAndWhatIsNoUtf8Replaced) {
  // r is U+FFFD written as UTF-8, which is what each rejected sequence below is expected to
  // become.
  const std::string r = "\xEF\xBF\xBD";
  const struct {
    std::string bytes;
    std::string utf8;
  } cases[] = {
      {"Z\xC3\xBCrich \xE2\x82\xAC \xF0\x9F\x93\xBB", "Zürich € 📻"},
      {"cut \xE2\x82", "cut " + r},  // a character cut at the field's end
      {"\xE2\x82"
       "A",
       r + "A"},  // a start that does not go on
      {"\xF0\x9F\x93", r},
      {"\x80\xBF", r + r},                  // lone continuation bytes
      {"\xC0\xAF", r + r},                  // an overlong form
      {"\xED\xA0\x80", r + r + r},          // a surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},  // past U+10FFFF
      {"\xFF"
       "a\xC3",
       r + "a" + r},
  };
  // For example, "\xF4\x90\x80\x80" gives four replacements because F4 cannot go on with 0x90, so
  // each byte stands alone; the unfinished "\xF0\x9F\x93" is one valid start and gives just one.
  for (const auto& c : cases) EXPECT_EQ(Decoded(CodePage::kUtf8, c.bytes), c.utf8) << c.bytes;
}

// A value is quoted when it holds a comma, a quote, CR or LF, with each inner quote doubled;
// leading and trailing blanks alone do not bring quotes.
TEST(CsvFieldTest, QuotedWhereItMustBe) {
  const struct {
    std::string value;
    bool alone;
    std::string csv;
  } cases[] = {
      {"plain text", false, "plain text"},
      {"  blanks kept  ", false, "  blanks kept  "},
      {"a,b", false, "\"a,b\""},
      {"say \"hi\"", false, "\"say \"\"hi\"\"\""},
      {"two\r\nlines", false, "\"two\r\nlines\""},
      {"lf\n", false, "\"lf\n\""},
      {"", false, ""},
      {"", true, "\"\""},  // alone in its row: an empty line would be no row at all
      {"x", true, "x"},
  };
  for (const auto& c : cases) {
    std::string out;
    AppendCsvField(c.value, c.alone, &out);
    EXPECT_EQ(out, c.csv) << c.value;
  }
}

// C fields lose trailing blanks and NULs but keep leading blanks; N, D and M lose blanks on both
// sides; L turns T, t, Y and y into T, F, f, N and n into F, and anything else into an empty
// value.
TEST(CsvValueTest, EachTypeAsStored) {
  const TextDecoder cp437(CodePage::k437);
  const struct {
    char type;
    std::string stored;
    std::string value;
  } cases[] = {
      {'C', "  left blanks  ", "  left blanks"},
      {'C', std::string("nul\0\0 ", 6), "nul"},
      {'C', "     ", ""},
      {'C',
       "\x94"
       "ber",
       "öber"},
      {'N', "  1.442000000000000", "1.442000000000000"},
      {'N', "99999999999", "99999999999"},
      {'N', "12   ", "12"},  // left-aligned by another program
      {'N', "     ", ""},
      {'N', "  -0.50", "-0.50"},
      {'N', "*****", "*****"},
      {'D', "20240229", "20240229"},
      {'D', "        ", ""},
      {'D', "00000000", "00000000"},
      {'L', "T", "T"},
      {'L', "t", "T"},
      {'L', "Y", "T"},
      {'L', "y", "T"},
      {'L', "F", "F"},
      {'L', "f", "F"},
      {'L', "N", "F"},
      {'L', "n", "F"},
      {'L', "?", ""},
      {'L', " ", ""},
      {'L', std::string(1, '\0'), ""},
      {'L', "X", ""},
      {'M', "        42", "42"},
      {'M', "          ", ""},
      {'C', "a,b  ", "\"a,b\""},  // quoted as its CSV field
      {'C', " \"x\"", "\" \"\"x\"\"\""},
      {'N', " 1,5", "\"1,5\""},
  };
  for (const auto& c : cases) {
    std::string out;
    // With alone false, an empty result is written as nothing rather than as a quoted pair.
    AppendCsvValue(c.type, c.stored, cp437, false, &out);
    EXPECT_EQ(out, c.value) << c.type << " [" << c.stored << "]";
  }
}

// Opens tables through the db layer and captures what WriteCsv writes in memory, so tests compare
// whole CSV text.
class ExportTest : public db::testing::DbTest {
 protected:
  // The CSV of file name, opened read-only.
  std::string Csv(const std::string& name, bool deleted, CodePage page = CodePage::k437, std::string* error = nullptr) {
    // Open closes whatever was open first, so Csv can be called several times in one test, on one
    // file or on different files.
    Open(name);
    char* data = nullptr;
    size_t size = 0;
    // open_memstream gathers the output in a buffer from malloc; data and size are settled only by
    // fclose, so the string is built after fclose and the buffer is released with free.
    std::FILE* out = open_memstream(&data, &size);
    const std::string why = WriteCsv(out, page, deleted);
    std::fclose(out);
    std::string csv(data, size);
    std::free(data);
    // With no error pointer, any message from WriteCsv fails the test.
    if (error)
      *error = why;
    else
      EXPECT_EQ(why, "");
    return csv;
  }
  // buffer_ is a member so that the buffer handed to USE lives on after Open returns, while the
  // table stays open.
  void Open(const std::string& name) {
    db::CLOSEALL();
    buffer_.assign(static_cast<size_t>(db::FileBufferSize(name, db::Access::kReadOnly)), 0);
    db::USE(name, buffer_.data(), static_cast<uint16_t>(buffer_.size()), db::Access::kReadOnly);
    // ASSERT in a void helper returns only from Open; the calling test goes on.
    ASSERT_EQ(Code(), 0) << Text();
  }
  std::vector<uint8_t> buffer_;
};

// A record is 1 flag byte + 12 + 8 + 1 + 5 + 10 = 37 bytes, and the dBASE III header is 32 bytes +
// 5 × 32 for the fields + 1 terminator = 193: the two lengths the info report shows below.
const std::vector<FieldSpec> kPeople = {
    {"NAME", 'C', 12}, {"BORN", 'D', 8}, {"OK", 'L', 1}, {"QTY", 'N', 5}, {"AREA", 'F', 10, 3}};

// A record of kPeople: the flag, then each value padded to its width
// (numbers right-aligned unless they bring their own blanks).
std::string Person(char flag, std::string name, std::string born, std::string ok, std::string qty, std::string area) {
  name.resize(12, ' ');
  born.resize(8, ' ');
  ok.resize(1, ' ');
  // Worked: qty "42" gets three blanks and becomes "   42"; "0    " is already five wide, so
  // nothing is inserted and it stays left-aligned.
  qty.insert(0, 5 - qty.size(), ' ');
  area.insert(0, 10 - area.size(), ' ');
  return flag + name + born + ok + qty + area;
}

// Bob's '*' flag marks him deleted, so he is left out unless the _DELETED column is asked for, and
// then he shows T. Cy's blank date and "?" logical come out as empty fields.
TEST_F(ExportTest, RecordsInFileOrderDeletedOnesLeftOutOrMarked) {
  const Bytes file = Dbase3(kPeople, {Person(' ', "Ann, \"A\"", "20240105", "T", "42", "1.500"),
                                      Person('*', "Bob", "19991231", "F", "-1", ""), Person(' ', "Cy", "", "?", "", ""),
                                      Person(' ', "Dee\x81", "00000000", "y", "0    ", "12.125")});
  WriteBytes("P.DBF", file);
  EXPECT_EQ(Csv("P.DBF", false),
            "NAME,BORN,OK,QTY,AREA\r\n"
            "\"Ann, \"\"A\"\"\",20240105,T,42,1.500\r\n"
            "Cy,,,,\r\n"
            "Deeü,00000000,T,0,12.125\r\n");
  EXPECT_EQ(Csv("P.DBF", true),
            "_DELETED,NAME,BORN,OK,QTY,AREA\r\n"
            "F,\"Ann, \"\"A\"\"\",20240105,T,42,1.500\r\n"
            "T,Bob,19991231,F,-1,\r\n"
            "F,Cy,,,,\r\n"
            "F,Deeü,00000000,T,0,12.125\r\n");
  // Reading the file back after closing it checks that neither export changed a byte.
  db::CLOSEALL();
  EXPECT_EQ(db::testing::ReadBytes("P.DBF"), file) << "read only";
}

TEST_F(ExportTest, TheRecordsTheFileHoldsWhateverItsHeaderSays) {
  const std::vector<FieldSpec> one = {{"A", 'C', 2}};
  // The third argument sets the header's record count. Here it is 2 against 4 records present, and
  // all four are exported.
  WriteBytes("STALE.DBF", Dbase3(one, {" r1", " r2", " r3", " r4"}, 2));  // appended unseen
  EXPECT_EQ(Csv("STALE.DBF", false), "A\r\nr1\r\nr2\r\nr3\r\nr4\r\n");
  // The header claims 9 records but only one is present; just that one appears, and Csv's check
  // shows no error was reported.
  WriteBytes("PAST.DBF", Dbase3(one, {" r1"}, 9));  // a count past the end
  EXPECT_EQ(Csv("PAST.DBF", false), "A\r\nr1\r\n");
  WriteBytes("NONE.DBF", Dbase3(one, {}));
  EXPECT_EQ(Csv("NONE.DBF", false), "A\r\n");
  // The all-blank record trims to an empty value that stands alone in its row, so it is written as
  // a quoted pair.
  WriteBytes("BLANK.DBF", Dbase3(one, {"   ", " x"}));  // a row of one empty value
  EXPECT_EQ(Csv("BLANK.DBF", false), "A\r\n\"\"\r\nx\r\n");
}

TEST_F(ExportTest, TextInTheCodePageGiven) {
  // Both values fill the 7-byte field: "Zürich" is exactly 7 bytes because ü takes two, while
  // "Münch" is followed by a lone 0xC3 whose character is cut off and becomes U+FFFD.
  WriteBytes("U.DBF", Dbase3({{"CITY", 'C', 7}}, {" Z\xC3\xBCrich", " M\xC3\xBCnch\xC3"}));
  EXPECT_EQ(Csv("U.DBF", false, CodePage::kUtf8), "CITY\r\nZürich\r\nMünch\xEF\xBF\xBD\r\n");
  // Read as 1252, each UTF-8 byte becomes a character of its own, so ü shows as two characters and
  // the lone lead byte as one.
  EXPECT_EQ(Csv("U.DBF", false, CodePage::k1252), "CITY\r\nZÃ¼rich\r\nMÃ¼nchÃ\r\n");
}

TEST_F(ExportTest, AFailedWriteSaysSo) {
  WriteBytes("P.DBF", Dbase3({{"A", 'C', 2}}, {" r1"}));
  Open("P.DBF");
  // /dev/full opens but fails every write with ENOSPC, whose system text follows the "writing the
  // CSV:" prefix.
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(WriteCsv(full, CodePage::k437, false), "writing the CSV: No space left on device");
  std::fclose(full);
}

TEST_F(ExportTest, AReadErrorSaysWhereItStopped) {
  // More records of 201 bytes than the first read-ahead block takes (652).
  std::vector<std::string> records(2000, " r");
  // Each record is 201 bytes: the flag byte plus the 200-wide field.
  WriteBytes("P.DBF", Dbase3({{"A", 'C', 200}}, records));
  Open("P.DBF");
  db::testing::FailNth(platform::FileOp::kRead, 1, 100, true);  // every read from the next on
  char* data = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&data, &size);
  const std::string error = WriteCsv(out, CodePage::k437, false);
  std::fclose(out);
  const std::string csv(data, size);
  std::free(data);
  // Records count from 1: the 652 from the first block were read, so the failing read is for
  // record 653.
  EXPECT_EQ(error, "(P.DBF) (error 100) at record 653");
  // "A\r\n" is 3 bytes and each exported record "r\r\n" is 3 more, so 652 records give 3 + 1956
  // bytes.
  EXPECT_EQ(csv.size(), 3 + 652 * 3u) << "the records before it, as far as written";
}

TEST_F(ExportTest, InfoTellsWhatTheHeaderSays) {
  // The extra arguments set the header count to 1 and the version byte to 0x8B while the file
  // holds two records, so the report notes the mismatch.
  Bytes file = Dbase3(kPeople, {Person(' ', "Ann", "20240105", "T", "42", "1.500"), " Bob"}, 1, 0x8B);
  // Header byte 29 is the one the report names as the code page byte.
  file[29] = 0x57;
  WriteBytes("P.DBF", file);
  Open("P.DBF");
  EXPECT_EQ(InfoText("P.DBF", std::nullopt),
            "File          P.DBF\n"
            "Version       0x8B (dBASE IV with memo)\n"
            "Code page     1252 (header byte 29: 0x57)\n"
            "Last update   2024-03-15\n"
            "Records       2\n"
            "Header count  1 (differs: the file holds 2)\n"
            "Header length 193\n"
            "Record length 37\n"
            "Fields        5\n"
            "    1  NAME        C   12    0\n"
            "    2  BORN        D    8    0\n"
            "    3  OK          L    1    0\n"
            "    4  QTY         N    5    0\n"
            "    5  AREA        F   10    3\n");
  // A .cpg file beside the table names its code page; InfoText finds this lower-case p.cpg for
  // P.DBF.
  WriteBytes("p.cpg", {'U', 'T', 'F', '-', '8'});
  // A code page given with -e takes precedence over the .cpg file, and the escape byte in the name
  // is printed as '?'. The header lines still come from the open table.
  const std::string info = InfoText("dir/\x1B[2Jp.dbf", CodePage::k866);
  EXPECT_EQ(info.substr(0, info.find("Last")),
            "File          dir/?[2Jp.dbf\n"
            "Version       0x8B (dBASE IV with memo)\n"
            "Code page     866 (given with -e)\n");
  const std::string cpg = InfoText("P.DBF", std::nullopt);
  EXPECT_NE(cpg.find("Code page     UTF-8 (p.cpg)\n"), std::string::npos) << cpg;
  // With byte 29 zero and no q.cpg yet, 437 is used and the report says none was stated.
  file[29] = 0;
  WriteBytes("Q.DBF", file);
  Open("Q.DBF");
  const std::string none = InfoText("Q.DBF", std::nullopt);
  EXPECT_NE(none.find("Code page     437 (none stated, header byte 29: 0x00)\n"), std::string::npos) << none;
  // A .cpg naming a code page the program does not know is reported beside the header byte, and
  // 437 is still used.
  WriteBytes("q.cpg", {'G', 'B', 'K'});
  const std::string unknown = InfoText("Q.DBF", std::nullopt);
  EXPECT_NE(unknown.find("Code page     437 (none stated, header byte 29: 0x00; q.cpg names none known here)\n"),
            std::string::npos)
      << unknown;
  // dBASE II: its own places for the date and the count, no code page byte.
  WriteBytes("OLD.DBF", db::testing::Dbase2({{"A", 'C', 3}}, {" abc", " def"}));
  Open("OLD.DBF");
  EXPECT_EQ(InfoText("OLD.DBF", std::nullopt),
            "File          OLD.DBF\n"
            "Version       0x02 (dBASE II)\n"
            "Code page     437 (none stated)\n"
            "Last update   1988-07-04\n"
            "Records       2\n"
            "Header count  2\n"
            "Header length 521\n"
            "Record length 4\n"
            "Fields        1\n"
            "    1  A           C    3    0\n");
  EXPECT_EQ(Csv("OLD.DBF", false), "A\r\nabc\r\ndef\r\n");
}

}  // namespace
}  // namespace korvelt::table
