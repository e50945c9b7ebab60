// The data file of the messages: whether it must be created, whether the
// file opened is the message database at all, and making changes durable.
#ifndef KORVELT_APP_MESSAGE_FILE_H_
#define KORVELT_APP_MESSAGE_FILE_H_

#include <string>

namespace korvelt::app {

// True only when no file of that name exists, in any case of its letters. A file that exists but
// cannot be opened (no permission, a transient failure) is not missing:
// USE then reports its error instead of a new file replacing it.
bool DataFileMissing(const std::string& name);

// After USE: the current workarea must hold the 26 message fields, with
// their names (in any case), type C and their widths. Anything else halts
// with 216 "Database record/buffer size mismatch: NAME (USE)" after the
// workarea is closed untouched, so no record is read into the wrong slots.
void RequireMessageFields();

// Every change is on disk, header included, before the next key is read:
// a killed program or a power cut loses nothing the operator saved.
void CommitChanges();

}  // namespace korvelt::app

#endif  // KORVELT_APP_MESSAGE_FILE_H_
