// The message record: the 26 fields of a radiogram, the caller's record
// buffer through which the application reads and writes them, and the
// creation of the message database.
//
//   #  field       width  offset      #  field       width  offset
//   1  MSG_NBR        4      1       14  STATE          2    146
//   2  PRECEDENCE     1      5       15  ZIP            5    148
//   3  HANDLING       1      6       16  PHONE         13    153
//   4  HANDL_EXT      5      7       17  TEXT_1        65    166
//   5  STATION       10     12       18  TEXT_2        65    231
//   6  ORIGIN        15     22       19  TEXT_3        65    296
//   7  FILE_TIME      4     37       20  SIGN          25    361
//   8  FILE_MONTH     3     41       21  SIGN_ADR1     25    386
//   9  FILE_DAY       2     44       22  SIGN_ADR2     25    411
//  10  ADDRESSEE     25     46       23  SIGN_CITY     25    436
//  11  ADDR1         25     71       24  SIGN_ST        2    461
//  12  ADDR2         25     96       25  SIGN_ZIP       5    463
//  13  CITY          25    121       26  SIGN_PHN      13    468
//
// All character fields; the file record is 481 bytes (deletion mark + 480).
#ifndef KORVELT_APP_MESSAGE_H_
#define KORVELT_APP_MESSAGE_H_

#include <cstdint>
#include <string>
#include <string_view>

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

inline constexpr uint16_t kMessageBufferSize = 507;
static_assert(sizeof(MessageRecord) == kMessageBufferSize);

struct MessageField {
  const char* name;
  uint8_t width;
};
inline constexpr int kMessageFieldCount = 26;
extern const MessageField kMessageFields[kMessageFieldCount];

// Writes "Creating " + file_name + "..." on the console and creates the
// message database: a dBASE III file of the 26 fields and no records.
// Failures are the engine's (halt on error).
void CreateMessageDatabase(const std::string& file_name);

}  // namespace korvelt::app

#endif  // KORVELT_APP_MESSAGE_H_
