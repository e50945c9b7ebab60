// One field as the file holds it, changed alone: ReplaceField's checks by
// type, the bytes it writes (that field's and nothing else), the index
// told as REPLACE tells it, its errors; and the code page a file names.
#include <string>
#include <vector>

#include "db/field_text.h"
#include "db_test_util.h"

namespace korvelt::db::testing {
namespace {

class FieldTextTest : public DbTest {
 protected:
  // A file of these fields and records, opened with a buffer of its size.
  void Open(const std::string& name, const std::vector<FieldSpec>& fields, const std::vector<std::string>& records) {
    WriteBytes(name, Dbase3(fields, records));
    buf_.assign(static_cast<size_t>(FileBufferSize(name)), 0);
    USE(name, buf_.data(), static_cast<uint16_t>(buf_.size()));
    ASSERT_EQ(Code(), 0) << Text();
  }
  // The bytes of record n, flag first.
  static std::string Record(const Bytes& file, int n) {
    const size_t header = GetU16(&file[8]), len = GetU16(&file[10]);
    return Str(file, header + (n - 1) * len, len);
  }
  std::vector<uint8_t> buf_;
};

// C(6) N(8,2) N(5) N(24,15) N(18) D L M, at offsets 1 7 15 20 44 62 70 71.
const std::vector<FieldSpec> kTypes = {{"NAME", 'C', 6}, {"PRICE", 'N', 8, 2}, {"QTY", 'N', 5}, {"LAT", 'N', 24, 15},
                                       {"BIG", 'N', 18}, {"BORN", 'D', 8},     {"OK", 'L', 1},  {"NOTE", 'M', 10}};

TEST_F(FieldTextTest, ReplaceFieldChecksTheTextForItsFieldAndStoresItAsDbaseWritesIt) {
  Open("T.DBF", kTypes, {" "});
  const struct {
    int field;
    std::string text;
    FieldFit fit;
    std::string stored;  // the field's bytes after it (for kStored)
  } cases[] = {
      {1, "abc", FieldFit::kStored, "abc   "},
      {1, "S\xE3o Tm", FieldFit::kStored, "S\xE3o Tm"},  // any bytes of the file's code page
      {1, "abcdefg", FieldFit::kTooLong, ""},
      {2, "12.5", FieldFit::kStored, "   12.50"},
      {2, " -0.5 ", FieldFit::kStored, "   -0.50"},
      {2, ".5", FieldFit::kStored, "    0.50"},
      {2, "007", FieldFit::kStored, "    7.00"},
      {2, "99999.99", FieldFit::kStored, "99999.99"},
      {2, "12.345", FieldFit::kNumberTooWide, ""},
      {2, "123456.7", FieldFit::kNumberTooWide, ""},
      {2, "1e3", FieldFit::kNotNumber, ""},
      {2, "1-2", FieldFit::kNotNumber, ""},
      {2, "+5", FieldFit::kNotNumber, ""},
      {2, "-", FieldFit::kNotNumber, ""},
      {2, ".", FieldFit::kNotNumber, ""},
      {2, "1 2", FieldFit::kNotNumber, ""},
      {2, "   ", FieldFit::kStored, "        "},  // blank stays blank
      {3, "42", FieldFit::kStored, "   42"},
      {3, "5.", FieldFit::kStored, "    5"},
      {3, "1.5", FieldFit::kNumberTooWide, ""},
      {3, "-1234", FieldFit::kStored, "-1234"},
      {3, "123456", FieldFit::kNumberTooWide, ""},
      {4, "1.442000000000000", FieldFit::kStored, "       1.442000000000000"},
      {4, "1.5", FieldFit::kStored, "       1.500000000000000"},
      {5, "99999999999", FieldFit::kStored, "       99999999999"},
      {5, "123456789012345678", FieldFit::kStored, "123456789012345678"},
      {6, "20240229", FieldFit::kStored, "20240229"},
      {6, "20000229", FieldFit::kStored, "20000229"},
      {6, "20230229", FieldFit::kNotDate, ""},
      {6, "19000229", FieldFit::kNotDate, ""},
      {6, "20241301", FieldFit::kNotDate, ""},
      {6, "20240431", FieldFit::kNotDate, ""},
      {6, "2024011", FieldFit::kNotDate, ""},
      {6, "2024O101", FieldFit::kNotDate, ""},
      {6, "", FieldFit::kStored, "        "},
      {7, "t", FieldFit::kStored, "T"},
      {7, "?", FieldFit::kStored, "?"},
      {7, "y", FieldFit::kStored, "Y"},
      {7, " ", FieldFit::kStored, " "},
      {7, "x", FieldFit::kNotLogical, ""},
      {7, "TF", FieldFit::kNotLogical, ""},
      {7, std::string(1, '\0'), FieldFit::kNotLogical, ""},
      {8, "5", FieldFit::kMemo, ""},
  };
  for (const auto& c : cases) {
    const Bytes before = ReadBytes("T.DBF");
    EXPECT_EQ(ReplaceField(c.field, c.text), c.fit) << c.field << " [" << c.text << "]";
    EXPECT_EQ(Code(), 0) << Text();
    Bytes want = before;
    const size_t at = GetU16(&before[8]) + Area().Fields[c.field - 1].Offset;
    if (c.fit == FieldFit::kStored) std::copy(c.stored.begin(), c.stored.end(), want.begin() + at);
    EXPECT_EQ(ReadBytes("T.DBF"), want) << c.field << " [" << c.text << "]";
    EXPECT_EQ(FieldText(c.field), Str(want, at, c.stored.empty() ? Area().Fields[c.field - 1].Len : c.stored.size()));
  }
  EXPECT_EQ(FieldFitText(FieldFit::kNumberTooWide), "The number does not fit the field");
}

// What another program left in a record (a blank number, "?", a blank
// date, numbers too wide for the caller's buffer, left-aligned ones) stays
// byte for byte when another field of it changes; REPLACE would write the
// buffer's 0, F and blanks there.
TEST_F(FieldTextTest, OnlyTheChangedFieldsBytesAreWritten) {
  auto pad = [](std::string s, size_t n) {
    s.resize(n, ' ');
    return s;
  };
  const std::string odd = " " + pad("Ann", 6) + pad("", 8) + pad("", 5) + "       1.442000000000000" +
                          "       99999999999" + pad("", 8) + "?" + pad("", 10);
  const std::string left = " " + pad("Bea", 6) + pad("1.5", 8) + pad("12", 5) + pad("-7", 24) + pad("", 18) +
                           "19991231" + "y" + pad("3", 10);
  Open("T.DBF", kTypes, {odd, left});
  const Bytes before = ReadBytes("T.DBF");
  ASSERT_EQ(ReplaceField(1, "Zed"), FieldFit::kStored);
  EXPECT_EQ(FieldText(1), "Zed   ");
  SKIP(1);
  ASSERT_EQ(ReplaceField(3, "13"), FieldFit::kStored);
  CommitDbf();
  CLOSEALL();
  Bytes want = before;
  const size_t header = GetU16(&before[8]);
  const std::string zed = "Zed   ", thirteen = "   13";
  std::copy(zed.begin(), zed.end(), want.begin() + header + 1);
  std::copy(thirteen.begin(), thirteen.end(), want.begin() + header + 81 + 15);  // records of 81
  EXPECT_EQ(ReadBytes("T.DBF"), want) << "every other byte as it was, the header's too (same day)";
}

TEST_F(FieldTextTest, TheBufferIsRefreshedAndTheIndexToldAsReplaceTellsIt) {
  Open("T.DBF", {{"NAME", 'C', 4}, {"QTY", 'N', 3}}, {" Ann   1", " Bea   2"});
  static std::vector<std::string> log;
  static std::vector<uint8_t>* buffer;
  log.clear();
  buffer = &buf_;
  base::IndexHookTable& t = base::Shared().IndexHooks;
  t.IndexActive = [] { return true; };
  // The key makers read the caller's buffer: it holds the new text by then.
  t.ReplaceKeys = [] { log.push_back("ReplaceKeys " + std::string(reinterpret_cast<char*>(&(*buffer)[2]), 4)); };
  t.SaveKeys = [] { log.push_back("SaveKeys"); };
  base::Shared().IndexPresent = true;
  EXPECT_EQ(ReplaceField(1, "Cy"), FieldFit::kStored);
  EXPECT_EQ(ReplaceField(1, "Cy  "), FieldFit::kStored) << "the bytes it holds: nothing written";
  EXPECT_EQ(ReplaceField(2, "x"), FieldFit::kNotNumber);
  base::Shared().IndexPresent = false;
  EXPECT_EQ(log, (std::vector<std::string>{"ReplaceKeys Cy  ", "SaveKeys"}));
  EXPECT_EQ(buf_[1], 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&buf_[2]), 4), "Cy  ");
}

