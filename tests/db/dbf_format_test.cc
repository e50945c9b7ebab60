// Reading dBASE III and II headers, refusing damaged ones, and writing the
// header back on commit and close, at byte level.
#include <unistd.h>

#include "db_test_util.h"

namespace korvelt::db::testing {
namespace {

// The file's record is 43 bytes: a flag byte plus the widths 10, 8, 1, 8, 5 and 10.
const std::vector<FieldSpec> kMixed = {
    {"NAME", 'C', 10}, {"BORN", 'D', 8}, {"OK", 'L', 1}, {"PRICE", 'N', 8, 2}, {"QTY", 'N', 5}, {"NOTES", 'M', 10},
};
// The caller's buffer differs from the file record: one flag byte, then 11, 11, 1, 6, 4 and 4
// bytes for the six fields, which makes 38 bytes. The two numbers get 6 bytes with decimals and 4
// without.
constexpr uint16_t kMixedBuffer = 1 + 11 + 11 + 1 + 6 + 4 + 4;

using FormatTest = DbTest;

TEST_F(FormatTest, Dbase3HeaderGivesFieldsPositionsCountsAndDate) {
  // Version byte 0x83 is one that marks a memo file, so HasMemo must come out true. The record is
  // the flag, "Ada" padded to 10, the date, T, then the two numbers and the memo block, each
  // right-aligned.
  WriteBytes("MIXED.DBF", Dbase3(kMixed, {" Ada       19901231T   12.50   42         7"}, -1, 0x83));
  std::vector<uint8_t> buf(kMixedBuffer);
  USE("mixed", buf.data(), kMixedBuffer);
  ASSERT_EQ(Code(), 0) << Text();
  WorkArea& a = Area();
  EXPECT_TRUE(a.InUse);
  EXPECT_TRUE(a.HasMemo);
  EXPECT_FALSE(a.Dbase2);
  EXPECT_EQ(DBF(), "MIXED.DBF");
  // The year byte counts from 1900, so 124 gives "24". Dbase3 wrote month 3 and day 15.
  EXPECT_EQ(LUpdate(), "03/15/24");  // year byte 124
  // The header is the 32-byte file header, six 32-byte descriptors and the 0x0D terminator: 32 +
  // 192 + 1 = 225.
  EXPECT_EQ(a.HeaderLen, 32 * 7 + 1);
  EXPECT_EQ(a.RecLen, 1 + 10 + 8 + 1 + 8 + 5 + 10);
  EXPECT_EQ(a.RecCount, 1);
  EXPECT_EQ(a.RecNo, 1);
  ASSERT_EQ(a.FieldCount, 6);
  // Each offset is the running sum of the widths before it, after the flag: 1, 1+10, 11+8, 19+1,
  // 20+8 and 28+5.
  const uint16_t offsets[] = {1, 11, 19, 20, 28, 33};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(a.Fields[i].Name, kMixed[i].name);
    EXPECT_EQ(a.Fields[i].Type, kMixed[i].type);
    EXPECT_EQ(a.Fields[i].Len, kMixed[i].len);
    EXPECT_EQ(a.Fields[i].Dec, kMixed[i].dec);
    EXPECT_EQ(a.Fields[i].Offset, offsets[i]) << i;
  }
  // RecordImage holds the record as the file has it, flag included, not as the caller's buffer has
  // it.
  EXPECT_EQ(Str(Bytes(RecordImage(a), RecordImage(a) + a.RecLen), 0, 11), " Ada       ");
}

TEST_F(FormatTest, Dbase2FileOpensWithRecordsAt521) {
  std::vector<std::string> records;
  // Each record is the flag, CODE "R<i>  ", NUM "   7" and FLAG "T", which is 10 bytes.
  for (int i = 0; i < 10; ++i) records.push_back(" R" + std::to_string(i) + "     7T");
  Bytes file = Dbase2({{"CODE", 'C', 4}, {"NUM", 'N', 4}, {"FLAG", 'L', 1}}, records);
  // dBASE II descriptors are 16 bytes long and start at byte 8, with the type at offset 11. The
  // three types therefore sit at 19, 35 and 51, and the terminator at 8 + 3*16 = 56.
  ASSERT_EQ(file[8 + 11], 'C');
  ASSERT_EQ(file[24 + 11], 'N');
  ASSERT_EQ(file[40 + 11], 'L');
  ASSERT_EQ(file[56], 0x0D);
  WriteBytes("OLD.DBF", file);
  // The buffer is the flag, C(4) as a length byte plus 4 characters, N(4) as a 4-byte integer, and
  // L as one byte.
  std::vector<uint8_t> buf(1 + 5 + 4 + 1);
  USE("OLD.DBF", buf.data(), static_cast<uint16_t>(buf.size()));
  ASSERT_EQ(Code(), 0) << Text();
  EXPECT_TRUE(Area().Dbase2);
  // A dBASE II header is 521 bytes whatever the field count, so record 1 starts there.
  EXPECT_EQ(Area().HeaderLen, 521);
  EXPECT_EQ(Area().RecLen, 10);
  EXPECT_EQ(RecCount(), 10);
  EXPECT_EQ(LUpdate(), "07/04/88");
  // Records are numbered from 1 and hold R0 to R9, so record 4 is "R3".
  GO(4);
  // The offset of 2 skips the flag and the length byte of the C slot.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf.data()) + 2, 4), "R3  ");
  int32_t num;
  // The text "   7" arrives as the integer 7 in native byte order.
  std::memcpy(&num, buf.data() + 6, 4);
  EXPECT_EQ(num, 7);
  // A logical T arrives in the buffer as 1.
  EXPECT_EQ(buf[10], 1);
}

TEST_F(FormatTest, FieldNamesAreReadUpToTheirZeroAndAtMostTenCharacters) {
  // The second name has 11 characters and fills the name bytes with no zero, so only its first 10
  // are taken.
  Bytes file = Dbase3({{"ABCDEFGHIJ", 'C', 2}, {"KLMNOPQRSTU", 'C', 2}, {"AB", 'C', 2}}, {});
  // The third descriptor starts at 96 and its name "AB" ends with the zero at 98. Byte 99 follows
  // that zero.
  file[32 * 3 + 3] = 'Z';  // a byte after the name's zero is not part of it
  WriteBytes("N.DBF", file);
  std::vector<uint8_t> buf(10);
  USE("N.DBF", buf.data(), 10);
  ASSERT_EQ(Code(), 0) << Text();
  EXPECT_EQ(Field(1), "ABCDEFGHIJ");
  EXPECT_EQ(Field(2), "KLMNOPQRST");
  EXPECT_EQ(Field(3), "AB");
}

TEST_F(FormatTest, HeaderWithPadAfterTheTerminatorOpens) {
  // Some writers leave a byte between the 0x0D and record 1.
  Bytes file = Dbase3({{"A", 'C', 3}}, {});
  // The 0x0D of a single-field header sits at 64. The zero goes in at 65, so the header length
  // becomes 66.
  file.insert(file.begin() + 65, 0x00);
  PutU16(&file[8], 66);
  // With the count set to 1, the empty end byte is dropped and " xyz" is added, followed by a new
  // 0x1A.
  PutU32(&file[4], 1);
  file.pop_back();
  for (char c : std::string(" xyz")) file.push_back(static_cast<uint8_t>(c));
  file.push_back(0x1A);
  WriteBytes("PAD.DBF", file);
  CBuffer buf({3});
  USE("PAD.DBF", buf.data(), buf.size());
  ASSERT_EQ(Code(), 0) << Text();
  // This only reads "xyz" if record 1 is taken at the header length, 66. Reading at 65 would start
  // inside the pad.
  EXPECT_EQ(buf.get(0), "xyz");
}

// The versions written by dBASE III, dBASE IV and FoxPro 2 share the
// dBASE III layout: each opens, and a change keeps its version byte.
TEST_F(FormatTest, VersionsOfTheDbase3LayoutOpenAndKeepTheirByte) {
  const struct {
    uint8_t version;
    bool memo;
  } versions[] = {{0x03, false}, {0x83, true}, {0x8B, true}, {0xF5, true}};
  for (const auto& v : versions) {
    SCOPED_TRACE(static_cast<int>(v.version));
    Bytes file = Dbase3({{"A", 'C', 3}, {"B", 'F', 6, 2}}, {" abc  1.50"}, -1, v.version);
    WriteBytes("V.DBF", file);
    // The buffer is the flag, C(3) with its length byte (4 bytes), and the F(6,2) field as a
    // 6-byte number slot.
    std::vector<uint8_t> buf(1 + 4 + 6);
    // Clearing the error first keeps one version's error from showing in the next pass.
    ClearError();
    USE("V", buf.data(), static_cast<uint16_t>(buf.size()));
    ASSERT_EQ(Code(), 0) << Text();
    EXPECT_EQ(Area().HasMemo, v.memo);
    EXPECT_EQ(ReplaceField(1, "xyz"), FieldFit::kStored);
    CLOSEALL();
    Bytes after = ReadBytes("V.DBF");
    EXPECT_EQ(after[0], v.version);
    // Record 1 starts at 32 + 2*32 + 1 = 97. Only "abc" changed; B keeps "  1.50".
    EXPECT_EQ(Str(after, 97, 10), " xyz  1.50");
  }
}

// F (float) fields, as dBASE IV, FoxPro and GIS programs write them: read,
// shown and changed as N; the descriptor's letter is kept for who asks.
TEST_F(FormatTest, FloatFieldsAreNumbers) {
  const Bytes file =
      Dbase3({{"AREA", 'F', 19, 11}, {"N", 'F', 5}}, {std::string(" ") + "   1234.56789012345" + "  -42"});
  WriteBytes("F.DBF", file);
  std::vector<uint8_t> buf(static_cast<size_t>(FileBufferSize("F")));
  // F(19,11) gets the 6-byte slot of an N with decimals, and F(5) gets the 4-byte integer.
  ASSERT_EQ(buf.size(), 1u + 6 + 4) << "slots as N fields have them";
  USE("F", buf.data(), static_cast<uint16_t>(buf.size()));
  ASSERT_EQ(Code(), 0) << Text();
  EXPECT_EQ(FieldType(1), 'N');
  EXPECT_EQ(Area().Fields[0].StoredType, 'F');
  EXPECT_EQ(Area().Fields[1].StoredType, 'F');
  EXPECT_EQ(FieldDec(1), 11);
  EXPECT_NEAR(RealToDouble(buf.data() + 1), 1234.56789012345, 1e-7);
  int32_t n = 0;
  std::memcpy(&n, buf.data() + 7, 4);
  EXPECT_EQ(n, -42);
  // FieldText gives the file's own characters, not a re-formatted number.
  EXPECT_EQ(FieldText(1), "   1234.56789012345");
  EXPECT_EQ(ReplaceField(2, "7"), FieldFit::kStored);
  EXPECT_EQ(ReplaceField(1, "1.5"), FieldFit::kStored);
  // 12 decimals do not fit a field of 11.
  EXPECT_EQ(ReplaceField(1, "1.123456789012"), FieldFit::kNumberTooWide);
  CLOSEALL();
  Bytes expect = file;
  // The close stamps year 124, month 3, day 15. These are the bytes Dbase3 had already written, so
  // only the record bytes differ.
  expect[1] = 124;
  expect[2] = 3;
  expect[3] = 15;
  // "1.5" is written with all 11 decimals, right-aligned in 19, and "7" is right-aligned in 5.
  const std::string record = std::string("      1.50000000000") + "    7";
  std::copy(record.begin(), record.end(), expect.begin() + 97 + 1);
  EXPECT_EQ(ReadBytes("F.DBF"), expect) << "written as N writes, the descriptors as they were";
}

// Files of many fields open: dBASE IV's 255, a GIS table's 282, and as many
// as a 16-bit header length can describe (2,046); so does a FoxPro header
// that runs past the descriptors (its 263 bytes after the 0x0D), also past
// what is read of a header at most.
TEST_F(FormatTest, ManyFieldsOpen) {
  const struct {
    int fields;
    size_t pad;  // bytes between the 0x0D and record 1
  } cases[] = {{255, 263}, {282, 0}, {2046, 30}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.fields) + " fields");
    std::vector<FieldSpec> fields;
    std::string record = " ";
    for (int i = 1; i <= c.fields; ++i) {
      fields.push_back({"F" + std::to_string(i), 'C', 2});
      // Each field holds two letters drawn from i, so the last field's value can be recomputed
      // without the file.
      record += {static_cast<char>('A' + i % 26), static_cast<char>('a' + i % 23)};
    }
    Bytes file = Dbase3(fields, {record}, -1, 0xF5);
    const size_t terminator = 32 * (static_cast<size_t>(c.fields) + 1);
    ASSERT_EQ(file[terminator], 0x0D);
    // The pad goes right after the 0x0D, and the header length is moved past it.
    file.insert(file.begin() + static_cast<long>(terminator) + 1, c.pad, 0);
    PutU16(&file[8], static_cast<uint16_t>(terminator + 1 + c.pad));
    if (c.fields == 2046) {
      ASSERT_GT(terminator + 1 + c.pad, kMaxHeaderRead) << "past what is read";
    }
    WriteBytes("WIDE.DBF", file);
    std::vector<uint8_t> buf(static_cast<size_t>(FileBufferSize("WIDE")));
    // The check here is that FileBufferSize itself raised no error.
    ASSERT_EQ(Code(), 0) << Text();
    USE("WIDE", buf.data(), static_cast<uint16_t>(buf.size()));
    ASSERT_EQ(Code(), 0) << Text();
    const int last = c.fields;
    EXPECT_EQ(FieldCount(), last);
    EXPECT_EQ(Field(last), "F" + std::to_string(last));
    // Lower-case "f200" finds F200.
    EXPECT_EQ(FieldNo("f200"), 200);
    const std::string value = {static_cast<char>('A' + last % 26), static_cast<char>('a' + last % 23)};
    EXPECT_EQ(FieldText(last), value);
    EXPECT_EQ(ReplaceField(last, "zz"), FieldFit::kStored);
    CLOSEALL();
    const Bytes after = ReadBytes("WIDE.DBF");
    ASSERT_EQ(after.size(), file.size());
    // The last field is the two bytes just before the end byte 0x1A.
    EXPECT_EQ(Str(after, after.size() - 3, 2), "zz");
    // Bytes 1 to 7 (date and count) may change. Everything from byte 8 on must match apart from
    // the two changed bytes, pad and descriptors included.
    EXPECT_EQ(Bytes(after.begin() + 8, after.end() - 3), Bytes(file.begin() + 8, file.end() - 3));
  }
}

