/*
 * Checks the message record in memory and in its DBF file. Field slots follow the field table in
 * order. FieldValue and SetFieldValue address fields by 1-based number and stay within each slot's
 * width. Creating the database writes a header describing all 26 fields, and a short value is
 * stored padded with blanks.
 */
#include "app/message.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "app_fixture.h"
#include "platform/clock.h"

namespace korvelt::app {
namespace {

TEST(MessageRecord, SlotsLieWhereTheEngineExpectsThem) {
  // Each field's slot starts after the flag and the slots before it.
  size_t offset = 1;
  const size_t offsets[kMessageFieldCount] = {
      offsetof(MessageRecord, MSG_NBR),   offsetof(MessageRecord, PRECEDENCE), offsetof(MessageRecord, HANDLING),
      offsetof(MessageRecord, HANDL_EXT), offsetof(MessageRecord, STATION),    offsetof(MessageRecord, ORIGIN),
      offsetof(MessageRecord, FILE_TIME), offsetof(MessageRecord, FILE_MONTH), offsetof(MessageRecord, FILE_DAY),
      offsetof(MessageRecord, ADDRESSEE), offsetof(MessageRecord, ADDR1),      offsetof(MessageRecord, ADDR2),
      offsetof(MessageRecord, CITY),      offsetof(MessageRecord, STATE),      offsetof(MessageRecord, ZIP),
      offsetof(MessageRecord, PHONE),     offsetof(MessageRecord, TEXT_1),     offsetof(MessageRecord, TEXT_2),
      offsetof(MessageRecord, TEXT_3),    offsetof(MessageRecord, SIGN),       offsetof(MessageRecord, SIGN_ADR1),
      offsetof(MessageRecord, SIGN_ADR2), offsetof(MessageRecord, SIGN_CITY),  offsetof(MessageRecord, SIGN_ST),
      offsetof(MessageRecord, SIGN_ZIP),  offsetof(MessageRecord, SIGN_PHN),
  };
  for (int i = 0; i < kMessageFieldCount; ++i) {
    EXPECT_EQ(offsets[i], offset) << kMessageFields[i].name;
    offset += kMessageFields[i].width + 1u;
  }
  // The widths total 480, so 1 + 480 + 26 = 507.
  EXPECT_EQ(offset, 507u);
}

TEST(MessageFields, ValuesLieInTheSlotsOfTheRecord) {
  MessageRecord r{};
  // Each of the 80-character values is longer than any field, so slot n holds its own width of the
  // n-th letter; for example, field 16, PHONE, holds 13 'P's.
  for (int n = 1; n <= kMessageFieldCount; ++n) SetFieldValue(r, n, std::string(80, static_cast<char>('A' + n - 1)));
  EXPECT_EQ(r.MSG_NBR.str(), "AAAA");
  EXPECT_EQ(r.PRECEDENCE.str(), "B");
  EXPECT_EQ(r.PHONE.str(), std::string(13, 'P'));
  EXPECT_EQ(r.TEXT_2.str(), std::string(65, 'R'));
  EXPECT_EQ(r.SIGN_PHN.str(), std::string(13, 'Z'));
  // Setting fields never touches the deletion flag.
  EXPECT_EQ(r.deleted, 0);
  // Field 14 is STATE; the shorter value sets its length to 1.
  SetFieldValue(r, 14, "N");
  EXPECT_EQ(r.STATE.len, 1);
  EXPECT_EQ(FieldValue(r, 14), "N");
  EXPECT_EQ(FieldValue(r, 13), std::string(25, 'M'));
  r.ZIP.len = 200;  // a length byte from elsewhere never reads past the slot
  EXPECT_EQ(FieldValue(r, 15), std::string(5, 'O'));
}

TEST_F(AppTest, CreationWritesTheHeaderOfTheTwentySixFields) {
  base::StartBase();
  db::StartDb();
  platform::SetFakeClock({2024, 3, 15}, 0);
  CreateMessageDatabase("KORVELT.DBF");
  EXPECT_EQ(platform::ScreenRowText(0), "Creating KORVELT.DBF...");

  // 866 bytes: a 32-byte header, 26 field descriptors of 32 bytes each, a 0x0D terminator and a
  // 0x1A end marker.
  const std::vector<uint8_t> f = FileBytes("KORVELT.DBF");
  ASSERT_EQ(f.size(), 866u);
  std::vector<uint8_t> want(866, 0);
  want[0] = 0x03;
  want[1] = 124;  // 2024 - 1900
  want[2] = 3;
  want[3] = 15;
  // The header length, 865 = 32 + 832 + 1, stored low byte first.
  want[8] = 865 & 0xFF;
  want[9] = 865 >> 8;
  // The record length, 481, is one flag byte plus 480 bytes of field widths.
  want[10] = 481 & 0xFF;
  want[11] = 481 >> 8;
  want[29] = 0x01;  // its text is code page 437
  for (int i = 0; i < kMessageFieldCount; ++i) {
    // Descriptor i starts at 32 * (i + 1) and holds the name, the type 'C' at +11 and the width at
    // +16.
    const size_t d = 32 * (i + 1);
    const std::string name = kMessageFields[i].name;
    std::copy(name.begin(), name.end(), want.begin() + d);
    want[d + 11] = 'C';
    want[d + 16] = static_cast<uint8_t>(kMessageFields[i].width);
  }
  want[864] = 0x0D;
  want[865] = 0x1A;
  EXPECT_EQ(f, want);
}

TEST_F(AppTest, ShortValueIsStoredBlankPaddedAndReadBackFullWidth) {
  MakeDatabase("KORVELT.DBF", {"12"});
  base::StartBase();
  db::StartDb();
  MessageRecord rec{};
  db::USE("KORVELT.DBF", &rec, kMessageBufferSize);
  EXPECT_EQ(rec.MSG_NBR.str(), "12  ");
  EXPECT_EQ(rec.TEXT_1.str(), std::string(65, ' '));
  db::CLOSEALL();
  const std::vector<uint8_t> f = FileBytes("KORVELT.DBF");
  // Record 1's flag is byte 865, the header length, so MSG_NBR occupies bytes 866 to 869.
  EXPECT_EQ(std::string(f.begin() + 866, f.begin() + 870), "12  ");
}

}  // namespace
}  // namespace korvelt::app
