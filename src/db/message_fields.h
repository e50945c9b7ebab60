// The fields of the message database: 26 character fields, a 481-byte file
// record (deletion mark + 480) and a 507-byte caller's buffer. Defined here
// once, below the application, for it, the engine's tests and benchmarks.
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
#ifndef KORVELT_DB_MESSAGE_FIELDS_H_
#define KORVELT_DB_MESSAGE_FIELDS_H_

#include <array>
#include <cstdint>

#include "db/workarea.h"

namespace korvelt::db {

struct MessageField {
  const char* name;
  uint8_t width;
};

inline constexpr int kMessageFieldCount = 26;
inline constexpr MessageField kMessageFields[kMessageFieldCount] = {
    {"MSG_NBR", 4},    {"PRECEDENCE", 1}, {"HANDLING", 1},   {"HANDL_EXT", 5},
    {"STATION", 10},   {"ORIGIN", 15},    {"FILE_TIME", 4},  {"FILE_MONTH", 3},
    {"FILE_DAY", 2},   {"ADDRESSEE", 25}, {"ADDR1", 25},     {"ADDR2", 25},
    {"CITY", 25},      {"STATE", 2},      {"ZIP", 5},        {"PHONE", 13},
    {"TEXT_1", 65},    {"TEXT_2", 65},    {"TEXT_3", 65},    {"SIGN", 25},
    {"SIGN_ADR1", 25}, {"SIGN_ADR2", 25}, {"SIGN_CITY", 25}, {"SIGN_ST", 2},
    {"SIGN_ZIP", 5},   {"SIGN_PHN", 13},
};

inline constexpr uint16_t kMessageRecordLength = 481;
inline constexpr uint16_t kMessageBufferSize = 507;

// The 26 definitions as CREATEDBF takes them (type C, no decimals).
std::array<FieldDef, kMessageFieldCount> MessageFieldDefs();

}  // namespace korvelt::db

#endif  // KORVELT_DB_MESSAGE_FIELDS_H_