// A damaged file with the error code and the exact message USE must give for it.
struct Damage {
  const char* what;
  Bytes file;
  int16_t code;
  std::string text;
};

// The bytes are written in order from `at`. `at()` throws rather than writing past the end.
Bytes Edited(Bytes b, size_t at, std::initializer_list<uint8_t> bytes) {
  for (uint8_t v : bytes) b.at(at++) = v;
  return b;
}

std::vector<Damage> Damages() {
  // Here the header is 97 bytes and the record is 1 + 3 + 4 = 8 bytes.
  const Bytes good = Dbase3({{"A", 'C', 3}, {"B", 'N', 4}}, {" abc   1"});
  std::vector<Damage> d;
  const std::string not3 = "T.DBF is not a dBASE file";
  // Versions whose fields are laid out otherwise: Visual FoxPro (binary
  // fields, 0x30..0x32), dBASE 7 (48-byte descriptors, 0x04), dBASE IV SQL.
  for (const uint8_t v : std::initializer_list<uint8_t>{0x00, 0x04, 0x30, 0x31, 0x32, 0x43, 0x8C, 0xCB, 0xFB})
    d.push_back({"version byte", Edited(good, 0, {v}), 210, not3});
  d.push_back({"empty file", Bytes{}, 210, not3});
  // 90 bytes stop before the header's 97.
  d.push_back({"shorter than its header", Bytes(good.begin(), good.begin() + 90), 210, not3});
  // The bytes 0x00, 0x20 read little-endian give a header length of 8192, far past the file's end.
  d.push_back({"header length past the end", Edited(good, 8, {0x00, 0x20}), 210, not3});
  // A record length that is not that of the fields would place every
  // write at the wrong offset (a flipped bit: 8 -> 2056, 8 -> 9).
  const std::string rec_len = not3 + ": its records are ";
  d.push_back({"record length 0", Edited(good, 10, {0, 0}), 210, rec_len + "0 bytes, its fields 8"});
  d.push_back({"record length below the fields", Edited(good, 10, {7, 0}), 210, rec_len + "7 bytes, its fields 8"});
  d.push_back({"record length one past the fields", Edited(good, 10, {9, 0}), 210, rec_len + "9 bytes, its fields 8"});
  // The bytes 8, 8 read as 0x0808 = 2056.
  d.push_back(
      {"record length with a flipped bit", Edited(good, 10, {8, 8}), 210, rec_len + "2056 bytes, its fields 8"});
  // The second descriptor starts at 64, and its width byte is at offset 16.
  d.push_back({"field of length 0", Edited(good, 64 + 16, {0}), 210, not3 + ": its field B has width 0"});
  // Changing B's type to D leaves a date of width 4.
  d.push_back(
      {"date field shorter than 8", Edited(good, 64 + 11, {'D'}), 210, not3 + ": its date field B has width 4"});
  // Byte 96 is where the 0x0D of a two-field header lies.
  d.push_back({"no terminator", Edited(good, 96, {'X'}), 210, not3 + ": its field list has no end"});
  d.push_back({"header length cuts the descriptors", Edited(good, 8, {40, 0}), 210,
               not3 + ": its header is 40 bytes, its fields need 97"});
  d.push_back({"header length one short of the terminator", Edited(good, 8, {96, 0}), 210,
               not3 + ": its header is 96 bytes, its fields need 97"});
  d.push_back({"field type X", Edited(good, 64 + 11, {'X'}), 211, "Field: B (X) in T.DBF is not a valid field type."});
  // Type letters are compared as written, so 'c' is refused.
  d.push_back(
      {"lower-case field type", Edited(good, 32 + 11, {'c'}), 211, "Field: A (c) in T.DBF is not a valid field type."});
  // 129 descriptors and no room for a terminator within 4,129 bytes.
  Bytes wide(32 + 129 * 32 + 1, 0);
  wide[0] = 3;
  PutU16(&wide[8], 4129);
  // The record length is 1 + 129 one-byte widths, so this check passes and only the terminator is
  // at fault.
  PutU16(&wide[10], 1 + 129);
  for (int i = 1; i <= 129; ++i) {
    wide[32 * i] = 'F';
    wide[32 * i + 11] = 'C';
    wide[32 * i + 16] = 1;
  }
  d.push_back({"129 descriptors and no terminator", wide, 210, not3 + ": its field list has no end"});
  // 2,047 descriptors: more than a header length can place before record 1.
  Bytes many = Dbase3(std::vector<FieldSpec>(2047, {"F", 'C', 1}), {});
  PutU16(&many[8], 65535);
  d.push_back({"2,047 fields", many, 210, not3 + ": it has more than 2046 fields"});
  const Bytes old = Dbase2({{"A", 'C', 3}}, {" abc"});
  const std::string not2 = "T.DBF is not a dBASE database.";
  // 520 bytes is one short of the fixed 521-byte header.
  d.push_back({"dBASE II shorter than 521", Bytes(old.begin(), old.begin() + 520), 210, not2});
  // In dBASE II the record length sits at bytes 6 and 7. The fields here need 1 + 3 = 4.
  d.push_back({"dBASE II record length 0", Edited(old, 6, {0, 0}), 210,
               "T.DBF is not a dBASE database: its records are 0 bytes, its fields 4."});
  // 32 descriptors fill the dBASE II header; the terminator's byte is not 0x0D.
  Bytes full(521, 0);
  full[0] = 2;
  // 33 is the record length of 32 one-byte fields plus the flag, so the record length is not what
  // fails.
  PutU16(&full[6], 33);
  for (int i = 0; i < 32; ++i) {
    // 32 descriptors of 16 bytes fill bytes 8 to 519, leaving byte 520 for the terminator.
    full[8 + 16 * i] = 'F';
    full[8 + 16 * i + 11] = 'C';
    full[8 + 16 * i + 12] = 1;
  }
  full[520] = 'X';
  d.push_back({"dBASE II no terminator", full, 210, "T.DBF is not a dBASE database: its field list has no end."});
  d.push_back(
      {"dBASE II field type", Edited(old, 8 + 11, {'Z'}), 211, "Field: A (Z) in T.DBF is not a valid field type."});
  return d;
}

