// libFuzzer target: arbitrary bytes as an index file over a small database.
// Opens it as order 1 (and, as order 2, the same bytes), then walks it both
// ways, searches, moves the database through it with records hidden, and
// appends and replaces through it. A damaged file must end in an error,
// never in a crash, a hang or a read past a buffer.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/base.h"
#include "base/error.h"
#include "db/db.h"
#include "index/index.h"
#include "platform/exit.h"
#include "platform/headless.h"
#include "fuzz_dir.h"

using namespace korvelt;

namespace {

// The database: one C field of 3 characters, six records, two deleted.
std::string Dbf() {
  const char records[] = " CAB*AAA BB  AB *ZZZ B  ";
  std::string b(65, '\0');
  b[0] = 0x03;
  b[1] = 124;  // 2024-03-15
  b[2] = 3;
  b[3] = 15;
  b[4] = 6;     // records
  b[8] = 65;    // header length
  b[10] = 4;    // record length
  b[32] = 'A';  // the field
  b[43] = 'C';
  b[48] = 3;
  b[64] = 0x0D;
  b += records;
  b += '\x1a';
  return b;
}

uint8_t buffer[5];  // flag, length byte, 3 characters
size_t key_len = 3;

std::string Key() {
  std::string k(reinterpret_cast<const char*>(buffer + 2), buffer[1] < 3 ? buffer[1] : 3);
  k.resize(key_len, ' ');
  return k;
}

void StartOnce() {
  fuzz::EnterScratchDirectoryOnce("index");
  platform::StartHeadless();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartOnce();
  platform::ClearExitProcs();
  base::StartBase();
  db::StartDb();
  index::StartIndex();
  base::SharedState& s = base::Shared();
  s.HaltOnError = false;
  index::IndexState& ix = index::IndexUnit();
  ix.CacheNodes = size % 2 == 0;
  key_len = size > 10 && data[10] <= 100 ? data[10] : 3;

  static const std::string dbf = Dbf();
  fuzz::WriteWholeFile("FUZZ.DBF", dbf.data(), dbf.size());
  fuzz::WriteWholeFile("FUZZ.IND", data, size);
  db::USE("FUZZ", buffer, sizeof buffer);
  if (s.ErrorCode != 0) std::abort();  // the database itself is fine
  index::SetIndex(Key, "FUZZ.IND", 1);
  index::SetIndex(Key, "FUZZ.IND", 2);
  if (!index::IndexActive()) {
    db::CLOSEALL();
    return 0;
  }
  auto clear = [&] {
    s.ErrorCode = 0;
    s.ErrorText.clear();
  };
  clear();
  for (const uint8_t order : std::initializer_list<uint8_t>{1, 2}) {
    ix.CurrentOrder = order;
    for (int i = 0; i < 3 && !index::IndexEOF(); ++i) index::FindNextRec();
    // Long enough for a walk to make the key-order sequence and then use it.
    for (int pass = 0; pass < 2; ++pass) {
      index::FindFirstRec();
      for (int guard = 0; guard < 100; ++guard) {
        index::FindNextRec();
        if (s.ErrorCode != 0) break;
      }
      clear();
      index::FindLastRec();
      for (int guard = 0; guard < 100; ++guard) {
        index::FindPriorRec();
        if (s.ErrorCode != 0) break;
      }
      clear();
    }
  }
  ix.CurrentOrder = 1;
  const std::string probe(reinterpret_cast<const char*>(data), size < 4 ? size : 4);
  for (bool exact : {false, true}) {
    ix.ExactKeys = exact;
    for (const std::string& k : {probe, std::string("B"), std::string("AAA"), std::string()}) {
      index::FIND(k);
      clear();
    }
  }
  ix.ExactKeys = false;
  for (bool hide : {false, true}) {
    s.HideDeleted = hide;
    db::GoTop();
    clear();
    for (int i = 0; i < 10; ++i) db::SKIP(1), clear();
    db::GoBottom();
    clear();
    for (int i = 0; i < 10; ++i) db::SKIP(-1), clear();
    db::GO(3);
    clear();
  }
  s.HideDeleted = false;
  db::GO(2);
  clear();
  if (index::IndexActive()) {
    buffer[2] = 'Q';
    db::REPLACE();
    clear();
    db::APPEND();
    clear();
    db::CommitDbf();
    clear();
    // Opened again from what the changes left.
    index::SetIndex(Key, "FUZZ.IND", 1);
    clear();
    index::ChangeInterrupted("FUZZ.IND");
  }
  db::CLOSEALL();
  return 0;
}
