// libFuzzer target: arbitrary bytes as a data file, through korvelt_table's
// --csv and --info: opened read-only, its records written as CSV in one of
// the code pages (chosen by the input's length) and its header described.
// The CSV must be UTF-8 throughout, whatever the bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/base.h"
#include "db/db.h"
#include "platform/code_page.h"
#include "platform/headless.h"
#include "fuzz_dir.h"
#include "table_export.h"

using namespace korvelt;

namespace {

void StartOnce() {
  fuzz::EnterScratchDirectoryOnce("table");
  platform::StartHeadless();
}

bool IsUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const platform::Utf8Char c = platform::Utf8CharAt(text.substr(i));
    if (c.length == 0) return false;
    i += c.length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartOnce();
  base::StartBase();
  db::StartDb();
  base::Shared().HaltOnError = false;
  FILE* f = std::fopen("FUZZ.DBF", "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);

  const int32_t buffer_size = db::FileBufferSize("FUZZ.DBF", db::Access::kReadOnly);
  if (buffer_size > 0 && buffer_size <= 0xFFFF) {
    std::vector<uint8_t> buffer(static_cast<size_t>(buffer_size));
    db::USE("FUZZ.DBF", buffer.data(), static_cast<uint16_t>(buffer_size), db::Access::kReadOnly);
    if (db::Used()) {
      constexpr platform::CodePage kPages[] = {
          platform::CodePage::k437,  platform::CodePage::k850,    platform::CodePage::k852, platform::CodePage::k866,
          platform::CodePage::k1252, platform::CodePage::kLatin1, platform::CodePage::kUtf8};
      const platform::CodePage page = kPages[size % 7];
      char* csv = nullptr;
      size_t csv_size = 0;
      FILE* out = open_memstream(&csv, &csv_size);
      table::WriteCsv(out, page, size % 2 == 0);
      std::fclose(out);
      if (!IsUtf8(std::string_view(csv, csv_size))) std::abort();
      std::free(csv);
      if (!IsUtf8(table::InfoText("FUZZ.DBF", page))) std::abort();
    }
  }
  db::CLOSEALL();
  return 0;
}