TEST_F(FormatTest, DamagedHeadersAreRefusedBeforeAnyRecordIsRead) {
  for (const Damage& d : Damages()) {
    SCOPED_TRACE(d.what);
    WriteBytes("T.DBF", d.file);
    // The buffer fits the good file's fields, so any refusal comes from the header and not the
    // buffer.
    std::vector<uint8_t> buf(1 + 4 + 4);
    ClearError();
    USE("T", buf.data(), static_cast<uint16_t>(buf.size()));
    EXPECT_EQ(Code(), d.code);
    EXPECT_EQ(Text(), d.text);
    // After a refusal the area is unused, its file is closed and DBF() is empty.
    EXPECT_FALSE(Area().InUse);
    EXPECT_FALSE(Area().File.IsOpen()) << "the file is closed again";
    EXPECT_EQ(DBF(), "");
  }
}

TEST_F(FormatTest, RefusalHaltsWithTheFourLineReport) {
  WriteBytes("T.DBF", Edited(Dbase3({{"A", 'C', 3}}, {}), 0, {0x30}));
  std::vector<uint8_t> buf(5);
  // EXPECT_EXIT runs the block in a child process, so HaltOnError and dup2 do not reach the other
  // tests.
  EXPECT_EXIT(
      {
        base::Shared().HaltOnError = true;
        dup2(2, 1);  // the report goes to standard output
        USE("T", buf.data(), 5);
      },
      ::testing::ExitedWithCode(210),
      "\a\nProgram halted.\nError # 210 \\(Not a dBASE data file\\)\nT.DBF is not a dBASE file\n");
}

