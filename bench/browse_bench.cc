// One key of BROWSE, at the start and at the end of a 1,000,000-record
// file, against the raw floor of the record reads it needs; the same keys
// in key order through an index over 32,767 records (the most an index
// build takes); and the bytes the terminal gets for one key, on the real
// curses back end.
//
//   key (application's window, page of 9)   floor
//   Down that scrolls the table by a line   pread of the one record shown
//   PgDn                                    pread of the page's 9 records
//
// In key order the floor reads the same records in the index's order (a
// pread each, wherever the record lies).
//
// The two places must cost alike: no key may pass over the file. And the
// viewer's start: the file opened, the first page, End. The files
// (58-byte records: a number and two names, 58 MB and 1.9 MB) are made
// once under $TMPDIR (default /tmp) in korvelt-browse-bench/, the index
// beside the second for each run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/base.h"
#include "pty_drain.h"
#include "browse/browse.h"
#include "browse/open_any.h"
#include "db/db.h"
#include "db/dbf_format.h"
#include "forms/forms.h"
#include "index/index.h"
#include "platform/console.h"
#include "platform/exit.h"
#include "platform/headless.h"
#include "platform/terminal.h"
#include "screen/screen.h"

namespace {

using namespace korvelt;

constexpr int32_t kRecords = 1000000;
constexpr size_t kRecLen = 58;
constexpr int kPage = 9;
constexpr char kCommand[] = R"(FIELDS [NBR "Nbr", ADDRESSEE "To", SIGN "From"] NOMODIFY)";

std::string Dir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string d = std::string(tmp ? tmp : "/tmp") + "/korvelt-browse-bench";
  std::filesystem::create_directories(d);
  return d;
}

// NBR C7, ADDRESSEE C25, SIGN C25. Shuffled: each ADDRESSEE differs, in
// an order of its own (a record's neighbours in name order lie anywhere in
// the file).
std::string MakeFile(const std::string& name, int32_t count, bool shuffled = false) {
  const std::string path = Dir() + "/" + name;
  if (std::filesystem::exists(path) &&
      std::filesystem::file_size(path) == 4 * 32 + 1 + static_cast<size_t>(count) * kRecLen + 1)
    return path;
  std::vector<uint8_t> header(4 * 32 + 1, 0);
  header[0] = 3;
  header[1] = 124;
  header[2] = 3;
  header[3] = 15;
  platform::PutU32(&header[4], static_cast<uint32_t>(count));
  header[8] = static_cast<uint8_t>(header.size());
  header[10] = kRecLen;
  const struct {
    const char* name;
    uint8_t len;
  } fields[] = {{"NBR", 7}, {"ADDRESSEE", 25}, {"SIGN", 25}};
  for (int i = 0; i < 3; ++i) {
    std::memcpy(&header[32 * (i + 1)], fields[i].name, std::strlen(fields[i].name));
    header[32 * (i + 1) + 11] = 'C';
    header[32 * (i + 1) + 16] = fields[i].len;
  }
  header.back() = 0x0D;
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(header.data(), 1, header.size(), f);
  std::vector<char> block;
  block.reserve(kRecLen * 10000);
  char rec[kRecLen + 8];  // kRecLen used; room for a record number wider than 7 digits
  char addressee[26];
  for (int32_t i = 1; i <= count; ++i) {
    if (shuffled) {
      // 2654435761 is odd: i -> i * it is a permutation of 32-bit values.
      std::snprintf(addressee, sizeof addressee, "Addressee %08X", static_cast<uint32_t>(i) * 2654435761u);
    } else {
      std::snprintf(addressee, sizeof addressee, "%s", "Addressee of the message");
    }
    std::snprintf(rec, sizeof rec, " %-7d%-25s%-25s", i, addressee, "W1AW Newington CT");
    block.insert(block.end(), rec, rec + kRecLen);
    if (block.size() >= kRecLen * 10000 || i == count) {
      std::fwrite(block.data(), 1, block.size(), f);
      block.clear();
    }
  }
  std::fputc(0x1A, f);
  std::fclose(f);
  return path;
}

