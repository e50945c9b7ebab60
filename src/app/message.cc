#include "app/message.h"

#include "db/db.h"
#include "platform/console.h"

namespace korvelt::app {

const MessageField kMessageFields[kMessageFieldCount] = {
    {"MSG_NBR", 4},    {"PRECEDENCE", 1}, {"HANDLING", 1},   {"HANDL_EXT", 5},
    {"STATION", 10},   {"ORIGIN", 15},    {"FILE_TIME", 4},  {"FILE_MONTH", 3},
    {"FILE_DAY", 2},   {"ADDRESSEE", 25}, {"ADDR1", 25},     {"ADDR2", 25},
    {"CITY", 25},      {"STATE", 2},      {"ZIP", 5},        {"PHONE", 13},
    {"TEXT_1", 65},    {"TEXT_2", 65},    {"TEXT_3", 65},    {"SIGN", 25},
    {"SIGN_ADR1", 25}, {"SIGN_ADR2", 25}, {"SIGN_CITY", 25}, {"SIGN_ST", 2},
    {"SIGN_ZIP", 5},   {"SIGN_PHN", 13},
};

void CreateMessageDatabase(const std::string& file_name) {
  platform::WriteLn("Creating " + file_name + "...");
  db::FieldDef fields[128];  // the engine's limit; unused entries stay empty
  for (int i = 0; i < kMessageFieldCount; ++i) {
    fields[i].Name = kMessageFields[i].name;
    fields[i].Type = 'C';
    fields[i].Len = kMessageFields[i].width;
    fields[i].Dec = 0;
  }
  db::WorkArea scratch;  // only for this call
  db::CREATEDBF(scratch, file_name, kMessageFieldCount, fields);
}

}  // namespace korvelt::app