TEST_F(FormatTest, NoMemoryForTheRecordBufferOrFieldList) {
  WriteBytes("T.DBF", Dbase3({{"A", 'C', 3}}, {" abc"}));
  CBuffer buf({3});
  for (long after : {0L, 1L}) {
    ClearError();
    // 0 fails the first allocation and 1 fails the second, so both allocations USE makes are
    // covered. -1 switches the failures off again.
    platform::FailAllocationsAfter(after);
    USE("T", buf.data(), buf.size());
    platform::FailAllocationsAfter(-1);
    EXPECT_EQ(Code(), 217) << after;
    EXPECT_EQ(Text(), "Not enough memory to open T.DBF");
    EXPECT_FALSE(Area().InUse);
  }
  // A clean open afterward shows the failed attempts left nothing behind.
  ClearError();
  USE("T", buf.data(), buf.size());
  EXPECT_EQ(Code(), 0);
  EXPECT_EQ(buf.get(0), "abc");
}

TEST_F(FormatTest, ReadFailureOfTheHeaderNamesTheFile) {
  WriteBytes("T.DBF", Dbase3({{"A", 'C', 3}}, {" abc"}));
  CBuffer buf({3});
  // Only the first read fails, with code 100, and that read is the header's.
  FailNth(platform::FileOp::kRead, 1, 100);
  USE("T", buf.data(), buf.size());
  EXPECT_EQ(Code(), 100);
  EXPECT_EQ(Text(), "Error reading T.DBF");
  EXPECT_FALSE(Area().InUse);
}

