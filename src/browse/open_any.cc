#include "browse/open_any.h"

#include "db/db.h"

namespace korvelt::browse {

bool UseAnyFile(std::string_view file_name, std::vector<uint8_t>* buffer, db::Access access) {
  const int32_t size = db::FileBufferSize(file_name, access);
  if (size == 0) return false;
  buffer->assign(static_cast<size_t>(size), 0);
  // Past 65,535 bytes no size can be given: USE says 216.
  db::USE(file_name, buffer->data(), static_cast<uint16_t>(size > 0xFFFF ? 0xFFFF : size), access);
  return db::Used();
}

}  // namespace korvelt::browse