TEST_F(FieldTextTest, ErrorsAndAFailedWrite) {
  const std::vector<std::pair<std::function<void()>, std::string>> no_database = {
      {[] { FieldText(1); }, "No database in use. (FieldText)"},
      {[] { ReplaceField(1, "x"); }, "No database in use. (ReplaceField)"},
  };
  for (const auto& [call, text] : no_database) {
    ClearError();
    call();
    EXPECT_EQ(Code(), 215);
    EXPECT_EQ(Text(), text);
  }
  EXPECT_EQ(FileCodePage(), platform::CodePage::k437) << "no error";

  WriteBytes("E.DBF", Dbase3({{"A", 'C', 2}}, {}));
  buf_.assign(4, 0);
  USE("E", buf_.data(), 4);
  EXPECT_EQ(FieldText(1), "  ") << "no record: blanks";
  EXPECT_EQ(ReplaceField(1, "ab"), FieldFit::kFailed);
  EXPECT_EQ(Code(), 212);
  EXPECT_EQ(Text(), "Database \"E.DBF\" is empty. (ReplaceField)");

  Open("T.DBF", {{"A", 'C', 2}}, {" ab"});
  EXPECT_EQ(ReplaceField(0, "x"), FieldFit::kFailed);
  EXPECT_EQ(Text(), "Invalid field number. (ReplaceField)");
  EXPECT_EQ(FieldText(2), "");
  EXPECT_EQ(Code(), 220);
  const Bytes before = ReadBytes("T.DBF");
  FailNth(platform::FileOp::kWrite, 1, 101);
  EXPECT_EQ(ReplaceField(1, "cd"), FieldFit::kFailed);
  EXPECT_EQ(Code(), 101);
  EXPECT_EQ(FieldText(1), "ab") << "the record as the file holds it";
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&buf_[2]), 2), "ab");
  platform::SetFileFaultHook(nullptr);
  SKIP(1);
  EXPECT_EQ(FieldText(1), "  ") << "past the end: blanks";
  EXPECT_EQ(ReplaceField(1, "cd"), FieldFit::kFailed);
  EXPECT_EQ(Text(), "Database \"T.DBF\" is beyond EOF. (ReplaceField)");
  CLOSEALL();
  EXPECT_EQ(ReadBytes("T.DBF"), before);
}