TEST_F(FormatTest, CloseAfterChangeInPlaceRewritesDateAndCountOnly) {
  Bytes file = Dbase3({{"A", 'C', 3}}, {" abc", " def"});
  file[1] = 89;                                                            // last updated 1989
  // Bytes 12 to 31 get 0xAC to 0xBF so that any rewrite of them would show.
  for (int i = 12; i < 32; ++i) file[i] = static_cast<uint8_t>(0xA0 + i);  // never rewritten
  // 'Q' replaces the end byte. A change in place must not add or fix one.
  file.back() = 'Q';  // not an end byte: a change in place keeps it
  WriteBytes("T.DBF", file);
  CBuffer buf({3});
  USE("T", buf.data(), buf.size());
  EXPECT_EQ(LUpdate(), "03/15/89");
  buf.set(0, "xyz");
  REPLACE();
  CLOSEALL();
  ASSERT_EQ(Code(), 0) << Text();
  Bytes after = ReadBytes("T.DBF");
  Bytes expect = file;
  // The count stays 2, so only the date bytes 1 to 3 and record 1 differ. Record 1 starts at 65,
  // and its text follows the flag.
  expect[1] = 124;
  expect[2] = 3;
  expect[3] = 15;
  expect[65 + 1] = 'x';
  expect[65 + 2] = 'y';
  expect[65 + 3] = 'z';
  EXPECT_EQ(after, expect);
}