const std::string& BigFile() {
  static const std::string path = MakeFile("BIG.DBF", kRecords);
  return path;
}

std::vector<uint8_t> g_buffer;

// Every unit started over the console already chosen, the browse window
// set and the file at path open in workarea 1.
void StartUnitsOn(const std::string& path) {
  base::StartBase();
  db::StartDb();
  forms::StartForms();
  screen::StartScreen();
  browse::StartBrowse();
  forms::AllowEsc();
  browse::SetBrowseWindow(15, 5, 75, 19, 2, "");
  screen::SetColors(14, 1, 4, 7);
  db::SELECT(1);
  if (!browse::UseAnyFile(path, &g_buffer)) std::abort();
}

void StartOn(const std::string& path) {
  platform::StartHeadless();
  platform::ClearExitProcs();
  StartUnitsOn(path);
}

// The keys of one benchmark: the ones that place the table first, then the
// measured key once per iteration, then Esc.
benchmark::State* g_state = nullptr;
const char* g_key = nullptr;
std::vector<std::string> g_setup;
size_t g_next = 0;

void NextKey() {
  if (g_next < g_setup.size()) {
    platform::PushScript(g_setup[g_next++]);
  } else if (g_state->KeepRunning()) {
    platform::PushScript(g_key);
  } else {
    platform::PushScript("{Esc}");
  }
}

// `key` measured from the current record on, with the cursor first on the
// bottom row of the page (so that each Down scrolls).
void MeasureFromHere(benchmark::State& state, const char* key) {
  g_state = &state;
  g_key = key;
  g_setup.assign(kPage - 1, "{Down}");
  g_next = 0;
  platform::SetScriptExhaustedHandler(NextKey);
  browse::BROWSE(kCommand);
  state.counters["record_at_end"] = db::RecNo();
  db::CLOSEALL();
}

// `key` measured from record `from` on, in record order.
void MeasureKey(benchmark::State& state, const char* key, int32_t from) {
  StartOn(BigFile());
  db::GO(from);
  MeasureFromHere(state, key);
}

constexpr int64_t kDowns = 20000;
constexpr int64_t kPages = 5000;

void BM_DownScrollAtStart(benchmark::State& state) { MeasureKey(state, "{Down}", 1); }
BENCHMARK(BM_DownScrollAtStart)->Iterations(kDowns)->Unit(benchmark::kMicrosecond);

void BM_DownScrollAtEnd(benchmark::State& state) { MeasureKey(state, "{Down}", kRecords - kDowns - kPage); }
BENCHMARK(BM_DownScrollAtEnd)->Iterations(kDowns)->Unit(benchmark::kMicrosecond);

void BM_PgDnAtStart(benchmark::State& state) { MeasureKey(state, "{PgDn}", 1); }
BENCHMARK(BM_PgDnAtStart)->Iterations(kPages)->Unit(benchmark::kMicrosecond);

void BM_PgDnAtEnd(benchmark::State& state) { MeasureKey(state, "{PgDn}", kRecords - kPages * (kPage - 1) - kPage); }
BENCHMARK(BM_PgDnAtEnd)->Iterations(kPages)->Unit(benchmark::kMicrosecond);

// The floors: the bytes those keys show, read with pread, record by record
// as a scroll reads them and a page at a time.
void Floor(benchmark::State& state, int32_t from, int records_per_key) {
  const int fd = open(BigFile().c_str(), O_RDONLY);
  std::vector<char> bytes(kRecLen * static_cast<size_t>(records_per_key));
  int32_t n = from;
  for (auto _ : state) {
    const off_t at = static_cast<off_t>(4 * 32 + 1) + static_cast<off_t>(n - 1) * static_cast<off_t>(kRecLen);
    benchmark::DoNotOptimize(pread(fd, bytes.data(), bytes.size(), at));
    n += records_per_key == 1 ? 1 : records_per_key - 1;
  }
  close(fd);
}
void BM_DownFloorAtEnd(benchmark::State& state) { Floor(state, kRecords - kDowns - kPage, 1); }
BENCHMARK(BM_DownFloorAtEnd)->Iterations(kDowns)->Unit(benchmark::kMicrosecond);
void BM_PgDnFloorAtEnd(benchmark::State& state) { Floor(state, kRecords - kPages * (kPage - 1) - kPage, kPage); }
BENCHMARK(BM_PgDnFloorAtEnd)->Iterations(kPages)->Unit(benchmark::kMicrosecond);

