#include "app/message.h"

#include <array>

#include "db/db.h"
#include "platform/console.h"

namespace korvelt::app {

void CreateMessageDatabase(const std::string& file_name) {
  platform::WriteLn("Creating " + file_name + "...");
  std::array<db::FieldDef, kMessageFieldCount> fields = db::MessageFieldDefs();
  db::WorkArea scratch;  // only for this call
  // Never over a file another copy made since it was found missing.
  db::CreateDbfIfMissing(scratch, file_name, kMessageFieldCount, fields.data());
}

}  // namespace korvelt::app