TEST_F(FormatTest, CloseAfterAppendWritesCountAndEndByte) {
  Bytes file = Dbase3({{"A", 'C', 3}}, {" abc"});
  // With no 0x1A at all, the append must still end the file with one.
  file.pop_back();  // no end byte at all
  WriteBytes("T.DBF", file);
  CBuffer buf({3});
  USE("T", buf.data(), buf.size());
  buf.set(0, "new");
  APPEND();
  CLOSEALL();
  Bytes after = ReadBytes("T.DBF");
  // The file should be the 65-byte header, two 4-byte records and the end byte.
  ASSERT_EQ(after.size(), 65u + 4 + 4 + 1);
  EXPECT_EQ(GetU32(&after[4]), 2u);
  // Record 2 starts at 65 + 4.
  EXPECT_EQ(Str(after, 69, 4), " new");
  EXPECT_EQ(after.back(), 0x1A);
}

TEST_F(FormatTest, CloseWithoutChangesWritesNothing) {
  const Bytes file = Dbase3({{"A", 'C', 3}}, {" abc"});
  WriteBytes("T.DBF", file);
  CBuffer buf({3});
  USE("T", buf.data(), buf.size());
  // Moving between records is not a change, so the file keeps every byte, the date included.
  SKIP(1);
  GoTop();
  CLOSEALL();
  EXPECT_EQ(ReadBytes("T.DBF"), file);
}

