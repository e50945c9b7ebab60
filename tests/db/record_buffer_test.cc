// The caller's record buffer: 6-byte reals bit for bit, numbers, dates in
// the seven layouts, booleans, strings, blanking, REPLACE and field access.
#include <array>
#include <functional>
#include <limits>
#include <random>

#include <cctype>

#include "db_test_util.h"

namespace korvelt::db::testing {
namespace {

using Real = std::array<uint8_t, 6>;

// Converts a double to the 6-byte form. The expectation fails if DoubleToReal reports the value
// out of range, and the zeroed array is returned in that case.
Real ToReal(double v) {
  Real r{};
  EXPECT_TRUE(DoubleToReal(v, r.data())) << v;
  return r;
}

TEST(RealTest, KnownValuesBitForBit) {
  // Byte 0 is the exponent, with 0x80 meaning 2^0 for a mantissa of the form 0.1xxx; 1.0 is
  // 0.5·2^1, so it gets 0x81. Byte 5 holds the sign in its top bit and the highest mantissa bits
  // below it, with the leading 1 implied. For example, 12.5 is 0.78125·2^4: the exponent is 0x84,
  // and the bits after the leading one, 1001, give 0x48.
  const std::vector<std::pair<double, Real>> cases = {
      {0.0, {0, 0, 0, 0, 0, 0}},         {1.0, {0x81, 0, 0, 0, 0, 0}},
      {-1.0, {0x81, 0, 0, 0, 0, 0x80}},  {0.5, {0x80, 0, 0, 0, 0, 0}},
      {100.0, {0x87, 0, 0, 0, 0, 0x48}}, {12.5, {0x84, 0, 0, 0, 0, 0x48}},
      {-12.5, {0x84, 0, 0, 0, 0, 0xC8}}, {0.1, {0x7D, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}},  // rounded to nearest
      {3.0, {0x82, 0, 0, 0, 0, 0x40}},
  };
  for (const auto& [value, bytes] : cases) {
    EXPECT_EQ(ToReal(value), bytes) << value;
    // 0.1 is rounded on the way in, so its round trip is compared with the reconverted value, and
    // its closeness to 0.1 is checked below.
    EXPECT_EQ(RealToDouble(bytes.data()), value == 0.1 ? RealToDouble(ToReal(0.1).data()) : value);
  }
  EXPECT_NEAR(RealToDouble(ToReal(0.1).data()), 0.1, 1e-12);
}

TEST(RealTest, EveryRealIsExactAsADoubleAndRangeEndsAreKept) {
  // Mantissa all ones, largest exponent: the largest 6-byte real.
  const Real max = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
  // A mantissa of all ones with the top exponent gives a value just above 1.7e38.
  const double big = RealToDouble(max.data());
  EXPECT_GT(big, 1.7e38);
  // The largest real converts back to itself instead of being refused.
  EXPECT_EQ(ToReal(big), max);
  Real r{};
  // Values past the largest real, and infinity, make DoubleToReal return false.
  EXPECT_FALSE(DoubleToReal(1e39, r.data()));
  EXPECT_FALSE(DoubleToReal(std::numeric_limits<double>::infinity(), r.data()));
  // A value too small to represent gives zero, not a failure.
  EXPECT_EQ(ToReal(1e-45), (Real{0, 0, 0, 0, 0, 0})) << "below the smallest becomes 0";
  // An arbitrary bit pattern survives real to double to real, so the double keeps every mantissa
  // bit.
  const Real odd = {0x90, 0x01, 0x23, 0x45, 0x67, 0x09};
  EXPECT_EQ(ToReal(RealToDouble(odd.data())), odd);
}

TEST(NumberTextTest, ParseAndFormat) {
  double d = -1;
  // ParseReal accepts a sign, a leading decimal point and an exponent. The whole text must be the
  // number, so trailing blanks, commas, a bare exponent and hex are all refused.
  EXPECT_TRUE(ParseReal("12.50", &d));
  EXPECT_EQ(d, 12.5);
  EXPECT_TRUE(ParseReal("-.5", &d));
  EXPECT_EQ(d, -0.5);
  EXPECT_TRUE(ParseReal("1E3", &d));
  EXPECT_EQ(d, 1000);
  for (const char* bad : {"", "-", ".", "1.2.3", "12 ", "1,5", "abc", "1E", "0x10"})
    EXPECT_FALSE(ParseReal(bad, &d)) << bad;
  int32_t n = -1;
  EXPECT_TRUE(ParseLong("-42", &n));
  EXPECT_EQ(n, -42);
  // ParseLong accepts the full 32-bit range and nothing beyond it; a lone '+' and any decimal
  // point are refused.
  EXPECT_TRUE(ParseLong("2147483647", &n));
  EXPECT_TRUE(ParseLong("-2147483648", &n));
  EXPECT_EQ(n, INT32_MIN);
  for (const char* bad : {"", "+", "1.0", "2147483648", "12a", "99999999999999999999"})
    EXPECT_FALSE(ParseLong(bad, &n)) << bad;

  // FormatReal(value, width, decimals) right-aligns the rounded text in width characters.
  EXPECT_EQ(FormatReal(100.0, 8, 2), "  100.00");
  // 0.125 is exact in binary, so this case is a true tie.
  EXPECT_EQ(FormatReal(0.125, 6, 2), "  0.13") << "half away from zero";
  EXPECT_EQ(FormatReal(-0.125, 6, 2), " -0.13");
  // When the rounded text needs more room than width allows (10.00 in 4), it is returned whole,
  // not cut. FormatLong behaves the same way.
  EXPECT_EQ(FormatReal(9.999, 4, 2), "10.00");
  // A negative value that rounds to zero loses its minus sign.
  EXPECT_EQ(FormatReal(-0.001, 5, 2), " 0.00");
  EXPECT_EQ(FormatReal(1.005, 5, 2), " 1.00") << "1.005 is just below in binary";
  EXPECT_EQ(FormatLong(12345, 3), "12345");
  EXPECT_EQ(FormatLong(-7, 4), "  -7");
}

// One conversion case: the layout number, whether the year has four digits, the 8-character file
// form and the text form.
struct DateCase {
  uint8_t layout;
  bool century;
  const char* file;
  const char* text;
};

TEST(DateTextTest, SevenLayoutsBothWays) {
  // From these cases: layout 0 is month/day/year, 1 is year.month.day, 2 is day/month/year, 3 is
  // day-month-year, and 4 to 6 are day.month.year. A blank file date shows only the separators, in
  // the width set by the century flag.
  const DateCase cases[] = {
      {0, false, "19890315", "03/15/89"},  {0, true, "19890315", "03/15/1989"}, {1, false, "19890315", "89.03.15"},
      {1, true, "19890315", "1989.03.15"}, {2, false, "19890315", "15/03/89"},  {2, true, "20240102", "02/01/2024"},
      {3, false, "19890315", "15-03-89"},  {3, true, "20240102", "02-01-2024"}, {4, false, "20240102", "02.01.24"},
      {5, true, "20240102", "02.01.2024"}, {6, false, "20240102", "02.01.24"},  {0, false, "        ", "  /  /  "},
      {0, true, "        ", "  /  /    "}, {1, true, "        ", "  .  .    "}, {3, false, "        ", "  -  -  "},
      {5, false, "        ", "  .  .  "},
  };
  for (const DateCase& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " layout " + std::to_string(c.layout));
    EXPECT_EQ(DateToText(c.file, c.layout, c.century), c.text);
    char back[8];
    // The century argument is the file date's first two digits, or "20" for a blank date, so each
    // text converts back to the file form it came from.
    TextToDate(c.text, c.layout, c.century, std::string(c.file, 2) == "  " ? "20" : std::string(c.file, 2), back);
    EXPECT_EQ(std::string(back, 8), c.file);
  }
}

TEST(DateTextTest, CenturyComesFromTodayAndBlankFormsStoreBlanks) {
  char out[8];
  // A two-digit year takes its first two digits from the century argument: 89 gets 19 in front
  // with "19" and 20 with "20".
  TextToDate("03/15/89", 0, false, "19", out);
  EXPECT_EQ(std::string(out, 8), "19890315");
  TextToDate("03/15/89", 0, false, "20", out);
  EXPECT_EQ(std::string(out, 8), "20890315");
  // Every blank form of any layout and either width, and also the empty string, is stored as eight
  // blanks, whatever layout is passed.
  for (const char* blank :
       {"", "        ", "          ", "  /  /  ", "  /  /    ", "  -  -  ", "  -  -    ", "  .  .  ", "  .  .    "}) {
    TextToDate(blank, 2, true, "20", out);
    EXPECT_EQ(std::string(out, 8), "        ") << '"' << blank << '"';
  }
  TextToDate("1/2", 0, false, "20", out);  // not validated; never out of bounds
  EXPECT_EQ(std::string(out, 8), "1/      ");
}

// A file with one field of every type.
const std::vector<FieldSpec> kAll = {
    {"NAME", 'C', 4}, {"BORN", 'D', 8}, {"OK", 'L', 1}, {"PRICE", 'N', 8, 2}, {"QTY", 'N', 3}, {"MEMO", 'M', 10},
};
// Offsets in the caller's buffer. Byte 0 is the deletion flag. NAME is a length byte plus 4
// characters (1 to 5), and BORN is a length byte plus 10 characters so a four-digit year fits (6
// to 16). OK is one byte, PRICE is a 6-byte real (18 to 23), and QTY and MEMO are 4-byte integers,
// 32 bytes in all.
constexpr size_t kName = 1, kBorn = 6, kOk = 17, kPrice = 18, kQty = 24, kMemo = 28, kAllSize = 32;

class BufferTest : public DbTest {
 protected:
  // Writes ALL.DBF with the given records and opens it on a zeroed buffer, so on return the buffer
  // holds record 1, if there is one.
  void Open(const std::vector<std::string>& records) {
    WriteBytes("ALL.DBF", Dbase3(kAll, records, -1, 0x83));
    buf.assign(kAllSize, 0);
    USE("ALL", buf.data(), kAllSize);
    ASSERT_EQ(Code(), 0) << Text();
  }
  // Reads a length-prefixed slot: the length byte at `at`, then that many characters.
  std::string Slot(size_t at) { return std::string(reinterpret_cast<char*>(&buf[at + 1]), buf[at]); }
  void SetSlot(size_t at, const std::string& s) {
    buf[at] = static_cast<uint8_t>(s.size());
    std::memcpy(&buf[at + 1], s.data(), s.size());
  }
  // memcpy reads the integer at an unaligned offset without an aligned access, in host byte order.
  int32_t Long(size_t at) {
    int32_t v;
    std::memcpy(&v, &buf[at], 4);
    return v;
  }
  void SetLong(size_t at, int32_t v) { std::memcpy(&buf[at], &v, 4); }
  Real RealAt(size_t at) {
    Real r;
    std::memcpy(r.data(), &buf[at], 6);
    return r;
  }
  // Returns record n's 35 bytes from the file. The header is 32 bytes plus six 32-byte field
  // descriptors plus a terminator, 7 * 32 + 1 = 225. Each record is the flag plus 4 + 8 + 1 + 8 +
  // 3 + 10 = 35 bytes.
  std::string Record(int n) {
    Bytes f = ReadBytes("ALL.DBF");
    return Str(f, 7 * 32 + 1 + (n - 1) * 35, 35);
  }
  std::vector<uint8_t> buf;
};

TEST_F(BufferTest, RecordToBufferConvertsEveryType) {
  // Record 1 is deleted and every field is valid. Record 2 has a blank date, '?' for OK, text in
  // PRICE, blanks in QTY and 1.5 in MEMO.
  Open({"*Ada 19890315T   12.50 42        17",
        std::string(" Bo  ") + "        " + "?" + "     abc" + "   " + "       1.5"});
  EXPECT_EQ(buf[0], 1);
  EXPECT_EQ(Slot(kName), "Ada ");
  EXPECT_EQ(Slot(kBorn), "03/15/89");
  EXPECT_EQ(buf[kOk], 1);
  // 12.50 arrives as the 6-byte real of 12.5 shown in the table above.
  EXPECT_EQ(RealAt(kPrice), (Real{0x84, 0, 0, 0, 0, 0x48}));
  EXPECT_EQ(Long(kQty), 42);
  EXPECT_EQ(Long(kMemo), 17);
  SKIP(1);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(Slot(kName), "Bo  ");
  EXPECT_EQ(Slot(kBorn), "  /  /  ");
  EXPECT_EQ(buf[kOk], 0) << "? is false";
  EXPECT_EQ(RealAt(kPrice), (Real{0, 0, 0, 0, 0, 0})) << "not a number: 0";
  EXPECT_EQ(Long(kQty), 0) << "blanks: 0";
  EXPECT_EQ(Long(kMemo), 0) << "a decimal point in an integer: 0";
}

TEST_F(BufferTest, BooleanLettersAndDateLayoutsWithCentury) {
  // Lower-case t, y and upper-case Y all read as true, and F reads as false. All four records
  // share one date.
  Open({" A   20240102t", " B   20240102y", " C   20240102Y", " D   20240102F"});
  base::Shared().DateLayout = 5;
  base::Shared().Century = true;
  const uint8_t expect[] = {1, 1, 1, 0};
  for (int i = 1; i <= 4; ++i) {
    GO(i);
    EXPECT_EQ(buf[kOk], expect[i - 1]) << i;
    EXPECT_EQ(Slot(kBorn), "02.01.2024");
  }
}

TEST_F(BufferTest, BufferToRecordWritesEveryType) {
  Open({" x   19890315T   12.50 42        17"});
  // Each slot gets a value that must be converted back: flag 1 writes '*', the name is padded with
  // blanks to 4, and OK 0 writes F.
  buf[0] = 1;
  SetSlot(kName, "12");
  // The two-digit year 99 is stored with 20 in front here, not the 19 of the date it replaces.
  SetSlot(kBorn, "12/31/99");
  buf[kOk] = 0;
  const Real hundred = {0x87, 0, 0, 0, 0, 0x48};
  std::memcpy(&buf[kPrice], hundred.data(), 6);
  // 12345 does not fit QTY's 3 characters, so the stored text is its first three digits, 123.
  // MEMO's -3 is right-aligned in its 10 characters.
  SetLong(kQty, 12345);
  SetLong(kMemo, -3);
  REPLACE();
  ASSERT_EQ(Code(), 0) << Text();
  EXPECT_EQ(Record(1), "*12  20991231F  100.00123        -3");
  // The buffer shows what was stored.
  EXPECT_EQ(Slot(kName), "12  ");
  // After REPLACE the buffer is refilled from the record, so it shows the padded name and the cut
  // quantity.
  EXPECT_EQ(Long(kQty), 123);
  EXPECT_EQ(Slot(kBorn), "12/31/99");
}

TEST_F(BufferTest, TooLongLengthBytesAreCutToTheirSlot) {
  Open({" x   19890315T   12.50 42        17"});
  buf[kName] = 200;  // a damaged length byte: only the slot's 4 characters
  std::memcpy(&buf[kName + 1], "WXYZ", 4);
  // The date's length byte is damaged as well. Only the NAME text is checked in the record.
  buf[kBorn] = 250;
  REPLACE();
  EXPECT_EQ(Record(1).substr(0, 5), " WXYZ");
}

TEST_F(BufferTest, ClearRecordBlanksEveryType) {
  Open({"*Ada 19890315T   12.50 42        17"});
  base::Shared().DateLayout = 3;
  base::Shared().Century = true;
  const std::string before = Record(1);
  // ClearRecord blanks only the buffer. The flag becomes 0, strings become blanks at their full
  // length, the date takes the blank form of the current layout (10 wide with century), and
  // numbers and booleans become 0.
  ClearRecord();
  std::vector<uint8_t> expect(kAllSize, 0);
  expect[kName] = 4;
  std::memset(&expect[kName + 1], ' ', 4);
  const std::string blank = "  -  -    ";
  expect[kBorn] = 10;
  std::memcpy(&expect[kBorn + 1], blank.data(), 10);
  // Numbers and booleans come out as zero bytes, which is the vector's initial fill.
  EXPECT_EQ(buf, expect);
  EXPECT_EQ(Record(1), before) << "the file is not touched";
  EXPECT_EQ(RecordImage(Area())[0], '*') << "nor the record buffer";
}

TEST_F(BufferTest, EveryByteValueSurvivesAWriteAndARead) {
  // The header for two fields is 32 + 2 * 32 + 1 = 97 bytes, so the flag is byte 97 and the fields
  // start at 98 and 226.
  WriteBytes("RAW.DBF", Dbase3({{"LOW", 'C', 128}, {"HIGH", 'C', 128}}, {}));
  CBuffer b({128, 128});
  USE("RAW", b.data(), b.size());
  std::string low, high;
  for (int i = 0; i < 128; ++i) {
    low += static_cast<char>(i);
    high += static_cast<char>(128 + i);
  }
  // All 256 byte values, zero and control characters included, go unchanged through APPEND, the
  // file and a fresh USE.
  b.set(0, low);
  b.set(1, high);
  APPEND();
  CLOSEALL();
  Bytes file = ReadBytes("RAW.DBF");
  EXPECT_EQ(Str(file, 97 + 1, 128), low);
  EXPECT_EQ(Str(file, 97 + 129, 128), high);
  CBuffer again({128, 128});
  USE("RAW", again.data(), again.size());
  EXPECT_EQ(again.get(0), low);
  EXPECT_EQ(again.get(1), high);
}

TEST_F(BufferTest, ReplaceOnAnEmptyFileOrPastTheEnd) {
  WriteBytes("E.DBF", Dbase3({{"A", 'C', 2}}, {}));
  CBuffer b({2});
  USE("E", b.data(), b.size());
  const Bytes before = ReadBytes("E.DBF");
  // REPLACE on an empty file fails with 212.
  REPLACE();
  EXPECT_EQ(Code(), 212);
  EXPECT_EQ(Text(), "Database \"E.DBF\" is empty. (REPLACE)");
  b.set(0, "ab");
  APPEND();
  // SKIP past the only record leaves the position beyond the end, and REPLACE fails there too.
  SKIP(1);
  ClearError();
  REPLACE();
  EXPECT_EQ(Code(), 212);
  EXPECT_EQ(Text(), "Database \"E.DBF\" is beyond EOF. (REPLACE)");
  CLOSEALL();
  // The file grew by exactly one 3-byte record, so neither failed REPLACE wrote anything.
  EXPECT_EQ(ReadBytes("E.DBF").size(), before.size() + 3);
}

TEST_F(BufferTest, NumbersWrittenLeftAlignedByOtherProgramsAreRead) {
  // NAME, BORN, OK, PRICE (8, 2), QTY (3), MEMO (10), as another program
  // may write them: left-aligned, or with blanks on both sides.
  Open({" Ada         T12.5    42 17        ", " Bo          T 7.25   -3   5      "});
  // A left-aligned 12.5 and 42, and a 17 with blanks after it, parse as plain numbers.
  EXPECT_EQ(RealToDouble(&buf[kPrice]), 12.5);
  EXPECT_EQ(Long(kQty), 42);
  EXPECT_EQ(Long(kMemo), 17);
  // A change to another field writes the numbers back as they were read.
  SetSlot(kName, "Ann");
  REPLACE();
  // The numbers are written back right-aligned at their width and decimals, and the blank date
  // stays blank.
  EXPECT_EQ(Record(1), " Ann         T   12.50 42        17");
  SKIP(1);
  EXPECT_EQ(RealToDouble(&buf[kPrice]), 7.25);
  EXPECT_EQ(Long(kQty), -3);
  EXPECT_EQ(Long(kMemo), 5);
}

TEST_F(BufferTest, LowerCaseFieldNamesAreFound) {
  std::vector<FieldSpec> lower = kAll;
  for (FieldSpec& f : lower)
    for (char& c : f.name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  WriteBytes("low.dbf", Dbase3(lower, {}));
  buf.assign(kAllSize, 0);
  USE("low.dbf", buf.data(), kAllSize);
  ASSERT_EQ(Code(), 0) << Text();
  // FieldNo matches names without regard to case and returns 1-based numbers.
  EXPECT_EQ(FieldNo("PRICE"), 4);
  EXPECT_EQ(FieldNo("price"), 4);
  EXPECT_EQ(FieldNo(Field(6)), 6);
  EXPECT_EQ(Field(2), "born") << "the name as the file has it";
}

TEST_F(BufferTest, FieldDescriptions) {
  Open({});
  EXPECT_EQ(FieldCount(), 6);
  EXPECT_EQ(Field(2), "BORN");
  // Trailing blanks in the requested name are ignored.
  EXPECT_EQ(FieldNo("msg_nbr  "), 0);
  EXPECT_EQ(FieldNo("price  "), 4);
  EXPECT_EQ(FieldNo("qtyXXXXXXXXXX"), 0) << "only the first 10 characters";
  EXPECT_EQ(Code(), 0) << "an unknown name is no error";
  EXPECT_EQ(FieldType(4), 'N');
  EXPECT_EQ(FieldLen(4), 8);
  EXPECT_EQ(FieldDec(4), 2);
  // FieldAddress takes the 1-based field number and points at the slot's first byte, which is the
  // length byte for a string.
  EXPECT_EQ(FieldAddress(1), buf.data() + kName);
  EXPECT_EQ(FieldAddress(5), buf.data() + kQty);
  EXPECT_EQ(FieldAddress(6), buf.data() + kMemo);
  // Field numbers outside 1..6 fail with 220, and the message names the function. Each function
  // returns its empty value: "", ' ', 0 or nullptr.
  const std::vector<std::pair<std::string, std::function<void()>>> bad = {
      {"Field", [] { EXPECT_EQ(Field(0), ""); }},
      {"FieldType", [] { EXPECT_EQ(FieldType(7), ' '); }},
      {"FieldLen", [] { EXPECT_EQ(FieldLen(0), 0); }},
      {"FieldDec", [] { EXPECT_EQ(FieldDec(300), 0); }},
      {"FieldAddress", [] { EXPECT_EQ(FieldAddress(-1), nullptr); }},
  };
  for (const auto& [tag, op] : bad) {
    ClearError();
    op();
    EXPECT_EQ(Code(), 220) << tag;
    EXPECT_EQ(Text(), "Invalid field number. (" + tag + ")");
  }
  CLOSEALL();
  // With no database open, every accessor, ClearRecord and REPLACE fail with 215.
  const std::vector<std::pair<std::string, std::function<void()>>> closed = {
      {"FieldCount", [] { FieldCount(); }},
      {"Field", [] { Field(1); }},
      {"FieldNo", [] { FieldNo("A"); }},
      {"FieldType", [] { FieldType(1); }},
      {"FieldLen", [] { FieldLen(1); }},
      {"FieldDec", [] { FieldDec(1); }},
      {"FieldAddress", [] { FieldAddress(1); }},
      {"ClearRecord", [] { ClearRecord(); }},
      {"REPLACE", [] { REPLACE(); }},
  };
  for (const auto& [tag, op] : closed) {
    ClearError();
    op();
    EXPECT_EQ(Code(), 215) << tag;
    EXPECT_EQ(Text(), "No database in use. (" + tag + ")");
  }
}

TEST_F(BufferTest, FieldNoOnADatabaseWithoutFields) {
  // A database with no fields and one live record, so the buffer is only the flag byte.
  WriteBytes("NONE.DBF", Dbase3({}, {" "}));
  uint8_t flag = 7;
  USE("NONE", &flag, 1);
  ASSERT_EQ(Code(), 0) << Text();
  EXPECT_EQ(FieldNo("A"), 0);
  // Reading record 1 overwrites the 7 with 0.
  EXPECT_EQ(flag, 0);
}

}  // namespace
}  // namespace korvelt::db::testing

