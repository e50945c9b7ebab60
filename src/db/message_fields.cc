/*
 * Turns the message field table into CREATEDBF definitions, and checks at compile time that its
 * widths add up to the stated record length and caller's buffer size.
 */
#include "db/message_fields.h"

namespace korvelt::db {

namespace {

constexpr int TotalWidth() {
  int sum = 0;
  for (const MessageField& f : kMessageFields) sum += f.width;
  return sum;
}
static_assert(1 + TotalWidth() == kMessageRecordLength);
// The caller's buffer gives each C slot a length byte besides the deletion flag, so it is 1 + 480
// + 26 = 507 bytes.
static_assert(1 + TotalWidth() + kMessageFieldCount == kMessageBufferSize);

}  // namespace

std::array<FieldDef, kMessageFieldCount> MessageFieldDefs() {
  std::array<FieldDef, kMessageFieldCount> defs;
  for (int i = 0; i < kMessageFieldCount; ++i) {
    defs[i].Name = kMessageFields[i].name;
    defs[i].Type = 'C';
    defs[i].Len = kMessageFields[i].width;
    defs[i].Dec = 0;
  }
  return defs;
}

}  // namespace korvelt::db