TEST_F(FieldTextTest, TheCodePageIsTheCpgFilesElseTheHeadersElse437) {
  const struct {
    uint8_t byte29;
    const char* cpg_name;  // beside T.DBF, or none
    std::string cpg;
    platform::CodePage page;
    const char* origin;  // what FileCodePage says named it: a .cpg, "header" or ""
  } cases[] = {
      {0x00, nullptr, "", platform::CodePage::k437, ""},
      {0x57, nullptr, "", platform::CodePage::k1252, "header"},
      {0x03, nullptr, "", platform::CodePage::k1252, "header"},
      {0x65, nullptr, "", platform::CodePage::k866, "header"},
      {0x02, nullptr, "", platform::CodePage::k850, "header"},
      {0xC9, nullptr, "", platform::CodePage::k437, ""},  // a code page not known here
      {0x00, "T.cpg", "UTF-8", platform::CodePage::kUtf8, "T.cpg"},
      {0x57, "t.CPG", "UTF-8\r\n", platform::CodePage::kUtf8, "t.CPG"},  // any case; the file wins
      {0x57, "T.cpg", "bogus", platform::CodePage::k1252, "header"},     // a name not known: the header
      {0x00, "T.cpg", "bogus", platform::CodePage::k437, ""},
      {0x00, "T.cpg",
       "\xEF\xBB\xBF"
       "1252",
       platform::CodePage::k1252, "T.cpg"},
      {0x00, "T.cpg", "ISO-8859-1", platform::CodePage::kLatin1, "T.cpg"},
  };
  for (const auto& c : cases) {
    CLOSEALL();
    std::filesystem::remove("T.cpg");
    std::filesystem::remove("t.CPG");
    Bytes file = Dbase3({{"A", 'C', 2}}, {" ab"});
    file[29] = c.byte29;
    WriteBytes("T.DBF", file);
    if (c.cpg_name) WriteBytes(c.cpg_name, Bytes(c.cpg.begin(), c.cpg.end()));
    buf_.assign(4, 0);
    USE("T", buf_.data(), 4);
    EXPECT_EQ(FileCodePage(), c.page) << int{c.byte29} << " " << c.cpg;
    CodePageOrigin origin{"stale", true, "stale"};
    FileCodePage(&origin);
    EXPECT_EQ(origin.header ? "header" : origin.cpg, c.origin) << int{c.byte29} << " " << c.cpg;
    EXPECT_FALSE(origin.header && !origin.cpg.empty());
    EXPECT_EQ(origin.unknown_cpg, c.cpg == "bogus" ? "T.cpg" : "") << int{c.byte29} << " " << c.cpg;
  }
  // A directory of that name is no .cpg; a dBASE II header has no byte 29
  // (here it falls in a field name).
  CLOSEALL();
  std::filesystem::remove("T.cpg");
  std::filesystem::create_directory("T.cpg");
  buf_.assign(4, 0);
  USE("T", buf_.data(), 4);
  EXPECT_EQ(FileCodePage(), platform::CodePage::k437);
  CLOSEALL();
  WriteBytes("TWO.DBF", Dbase2({{"A", 'C', 2}, {"ABCDEW", 'C', 2}}, {" abcd"}));
  ASSERT_EQ(ReadBytes("TWO.DBF")[29], 'W');
  buf_.assign(7, 0);
  USE("TWO", buf_.data(), 7);
  ASSERT_EQ(Code(), 0) << Text();
  EXPECT_EQ(FileCodePage(), platform::CodePage::k437);
}

}  // namespace
}  // namespace korvelt::db::testing