// The table viewer's start on the 1,000,000-record file: the file opened
// (its buffer made to its fields) and the first page drawn, then End, which
// draws the last record; the floor reads the header and the two records.
void BM_ViewerOpenAndEnd(benchmark::State& state) {
  platform::SetScriptExhaustedHandler(nullptr);
  for (auto _ : state) {
    StartOn(BigFile());
    browse::SetBrowseWindow(1, 1, 80, 25, 0, " BIG.DBF (code page 437) ");
    platform::PushScript("{End}{Esc}");
    browse::BROWSE("COMMAND");
    if (db::RecNo() != kRecords) state.SkipWithError("End did not reach the last record");
    db::CLOSEALL();
  }
}
BENCHMARK(BM_ViewerOpenAndEnd)->Unit(benchmark::kMillisecond);

void BM_ViewerOpenAndEndFloor(benchmark::State& state) {
  std::vector<char> bytes(db::kMaxHeaderRead);
  for (auto _ : state) {
    const int fd = open(BigFile().c_str(), O_RDONLY);
    benchmark::DoNotOptimize(pread(fd, bytes.data(), bytes.size(), 0));
    benchmark::DoNotOptimize(pread(fd, bytes.data(), kRecLen, 4 * 32 + 1));
    benchmark::DoNotOptimize(pread(fd, bytes.data(), kRecLen, 4 * 32 + 1 + static_cast<off_t>(kRecords - 1) * kRecLen));
    close(fd);
  }
}
BENCHMARK(BM_ViewerOpenAndEndFloor)->Unit(benchmark::kMillisecond);

// ---- in key order, through an index ----

constexpr int32_t kIndexed = 32767;
constexpr int64_t kIndexedDowns = 10000;
constexpr int64_t kIndexedPages = 1200;

const std::string& KeyedFile() {
  static const std::string path = MakeFile("KEYED.DBF", kIndexed, true);
  return path;
}

// The ADDRESSEE field of the caller's buffer (length byte, then the text).
std::string AddresseeKey() {
  const auto* slot = static_cast<const uint8_t*>(db::FieldAddress(2));
  return std::string(reinterpret_cast<const char*>(slot + 1), slot[0]);
}

// KEYED.DBF open with its index, built anew, as order 1.
void StartKeyed() {
  StartOn(KeyedFile());
  index::StartIndex();
  index::Index_On(AddresseeKey, Dir() + "/KEYED.IND");
  if (base::Shared().ErrorCode != 0) std::abort();
}

// From the first key on, or from far enough before the last key that every
// iteration still moves (the records the keys pass and the page).
void MeasureKeyOrder(benchmark::State& state, const char* key, bool at_end, int64_t records_per_key) {
  StartKeyed();
  if (at_end) {
    db::GoBottom();
    db::SKIP(-static_cast<int32_t>(state.max_iterations * records_per_key + 2 * kPage));
  } else {
    db::GoTop();
  }
  MeasureFromHere(state, key);
}

void BM_KeyOrderDownAtStart(benchmark::State& state) { MeasureKeyOrder(state, "{Down}", false, 1); }
BENCHMARK(BM_KeyOrderDownAtStart)->Iterations(kIndexedDowns)->Unit(benchmark::kMicrosecond);
void BM_KeyOrderDownAtEnd(benchmark::State& state) { MeasureKeyOrder(state, "{Down}", true, 1); }
BENCHMARK(BM_KeyOrderDownAtEnd)->Iterations(kIndexedDowns)->Unit(benchmark::kMicrosecond);
void BM_KeyOrderPgDnAtStart(benchmark::State& state) { MeasureKeyOrder(state, "{PgDn}", false, kPage - 1); }
BENCHMARK(BM_KeyOrderPgDnAtStart)->Iterations(kIndexedPages)->Unit(benchmark::kMicrosecond);
void BM_KeyOrderPgDnAtEnd(benchmark::State& state) { MeasureKeyOrder(state, "{PgDn}", true, kPage - 1); }
BENCHMARK(BM_KeyOrderPgDnAtEnd)->Iterations(kIndexedPages)->Unit(benchmark::kMicrosecond);

