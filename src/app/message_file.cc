#include "app/message_file.h"

#include "app/message.h"
#include "base/error.h"
#include "db/db.h"
#include "platform/error_numbers.h"
#include "platform/file.h"
#include "platform/owned.h"
#include "screen/text.h"

namespace korvelt::app {

bool DataFileMissing(const std::string& name) {
  int fd = -1;
  // Found as USE finds it: a korvelt.dbf written by another program is the
  // data file, not a reason to create KORVELT.DBF beside it.
  const int err = platform::OpenFile(platform::MatchFileName(name), platform::OpenMode::kRead, &fd);
  const platform::FileHandle looked_at(fd);  // only looked at: closed again
  return err == platform::kErrFileNotFound;
}

void RequireMessageFields() {
  bool fits = db::FieldCount() == kMessageFieldCount;
  for (int i = 0; fits && i < kMessageFieldCount; ++i) {
    const MessageField& f = kMessageFields[i];
    fits =
        screen::UpperCase(db::Field(i + 1)) == f.name && db::FieldType(i + 1) == 'C' && db::FieldLen(i + 1) == f.width;
  }
  if (fits) return;
  const std::string name = db::DBF();
  db::USE("", nullptr, 0);  // nothing was written: closing writes nothing
  base::Fail(base::kErrInvalidSize, "Database record/buffer size mismatch: " + name + " (USE)");
}

void CommitChanges() { db::CommitDbf(); }

}  // namespace korvelt::app
