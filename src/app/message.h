// The message record: the one table of its 26 fields (the file's layout,
// where each field stands on the message screen, its picture and its
// prompt), the caller's record buffer through which the application reads
// and writes them, and the creation of the message database.
//
// All character fields: a 481-byte file record (deletion mark + 480) and a
// 507-byte record buffer (deleted flag + a length byte and the characters
// of each field).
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
// (offset: in the file record, whose byte 0 is the deletion mark.)
#ifndef KORVELT_APP_MESSAGE_H_
#define KORVELT_APP_MESSAGE_H_

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

namespace korvelt::app {

// A field of the message record. The column and row are those of the
// field itself on the message screen (its caption is empty).
struct MessageField {
  const char* name;
  int width;
  int column;
  int row;
  const char* picture;  // nullptr: none
  const char* prompt;   // shown on row 24 while the field is edited
};

// The picture of both phone fields: a field passed through empty holds
// its literals, "(   )   -    ".
inline constexpr char kPhonePicture[] = "(999)999-9999";

// The fields in the order of the record (number 1 = MSG_NBR ... 26 =
// SIGN_PHN), which is also the order of the form.
inline constexpr MessageField kMessageFields[] = {
    {"MSG_NBR", 4, 8, 7, nullptr, "Enter message number"},
    {"PRECEDENCE", 1, 14, 7, "!", "Precedence : Routine, Priority, Welfare, Emergency"},
    {"HANDLING", 1, 20, 7, "!", "Handling Instructions: A, B, C, D, E, F, G <F10> for list"},
    {"HANDL_EXT", 5, 23, 7, nullptr, "Extension required for A, B, and F handling instructions"},
    {"STATION", 10, 30, 7, "@!", "Originating station"},
    {"ORIGIN", 15, 42, 7, nullptr, "Place of origin ie: Corvana NJ"},
    {"FILE_TIME", 4, 61, 7, nullptr, "File time ... <F10> for system time"},
    {"FILE_MONTH", 3, 66, 7, "@!", "File month"},
    {"FILE_DAY", 2, 70, 7, nullptr, "File day  1..31"},
    {"ADDRESSEE", 25, 14, 9, nullptr, "Addressee name"},
    {"ADDR1", 25, 14, 10, nullptr, "Addressee address #1"},
    {"ADDR2", 25, 14, 11, nullptr, "Addressee address #2"},
    {"CITY", 25, 14, 12, nullptr, "Addressee city"},
    {"STATE", 2, 41, 12, "AA", "Addressee State  <F10> for list"},
    {"ZIP", 5, 45, 12, "99999", "Addressee Zip Code"},
    {"PHONE", 13, 53, 9, kPhonePicture, "Addressee phone number"},
    {"TEXT_1", 65, 8, 14, nullptr, "Korvelt line #1"},
    {"TEXT_2", 65, 8, 15, nullptr, "Korvelt line #2"},
    {"TEXT_3", 65, 8, 16, nullptr, "Korvelt line #3"},
    {"SIGN", 25, 14, 18, nullptr, "Sendee name"},
    {"SIGN_ADR1", 25, 14, 19, nullptr, "Sendee address #1"},
    {"SIGN_ADR2", 25, 14, 20, nullptr, "Sendee address #2"},
    {"SIGN_CITY", 25, 14, 21, nullptr, "Sendee city"},
    {"SIGN_ST", 2, 41, 21, "AA", "Sendee State <F10> for list"},
    {"SIGN_ZIP", 5, 45, 21, "99999", "Sendee Zip Code"},
    {"SIGN_PHN", 13, 53, 18, kPhonePicture, "Sendee phone number"},
};
inline constexpr int kMessageFieldCount = static_cast<int>(std::size(kMessageFields));

// The number (1..26) of each row of kMessageFields, named after its field;
// message.cc checks every one against its row and the record's member.
enum FieldNo : int {
  kMsgNbr = 1,
  kPrecedence,
  kHandling,
  kHandlExt,
  kStation,
  kOrigin,
  kFileTime,
  kFileMonth,
  kFileDay,
  kAddressee,
  kAddr1,
  kAddr2,
  kCity,
  kState,
  kZip,
  kPhone,
  kText1,
  kText2,
  kText3,
  kSign,
  kSignAdr1,
  kSignAdr2,
  kSignCity,
  kSignSt,
  kSignZip,
  kSignPhn,
};

// Where field n's slot starts in the record buffer: after the deleted flag
// and, for each field before it, a length byte and its characters.
constexpr int SlotOffset(int n) {
  int at = 1;
  for (int i = 0; i < n - 1; ++i) at += kMessageFields[i].width + 1;
  return at;
}
inline constexpr uint16_t kMessageBufferSize = SlotOffset(kMessageFieldCount + 1);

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

// The record buffer: one member for each row of kMessageFields, in its
// order and of its width (checked in message.cc).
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
static_assert(sizeof(MessageRecord) == kMessageBufferSize);

// The value of field n (1..26) of the record as held in its slot (a length
// byte beyond the width reads the width), and the value given to it (cut
// to the field's width).
std::string FieldValue(const MessageRecord& record, int n);
void SetFieldValue(MessageRecord& record, int n, std::string_view value);

// Writes "Creating " + file_name + "..." on the console and creates the
// message database: a dBASE III file of the 26 fields and no records,
// unless a file of that name appeared since it was found missing (then
// that file stays). Failures are the engine's (halt on error).
void CreateMessageDatabase(const std::string& file_name);

}  // namespace korvelt::app

#endif  // KORVELT_APP_MESSAGE_H_
