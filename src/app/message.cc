/*
 * Compiles only while MessageRecord's members match kMessageFields row by row, and while the file
 * record the table describes is 481 bytes. It then reads and writes field values by number, using
 * slot offsets worked out at compile time, and creates the message database from the same table.
 * FieldValue and SetFieldValue rest on the layout that these static_asserts prove. A change to the
 * table, the FieldNo enum or the struct must therefore be made in all three, or the build stops.
 */
#include "app/message.h"

#include <array>
#include <cstddef>
#include <cstring>

#include "db/db.h"
#include "platform/console.h"

namespace korvelt::app {

namespace {

// The record buffer against the table, row by row: field `no` is the row
// of the member's name, and the member lies at the row's slot with room for
// its width.
constexpr bool SlotFits(int no, std::string_view member, size_t offset, size_t size) {
  // `no` is 1-based and is only given FieldNo values, so row no - 1 is always inside the table.
  const MessageField& f = kMessageFields[no - 1];
  // The size is width + 1 because each PString puts a length byte before its characters. For
  // example, MSG_NBR must have width 4 at SlotOffset(1) = 1 with sizeof 5.
  return f.name == member && offset == static_cast<size_t>(SlotOffset(no)) && size == static_cast<size_t>(f.width) + 1;
}
// The member name is stringized and compared with the row's name, so a member that is renamed or
// moved to another row fails to compile.
#define KORVELT_CHECK_SLOT(no, member)                                                                 \
  static_assert(SlotFits(no, #member, offsetof(MessageRecord, member), sizeof(MessageRecord::member)), \
                #member " is not the member of its row of kMessageFields")
KORVELT_CHECK_SLOT(kMsgNbr, MSG_NBR);
KORVELT_CHECK_SLOT(kPrecedence, PRECEDENCE);
KORVELT_CHECK_SLOT(kHandling, HANDLING);
KORVELT_CHECK_SLOT(kHandlExt, HANDL_EXT);
KORVELT_CHECK_SLOT(kStation, STATION);
KORVELT_CHECK_SLOT(kOrigin, ORIGIN);
KORVELT_CHECK_SLOT(kFileTime, FILE_TIME);
KORVELT_CHECK_SLOT(kFileMonth, FILE_MONTH);
KORVELT_CHECK_SLOT(kFileDay, FILE_DAY);
KORVELT_CHECK_SLOT(kAddressee, ADDRESSEE);
KORVELT_CHECK_SLOT(kAddr1, ADDR1);
KORVELT_CHECK_SLOT(kAddr2, ADDR2);
KORVELT_CHECK_SLOT(kCity, CITY);
KORVELT_CHECK_SLOT(kState, STATE);
KORVELT_CHECK_SLOT(kZip, ZIP);
KORVELT_CHECK_SLOT(kPhone, PHONE);
KORVELT_CHECK_SLOT(kText1, TEXT_1);
KORVELT_CHECK_SLOT(kText2, TEXT_2);
KORVELT_CHECK_SLOT(kText3, TEXT_3);
KORVELT_CHECK_SLOT(kSign, SIGN);
KORVELT_CHECK_SLOT(kSignAdr1, SIGN_ADR1);
KORVELT_CHECK_SLOT(kSignAdr2, SIGN_ADR2);
KORVELT_CHECK_SLOT(kSignCity, SIGN_CITY);
KORVELT_CHECK_SLOT(kSignSt, SIGN_ST);
KORVELT_CHECK_SLOT(kSignZip, SIGN_ZIP);
KORVELT_CHECK_SLOT(kSignPhn, SIGN_PHN);
#undef KORVELT_CHECK_SLOT
// kSignPhn is the last enumerator, so this equality means each of the 26 rows was checked above.
static_assert(kSignPhn == kMessageFieldCount, "a row of kMessageFields has no member");

// The file record the table makes: stored files rely on its 481 bytes.
constexpr int RecordLength() {
  int length = 1;  // the deletion mark
  // The widths sum to 480 (4 + 1 + 1 + 5 + ... + 13), giving 481 with the mark.
  for (const MessageField& f : kMessageFields) length += f.width;
  return length;
}
static_assert(RecordLength() == 481);

constexpr std::array<int, kMessageFieldCount> SlotOffsets() {
  std::array<int, kMessageFieldCount> offsets{};
  // Done once at compile time so FieldValue does no loop. For example, n = 2 gives 1 + 4 + 1 = 6.
  for (int n = 1; n <= kMessageFieldCount; ++n) offsets[n - 1] = SlotOffset(n);
  return offsets;
}
constexpr std::array<int, kMessageFieldCount> kSlotOffsets = SlotOffsets();

}  // namespace

std::string FieldValue(const MessageRecord& record, int n) {
  // n must be 1..26, since it indexes both arrays directly.
  const auto* slot = reinterpret_cast<const uint8_t*>(&record) + kSlotOffsets[n - 1];
  const int width = kMessageFields[n - 1].width;
  // A length byte above the width reads the full width. For example, 9 in the MSG_NBR slot yields
  // its 4 characters.
  const int len = slot[0] <= width ? slot[0] : width;
  return std::string(reinterpret_cast<const char*>(slot + 1), static_cast<size_t>(len));
}

void SetFieldValue(MessageRecord& record, int n, std::string_view value) {
  auto* slot = reinterpret_cast<uint8_t*>(&record) + kSlotOffsets[n - 1];
  const size_t width = static_cast<size_t>(kMessageFields[n - 1].width);
  // Longer values are cut. For example, "ABCDEF" into MSG_NBR stores "ABCD" with length 4.
  if (value.size() > width) value = value.substr(0, width);
  slot[0] = static_cast<uint8_t>(value.size());
  // Only value.size() bytes are copied. Characters past the new length keep their old bytes, which
  // reads never reach because they stop at the length byte.
  std::memcpy(slot + 1, value.data(), value.size());
}

void CreateMessageDatabase(const std::string& file_name) {
  platform::WriteLn("Creating " + file_name + "...");
  std::array<db::FieldDef, kMessageFieldCount> fields;
  for (int i = 0; i < kMessageFieldCount; ++i)
    fields[i] = {kMessageFields[i].name, 'C', static_cast<uint8_t>(kMessageFields[i].width), 0};
  db::WorkArea scratch;  // only for this call
  // Never over a file another copy made since it was found missing.
  db::CreateDbfIfMissing(scratch, file_name, kMessageFieldCount, fields.data());
}

}  // namespace korvelt::app