namespace korvelt::db::testing {
namespace {

TEST_F(BufferTest, MessageRecordFillsEverySlotExactly) {
  // Every field is C, and each character is a letter derived from the field index and its
  // position, so a byte copied into the wrong slot shows up.
  std::vector<FieldDef> fields = MessageFields();
  std::string record = " ";
  for (size_t i = 0; i < fields.size(); ++i)
    for (int k = 0; k < fields[i].Len; ++k) record += static_cast<char>('A' + (i + k) % 26);
  std::vector<FieldSpec> specs;
  for (const FieldDef& f : fields) specs.push_back({f.Name, 'C', f.Len});
  WriteBytes("MSG.DBF", Dbase3(specs, {record, "*" + record.substr(1)}));
  std::vector<uint8_t> expect = {0};
  size_t at = 1;
  for (const FieldDef& f : fields) {
    expect.push_back(f.Len);
    expect.insert(expect.end(), record.begin() + at, record.begin() + at + f.Len);
    at += f.Len;
  }
  // 507 bytes: the flag plus a length byte and the text of each field.
  ASSERT_EQ(expect.size(), 507u);
  // With the byte shuffle where the CPU has it, and with the portable block
  // copies alone.
  for (bool shuffle : {true, false}) {
    SCOPED_TRACE(shuffle ? "shuffle" : "block copies");
    // ShuffleCopies chooses whether USE builds shuffle pieces, where the CPU has them, or uses the
    // portable copies with a separate list of length bytes.
    Db().ShuffleCopies = shuffle;
    std::vector<uint8_t> msg(507 + 16, 0xEE);  // 16 guard bytes after the buffer
    USE("MSG", msg.data(), 507);
    ASSERT_EQ(Code(), 0) << Text();
    if (shuffle && CpuShuffles()) {
      EXPECT_GT(Area().Shuffles.size(), 0u);
      EXPECT_EQ(Area().Lengths.size(), 0u) << "every length byte is in a piece";
    } else {
      EXPECT_EQ(Area().Shuffles.size(), 0u);
      EXPECT_GT(Area().Lengths.size(), 0u);
    }
    expect[0] = 0;
    EXPECT_EQ(std::vector<uint8_t>(msg.begin(), msg.begin() + 507), expect);
    EXPECT_EQ(std::vector<uint8_t>(msg.begin() + 507, msg.end()), std::vector<uint8_t>(16, 0xEE));
    // Filling with 0x55 before SKIP means every byte must be rewritten from record 2, which
    // carries the deletion mark.
    std::fill(msg.begin(), msg.begin() + 507, 0x55);
    SKIP(1);
    expect[0] = 1;
    EXPECT_EQ(std::vector<uint8_t>(msg.begin(), msg.begin() + 507), expect);
    EXPECT_EQ(std::vector<uint8_t>(msg.begin() + 507, msg.end()), std::vector<uint8_t>(16, 0xEE));
    CLOSEALL();
  }
}

}  // namespace
}  // namespace korvelt::db::testing

