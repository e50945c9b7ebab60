// libFuzzer target: arbitrary bytes as a data file. Opens it read-only and
// tries every write (each refused, the file left as it was); then opens it
// (header and field list), and when it opens, moves through it, converts
// every record into a caller's buffer of exactly the size its fields call
// for (ASan sees any write past it), writes records back, and packs it.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/base.h"
#include "base/error.h"
#include "db/db.h"
#include "platform/file.h"
#include "platform/headless.h"
#include "fuzz_dir.h"

using namespace korvelt;

namespace {

void StartOnce() {
  fuzz::EnterScratchDirectoryOnce("dbf");
  platform::StartHeadless();
}

// The caller's buffer size the file asks for, or 0 when it does not open.
uint16_t BufferSizeOf(const char* name) {
  const int32_t size = db::FileBufferSize(name);
  return size > 0 && size <= 0xFFFF ? static_cast<uint16_t>(size) : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartOnce();
  base::StartBase();
  db::StartDb();
  base::SharedState& s = base::Shared();
  s.HaltOnError = false;
  s.DateLayout = static_cast<uint8_t>(size % 7);
  s.Century = (size / 7) % 2 == 1;

  // Written in lower case, opened by its upper-case name, as files of other
  // programs are.
  fuzz::WriteWholeFile("fuzz.dbf", data, size);
  const uint16_t buffer_size = BufferSizeOf("fuzz.dbf");
  std::vector<uint8_t> buffer(buffer_size ? buffer_size : 1);

  // Read-only: every write is refused, and the file stays as it was.
  db::USE("FUZZ", buffer.data(), buffer_size ? buffer_size : 7, db::Access::kReadOnly);
  if (db::Used()) {
    db::GoBottom();
    db::REPLACE();
    db::DELETE();
    db::APPEND();
    db::PACK();
    if (db::ReplaceField(1, "x") != db::FieldFit::kFailed) std::abort();
    db::CLOSEALL();
    FILE* f = std::fopen("fuzz.dbf", "rb");
    std::vector<uint8_t> after(size + 1);
    const size_t got = f ? std::fread(after.data(), 1, after.size(), f) : 0;
    if (f) std::fclose(f);
    if (got != size || (size && std::memcmp(after.data(), data, size) != 0)) std::abort();
  }

  db::USE("FUZZ", buffer.data(), buffer_size ? buffer_size : 7);
  if (!db::Used()) {
    db::CLOSEALL();
    return 0;
  }
  // The count is what the file holds, whatever the header claims, so
  // writes stay within the file and the one record appended.
  const int32_t records = db::RecCount();
  const bool small = records <= 64;

  s.HideDeleted = small;
  db::GoTop();
  for (int i = 0; i < 70 && !db::Eof(); ++i) db::SKIP(1);
  db::GoBottom();
  for (int i = 0; i < 70 && !db::Bof(); ++i) db::SKIP(-1);
  s.HideDeleted = false;
  db::GO(records / 2);
  db::SKIP(-3);
  db::SKIP(5);
  for (int n = 1; n <= db::FieldCount() + 1; ++n) {
    db::FieldType(n);
    db::FieldAddress(n);
  }
  db::FieldNo(db::Field(1));
  {
    db::GO(1);
    db::REPLACE();
    db::DELETE();
    db::APPEND();
    db::RECALL();
    if (small) db::PACK();
    db::CommitDbf();
    db::GoTop();
    db::ClearRecord();
    db::REPLACE();
  }
  db::CLOSEALL();
  return 0;
}
