#include "browse/open_any.h"

#include <string>

#include "base/base.h"
#include "db/db.h"

namespace korvelt::browse {

bool UseAnyFile(std::string_view file_name, std::vector<uint8_t>* buffer) {
  // A look at the field list through a workarea of its own, closed again
  // without writing; USE then opens the file for good and checks again.
  int size = 1;
  {
    // The file USE opens: ".DBF" added to a name without one, the name
    // (not the directories) in upper case.
    db::WorkArea probe;
    const size_t slash = file_name.rfind('/');
    const size_t base_at = slash == std::string_view::npos ? 0 : slash + 1;
    probe.Path = std::string(file_name);
    if (file_name.substr(base_at).find('.') == std::string_view::npos)
      probe.Path = base::TrimRight(probe.Path) + ".DBF";
    for (size_t i = base_at; i < probe.Path.size(); ++i)
      if (probe.Path[i] >= 'a' && probe.Path[i] <= 'z') probe.Path[i] = static_cast<char>(probe.Path[i] - 'a' + 'A');
    probe.Name = probe.Path;
    const bool halt = base::Shared().HaltOnError;
    base::Shared().HaltOnError = false;  // USE reports whatever is wrong
    if (db::OpenDbf(probe))
      for (int f = 0; f < probe.FieldCount; ++f) size += db::SlotSize(probe.Fields[f]);
    db::ReleaseWorkArea(probe);
    base::Shared().HaltOnError = halt;
    base::Shared().ErrorCode = 0;
    base::Shared().ErrorText.clear();
  }
  buffer->assign(static_cast<size_t>(size), 0);
  // Past 32,767 bytes no size matches the engine's 16-bit sum: USE says 216.
  db::USE(file_name, buffer->data(), static_cast<uint16_t>(size > 0xFFFF ? 0xFFFF : size));
  return db::CurrentWorkArea().InUse;
}

}  // namespace korvelt::browse