namespace korvelt::db::testing {
namespace {

// Layouts of every shape, drawn from a fixed seed: runs of C fields of any
// total width (short of a piece, a piece, around its multiples) between
// fields of the other types, over three records of arbitrary bytes. After
// each move every slot holds what the record says, the bytes of a date
// past its text and the bytes after the buffer are untouched, whichever way
// the record arrived (read-ahead block or RecBuf) and whichever copies ran.
TEST_F(DbTest, EveryLayoutFillsEverySlotExactly) {
  // The fixed seed makes the 150 layouts the same on every run.
  std::mt19937 random(7);
  // below(n) gives a value from 0 to n - 1.
  auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  for (int layout = 0; layout < 150; ++layout) {
    std::vector<FieldSpec> fields;
    const int count = 1 + below(24);
    for (int i = 0; i < count; ++i) {
      const std::string name = "F" + std::to_string(i);
      switch (below(8)) {
        case 0: fields.push_back({name, 'L', 1}); break;
        case 1: fields.push_back({name, 'N', 4}); break;
        case 2: fields.push_back({name, 'D', 8}); break;
        // Widths of 14 to 19 characters, close to a piece.
        case 3: fields.push_back({name, 'C', static_cast<uint8_t>(14 + below(6))}); break;  // about a piece
        case 4: fields.push_back({name, 'C', static_cast<uint8_t>(1 + below(254))}); break;
        default: fields.push_back({name, 'C', static_cast<uint8_t>(1 + below(12))}); break;
      }
    }
    std::vector<std::string> records;
    for (int r = 0; r < 3; ++r) {
      std::string rec(1, below(2) ? '*' : ' ');
      for (const FieldSpec& f : fields) {
        if (f.type == 'L') rec += below(2) ? 'T' : 'F';
        // A 4-wide N field holds two blanks and a number from 10 to 99, a whole number as the
        // 4-byte slot expects.
        if (f.type == 'N') rec += "  " + std::to_string(10 + below(90));
        // A valid 8-character date whose last digit is 1 to 9.
        if (f.type == 'D') rec += "2024010" + std::to_string(1 + below(9));
        if (f.type == 'C')
          for (int k = 0; k < f.len; ++k) rec += static_cast<char>(below(256));
      }
      records.push_back(rec);
    }
    WriteBytes("L.DBF", Dbase3(fields, records));
    std::vector<FieldDef> defs;
    for (const FieldSpec& f : fields) defs.push_back({f.name, f.type, f.len, f.dec, 0});
    // The buffer size as the engine computes it for these fields; shows checks it against its own
    // slot walk.
    const size_t size = static_cast<size_t>(BufferSizeFor(defs.data(), static_cast<int>(defs.size())));
    for (bool shuffle : {true, false}) {
      SCOPED_TRACE("layout " + std::to_string(layout) + (shuffle ? ", shuffle" : ", block copies"));
      Db().ShuffleCopies = shuffle;
      std::vector<uint8_t> buf(size + 16, 0xEE);  // 16 guard bytes after the buffer
      std::vector<uint8_t> before;
      // Whether buf shows record n (1-based) exactly.
      auto shows = [&](int n) {
        const std::string& rec = records[n - 1];
        std::vector<uint8_t> expect = before;
        expect[0] = rec[0] == '*' ? 1 : 0;
        size_t at = 1, slot = 1;
        for (const FieldSpec& f : fields) {
          const std::string text = rec.substr(at, f.len);
          if (f.type == 'C') {
            expect[slot] = f.len;
            std::copy(text.begin(), text.end(), expect.begin() + static_cast<ptrdiff_t>(slot) + 1);
          } else if (f.type == 'L') {
            expect[slot] = text == "T" ? 1 : 0;
          } else if (f.type == 'N') {
            const int32_t v = std::stoi(text);
            std::memcpy(&expect[slot], &v, 4);
          } else {  // D, MM/DD/YY; the two bytes after it stay
            const std::string shown = text.substr(4, 2) + "/" + text.substr(6, 2) + "/" + text.substr(2, 2);
            expect[slot] = 8;
            std::copy(shown.begin(), shown.end(), expect.begin() + static_cast<ptrdiff_t>(slot) + 1);
          }
          at += f.len;
          // defs and fields run in parallel, so the index of f in fields picks its FieldDef.
          slot += static_cast<size_t>(SlotSize(defs[&f - fields.data()]));
        }
        EXPECT_EQ(slot, size);
        return buf == expect;
      };
      before = buf;
      USE("L", buf.data(), static_cast<uint16_t>(size));
      ASSERT_EQ(Code(), 0) << Text();
      EXPECT_TRUE(shows(1));
      before = buf;
      SKIP(1);  // from the read-ahead block
      EXPECT_TRUE(shows(2));
      before = buf;
      SKIP(1);
      EXPECT_TRUE(shows(3));
      // With no read-ahead capacity and the block forgotten, the following GO and SKIP read
      // through RecBuf.
      Area().Ahead.capacity = 0;  // from RecBuf
      ForgetReadAhead(Area());
      before = buf;
      GO(1);
      EXPECT_TRUE(shows(1));
      before = buf;
      SKIP(1);
      EXPECT_TRUE(shows(2));
      CLOSEALL();
    }
  }
}

// Many one-character fields: the caller's buffer (a length byte per field)
// is nearly twice the record, so copies sized for the buffer must not read
// past the record, wherever it lies: in RecBuf after a jump, or as the last
// record of a read-ahead block on a scan. Under the sanitizers such a read
// fails the test.
TEST_F(DbTest, ManyNarrowFieldsAreCopiedWithoutReadingPastTheRecord) {
  std::vector<FieldSpec> fields;
  // 40 one-character fields: each record is 41 bytes and the buffer is 81.
  for (int i = 0; i < 40; ++i) fields.push_back({"F" + std::to_string(i), 'C', 1});
  const int kCount = 10000;  // several read-ahead blocks
  std::vector<std::string> records;
  for (int n = 0; n < kCount; ++n) {
    std::string rec = " ";
    for (int i = 0; i < 40; ++i) rec += static_cast<char>('A' + (n + i) % 26);
    records.push_back(rec);
  }
  WriteBytes("NARROW.DBF", Dbase3(fields, records));
  // With the byte shuffle where the CPU has it, and with the block copies.
  for (bool shuffle : {true, false}) {
    SCOPED_TRACE(shuffle ? "shuffle" : "block copies");
    Db().ShuffleCopies = shuffle;
    std::vector<uint8_t> buf(1 + 40 * 2, 0);
    USE("NARROW", buf.data(), static_cast<uint16_t>(buf.size()));
    ASSERT_EQ(Code(), 0) << Text();
    // For every field, the slot's length byte must be 1 and the character must match the record.
    auto check = [&](int n) {
      for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(buf[1 + 2 * i], 1) << "record " << n << " field " << i;
        ASSERT_EQ(buf[2 + 2 * i], static_cast<uint8_t>(records[n - 1][1 + i])) << "record " << n << " field " << i;
      }
    };
    // Scans every record with SKIP until Eof, crossing the boundaries between read-ahead blocks.
    for (int n = 1; !Eof(); ++n, SKIP(1)) check(n);
    GO(kCount);  // a jump: converted from RecBuf
    check(kCount);
    CLOSEALL();
  }
}

}  // namespace
}  // namespace korvelt::db::testing
