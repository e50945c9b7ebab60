// Opening a data file whose fields the caller does not know beforehand: the
// caller's record buffer is made to the size the file's fields call for.
// What BROWSE needs to show any file.
#ifndef KORVELT_BROWSE_OPEN_ANY_H_
#define KORVELT_BROWSE_OPEN_ANY_H_

#include <cstdint>
#include <string_view>
#include <vector>

#include "db/workarea.h"

namespace korvelt::browse {

// USE file_name in the current workarea with *buffer, first resized to the
// buffer size of the file's fields, opened as access says. The buffer must
// not be resized or freed while the file is open. Failures are those of
// USE (error state, halt check); a file whose buffer would pass 65,535
// bytes fails with 216. Returns true when the file is open.
bool UseAnyFile(std::string_view file_name, std::vector<uint8_t>* buffer, db::Access access = db::Access::kReadWrite);

}  // namespace korvelt::browse

#endif  // KORVELT_BROWSE_OPEN_ANY_H_