// The floor: the records in key order (found by one walk of the index
// before the clock runs), a pread each, one per Down and a page per PgDn.
void KeyOrderFloor(benchmark::State& state, int records_per_key) {
  StartKeyed();
  std::vector<int32_t> order;
  order.reserve(kIndexed);
  for (db::GoTop(); !db::Eof(); db::SKIP(1)) order.push_back(db::RecNo());
  db::CLOSEALL();
  const int fd = open(KeyedFile().c_str(), O_RDONLY);
  std::vector<char> bytes(kRecLen);
  size_t at = order.size() / 2;
  for (auto _ : state) {
    for (int r = 0; r < records_per_key; ++r) {
      const int32_t n = order[(at + static_cast<size_t>(r)) % order.size()];
      const off_t where = static_cast<off_t>(4 * 32 + 1) + static_cast<off_t>(n - 1) * static_cast<off_t>(kRecLen);
      benchmark::DoNotOptimize(pread(fd, bytes.data(), bytes.size(), where));
    }
    at += records_per_key == 1 ? 1 : records_per_key - 1;
  }
  close(fd);
}
void BM_KeyOrderDownFloor(benchmark::State& state) { KeyOrderFloor(state, 1); }
BENCHMARK(BM_KeyOrderDownFloor)->Iterations(kIndexedDowns)->Unit(benchmark::kMicrosecond);
void BM_KeyOrderPgDnFloor(benchmark::State& state) { KeyOrderFloor(state, kPage); }
BENCHMARK(BM_KeyOrderPgDnFloor)->Iterations(kIndexedPages)->Unit(benchmark::kMicrosecond);

// ---- terminal bytes ----

using bench::PtySession;

void BM_TerminalBytesPerKey(benchmark::State& state) {
  const std::string path = MakeFile("SMALL.DBF", 2000);
  PtySession pty;
  std::string error;
  platform::ClearExitProcs();
  if (!pty.ok() || !platform::StartTerminal(pty.Options(), &error)) {
    state.SkipWithError(pty.ok() ? error.c_str() : "no pseudo-terminal");
    return;
  }
  StartUnitsOn(path);

  constexpr int kKeys = 20;
  double down_bytes = 0, pgdn_bytes = 0, paint_bytes = 0;
  for (auto _ : state) {
    screen::SetColors(14, 1, 4, 7);
    platform::ClrScr();
    db::GoTop();
    std::thread typist([&] {
      paint_bytes = static_cast<double>(pty.drain.Settle());  // the first paint
      for (int i = 0; i < kPage - 1; ++i) {                   // to the bottom row
        pty.Type("\x1bOB", 3);
        pty.drain.Settle(40);
      }
      // Down in keypad mode on the bottom row: one line scrolled.
      down_bytes = pty.MeanBytesPerKey(kKeys, [&](int) { pty.Type("\x1bOB", 3); });
      pgdn_bytes = pty.MeanBytesPerKey(kKeys, [&](int) { pty.Type("\x1b[6~", 4); });
      pty.Type("\r", 1);  // Enter ends the browse
    });
    browse::BROWSE(kCommand);
    typist.join();
  }
  db::CLOSEALL();
  platform::EndTerminal();
  state.counters["bytes_per_down_scroll"] = down_bytes;
  state.counters["bytes_per_pgdn"] = pgdn_bytes;
  state.counters["bytes_first_paint"] = paint_bytes;
}
BENCHMARK(BM_TerminalBytesPerKey)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