TEST_F(FormatTest, Dbase2HeaderIsUpdatedInItsOwnLayout) {
  const Bytes file = Dbase2({{"A", 'C', 3}}, {" abc"});
  WriteBytes("OLD.DBF", file);
  CBuffer buf({3});
  USE("OLD", buf.data(), buf.size());
  buf.set(0, "two");
  APPEND();
  CLOSEALL();
  Bytes after = ReadBytes("OLD.DBF");
  Bytes expect = file;
  expect.pop_back();
  for (char c : std::string(" two")) expect.push_back(static_cast<uint8_t>(c));
  expect.push_back(0x1A);
  // dBASE II keeps a 16-bit count at bytes 1 and 2, then month, day and year, where dBASE III has
  // year, month and day at 1 to 3.
  expect[1] = 2;  // count, 16 bits
  expect[2] = 0;
  expect[3] = 3;    // month
  expect[4] = 15;   // day
  expect[5] = 124;  // year
  EXPECT_EQ(after, expect);
}

// Files whose header count is not the number of records they hold: a count
// past the end (a damaged or half-written header), and records appended by
// a writer killed before it updated the header.
struct CountCase {
  const char* what;
  Bytes file;
  // Each case is the number of records USE should find, whatever the header claims.
  int32_t count;  // what USE takes
};

std::vector<CountCase> CountCases() {
  const std::vector<FieldSpec> f = {{"A", 'C', 2}};
  const std::vector<std::string> five = {" r1", " r2", " r3", " r4", " r5"};
  const std::vector<std::string> three = {" r1", " r2", " r3"};
  std::vector<CountCase> c;
  c.push_back({"count as held", Dbase3(f, five), 5});
  c.push_back({"count past the end", Dbase3(f, three, 9), 3});
  // 0x80000003 is 3 with the top bit set. The three records held win.
  c.push_back({"count with a flipped top byte", Dbase3(f, three, static_cast<int32_t>(0x80000003u)), 3});
  // Count 0 is ignored when the file holds five whole records.
  c.push_back({"count 0, five records appended unseen", Dbase3(f, five, 0), 5});
  c.push_back({"count 2, five records, no end byte",
               [&] {
                 Bytes b = Dbase3(f, five, 2);
                 b.pop_back();
                 return b;
               }(),
               5});
  // The end byte right after the counted records: what follows is not data.
  c.push_back({"count 2, end byte after record 2",
               [&] {
                 Bytes b = Dbase3(f, {" r1", " r2"});
                 // Nine bytes follow the end byte, enough for three 3-byte records. Since the 0x1A
                 // ends the counted two, they are not read as records.
                 for (int i = 0; i < 3; ++i) b.insert(b.end(), {'x', 'y', 'z'});
                 return b;
               }(),
               2});
  c.push_back({"a torn last record is not a record",
               [&] {
                 Bytes b = Dbase3(f, three);
                 // The end byte becomes a space and 'r' follows, giving 2 of a record's 3 bytes. A
                 // record that is not whole is not counted.
                 b.back() = ' ';
                 b.push_back('r');  // two bytes of a fourth record
                 return b;
               }(),
               3});
  c.push_back({"count 9, a torn fourth record",
               [&] {
                 Bytes b = Dbase3(f, three, 9);
                 b.back() = ' ';
                 return b;
               }(),
               3});
  c.push_back({"header only, count 4",
               [&] {
                 Bytes b = Dbase3(f, {}, 4);
                 // A header with no records and no end byte gives 0, whatever the count says.
                 b.pop_back();
                 return b;
               }(),
               0});
  // The bytes 0x00, 0x80 make a dBASE II count of 0x8000 = 32768 for a file with one record.
  c.push_back({"dBASE II count 0x8000, one record", Edited(Dbase2(f, {" r1"}), 1, {0x00, 0x80}), 1});
  return c;
}

