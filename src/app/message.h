// The message record: the 26 fields of a radiogram, the caller's record
// buffer through which the application reads and writes them, and the
// creation of the message database.
//
// The fields themselves are db/message_fields.h.
//
// All character fields; the file record is 481 bytes (deletion mark + 480).
#ifndef KORVELT_APP_MESSAGE_H_
#define KORVELT_APP_MESSAGE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "db/message_fields.h"

namespace korvelt::app {

// A length-prefixed string with room for N characters, laid out as the
// engine's buffer slot for a character field of width N.
template <int N>
struct PString {
  uint8_t len;
  char text[N];

  std::string str() const { return std::string(text, len <= N ? len : N); }
  void assign(std::string_view s) {
    len = static_cast<uint8_t>(s.size() < N ? s.size() : N);
    for (int i = 0; i < len; ++i) text[i] = s[static_cast<size_t>(i)];
  }
};

#pragma pack(push, 1)
struct MessageRecord {
  uint8_t deleted;  // 1 when the current record carries the deletion mark
  PString<4> MSG_NBR;
  PString<1> PRECEDENCE;
  PString<1> HANDLING;
  PString<5> HANDL_EXT;
  PString<10> STATION;
  PString<15> ORIGIN;
  PString<4> FILE_TIME;
  PString<3> FILE_MONTH;
  PString<2> FILE_DAY;
  PString<25> ADDRESSEE;
  PString<25> ADDR1;
  PString<25> ADDR2;
  PString<25> CITY;
  PString<2> STATE;
  PString<5> ZIP;
  PString<13> PHONE;
  PString<65> TEXT_1;
  PString<65> TEXT_2;
  PString<65> TEXT_3;
  PString<25> SIGN;
  PString<25> SIGN_ADR1;
  PString<25> SIGN_ADR2;
  PString<25> SIGN_CITY;
  PString<2> SIGN_ST;
  PString<5> SIGN_ZIP;
  PString<13> SIGN_PHN;
};
#pragma pack(pop)

using db::kMessageBufferSize;
using db::kMessageFieldCount;
using db::kMessageFields;
using db::MessageField;
static_assert(sizeof(MessageRecord) == kMessageBufferSize);

// Writes "Creating " + file_name + "..." on the console and creates the
// message database: a dBASE III file of the 26 fields and no records,
// unless a file of that name appeared since it was found missing (then
// that file stays). Failures are the engine's (halt on error).
void CreateMessageDatabase(const std::string& file_name);

}  // namespace korvelt::app

#endif  // KORVELT_APP_MESSAGE_H_