TEST_F(FormatTest, TheCountIsTheRecordsTheFileHolds) {
  for (const CountCase& c : CountCases()) {
    SCOPED_TRACE(c.what);
    WriteBytes("T.DBF", c.file);
    CBuffer buf({2});
    ClearError();
    USE("T", buf.data(), buf.size());
    ASSERT_EQ(Code(), 0) << Text();
    EXPECT_EQ(RecCount(), c.count);
    // Opening must not correct the count in the file.
    EXPECT_EQ(ReadBytes("T.DBF"), c.file) << "USE writes nothing";
    if (c.count > 0) {
      GoBottom();
      EXPECT_EQ(buf.get(0), "r" + std::to_string(c.count));
    }
    CLOSEALL();
    EXPECT_EQ(ReadBytes("T.DBF"), c.file) << "a look writes nothing, the close included";
    // With no records there is nothing to change, so the rewrite part is skipped.
    if (c.count == 0) continue;
    // The first real change writes the true count, and nothing else but
    // the change and the date.
    USE("T", buf.data(), buf.size());
    // DELETE then RECALL leaves the record's bytes as they were, yet counts as a change, so the
    // commit writes the header.
    DELETE();
    RECALL();
    CommitDbf();
    CLOSEALL();
    const Bytes after = ReadBytes("T.DBF");
    const bool dbase2 = c.file[0] == 2;
    // dBASE II keeps a 16-bit count at byte 1; the dBASE III layout keeps a 32-bit one at byte 4.
    const uint32_t stored = dbase2 ? GetU16(&after[1]) : GetU32(&after[4]);
    EXPECT_EQ(stored, static_cast<uint32_t>(c.count));
    // From byte 8 on the file is unchanged. Trailing bytes after the end byte and torn records are
    // neither cut nor overwritten.
    EXPECT_EQ(Bytes(after.begin() + 8, after.end()), Bytes(c.file.begin() + 8, c.file.end()));
  }
}

TEST_F(FormatTest, NothingIsWrittenOverOrCutFromRecordsTheFileHolds) {
  const std::vector<FieldSpec> f = {{"A", 'C', 2}};
  CBuffer buf({2});
  // Claimed 9, three present: an append goes right after them.
  WriteBytes("T.DBF", Dbase3(f, {" r1", " r2", " r3"}, 9));
  USE("T", buf.data(), buf.size());
  buf.set(0, "ap");
  APPEND();
  EXPECT_EQ(RecNo(), 4);
  CommitDbf();
  Bytes after = ReadBytes("T.DBF");
  // The header is 65 bytes, four 3-byte records follow, then the end byte: 78 bytes.
  EXPECT_EQ(after.size(), 65u + 4 * 3 + 1) << "nothing past the records";
  EXPECT_EQ(GetU32(&after[4]), 4u);
  // The appended record starts at 65 + 3*3.
  EXPECT_EQ(Str(after, 65 + 9, 3), " ap");
  // Claimed 0 with five present: the append and a pack keep all five.
  WriteBytes("U.DBF", Dbase3(f, {" r1", "*r2", " r3", " r4", " r5"}, 0));
  // The second file is opened in area 2, so T stays open in area 1.
  SELECT(2);
  USE("U", buf.data(), buf.size());
  buf.set(0, "ap");
  APPEND();
  PACK();
  ASSERT_EQ(Code(), 0) << Text();
  after = ReadBytes("U.DBF");
  EXPECT_EQ(GetU32(&after[4]), 5u);
  // PACK drops the deleted r2 and keeps the four others plus the append, which makes the count 5.
  EXPECT_EQ(Str(after, 65, 15), " r1 r3 r4 r5 ap");
  EXPECT_EQ(after.size(), 65u + 15 + 1);
}

TEST_F(FormatTest, Dbase2RefusesTheAppendThatWouldOverflowItsCount) {
  Bytes file = Dbase2({{"A", 'C', 1}}, {});
  file.pop_back();
  // Each record is 2 bytes, the flag plus one character, so 32767 records fill 65534 bytes after
  // the header. No end byte is added.
  file.resize(521 + 32767 * 2, ' ');
  // 32767 is the largest count a signed 16-bit value holds, so one more append would overflow it.
  PutU16(&file[1], 32767);
  WriteBytes("OLD.DBF", file);
  CBuffer buf({1});
  USE("OLD", buf.data(), buf.size());
  ASSERT_EQ(RecCount(), 32767);
  APPEND();
  EXPECT_EQ(Code(), 212);
  EXPECT_EQ(Text(), "Invalid record number = 32768 (OLD.DBF)");
  // The refused append changes neither the count in memory nor, after the close, the count in the
  // file.
  EXPECT_EQ(RecCount(), 32767);
  CLOSEALL();
  EXPECT_EQ(GetU16(&ReadBytes("OLD.DBF")[1]), 32767);
}

}  // namespace
}  // namespace korvelt::db::testing
