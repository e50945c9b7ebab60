// The index engine against floors measured in the same run. A database of
// 32,767 records with one 25-character field of random text, in a directory
// of its own under $TMPDIR (default /tmp).
//
//   engine                                  floor
//   Index_On (sort, tree, file, fsync,      std::sort of the same keys;
//             rename)                       GNU sort of them, file to file,
//                                           and the same with fsync of its output
//
// GNU sort is started directly (no shell) and its output forced to disk by
// this process, so the floors carry no process start the engine does not
// need; its CPU time (the child's) is the child_cpu_ms counter.
//   FIND of a random key, cached order      -
//   FIND of a random key, uncached order    -
//   GoTop, SKIP(1) to the end in key order  the same walk in record order
//   - its index steps alone                   (same floor)
//   - its data reads alone (GO in key order)  (same floor)
//   APPEND with the index open, each record   the same without an index
//     committed, and many before one commit
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/base.h"
#include "db/db.h"
#include "db/dbf_format.h"
#include "index/index.h"
#include "platform/exit.h"
#include "platform/headless.h"

using namespace korvelt;

namespace {

constexpr int32_t kRecords = 32767;
constexpr int kKeyLen = 25;

std::string Dir() {
  static std::string dir = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string d = std::string(tmp ? tmp : "/tmp") + "/korvelt-index-bench";
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

std::vector<std::string>& Keys() {
  static std::vector<std::string> keys = [] {
    std::mt19937 rng(42);
    std::vector<std::string> k(kRecords, std::string(kKeyLen, ' '));
    for (std::string& s : k)
      for (char& c : s) c = static_cast<char>('A' + rng() % 26);
    return k;
  }();
  return keys;
}

uint8_t buffer[1 + 1 + kKeyLen];
std::string Key() { return std::string(reinterpret_cast<const char*>(buffer + 2), buffer[1]); }

// KEYS.DBF (the records) and KEYS.TXT (the keys, one a line), made once.
void MakeFiles() {
  static bool made = false;
  if (made) return;
  made = true;
  std::vector<uint8_t> header(65, 0);
  header[0] = 0x03;
  header[1] = 124;
  header[2] = 3;
  header[3] = 15;
  platform::PutU32(&header[4], kRecords);
  platform::PutU16(&header[8], 65);
  platform::PutU16(&header[10], 1 + kKeyLen);
  header[32] = 'K';
  header[43] = 'C';
  header[48] = kKeyLen;
  header[64] = 0x0D;
  FILE* f = std::fopen((Dir() + "/KEYS.DBF").c_str(), "wb");
  FILE* t = std::fopen((Dir() + "/KEYS.TXT").c_str(), "wb");
  std::fwrite(header.data(), 1, header.size(), f);
  for (const std::string& k : Keys()) {
    std::fputc(' ', f);
    std::fwrite(k.data(), 1, k.size(), f);
    std::fwrite(k.data(), 1, k.size(), t);
    std::fputc('\n', t);
  }
  std::fputc(0x1A, f);
  std::fclose(f);
  std::fclose(t);
}

// The machine and units started, KEYS.DBF open in workarea 1 (the index
// closed), in the bench directory.
void Open() {
  static bool machine = false;
  if (!machine) {
    MakeFiles();
    if (chdir(Dir().c_str()) != 0) std::abort();
    platform::StartHeadless();
    machine = true;
  }
  platform::ClearExitProcs();
  base::StartBase();
  db::StartDb();
  index::StartIndex();
  db::USE("KEYS", buffer, sizeof buffer);
  if (base::Shared().ErrorCode != 0) std::abort();
}

void BM_IndexOn(benchmark::State& state) {
  Open();
  for (auto _ : state) {
    index::Index_On(Key, "KEYS");
    if (base::Shared().ErrorCode != 0) state.SkipWithError("Index_On failed");
  }
  const index::SortReport& sort = index::IndexUnit().LastSort;
  state.counters["spilled"] = sort.TempFile;
  state.counters["pages_written"] = sort.PagesWritten;
  state.counters["pages_read"] = sort.PagesRead;
  db::CLOSEALL();
}
BENCHMARK(BM_IndexOn)->Unit(benchmark::kMillisecond);

// The sort alone: the unsorted copy is made outside the timing.
void BM_IndexOnFloorStdSort(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::string> k = Keys();
    state.ResumeTiming();
    std::sort(k.begin(), k.end());
    benchmark::DoNotOptimize(k.data());
  }
}
BENCHMARK(BM_IndexOnFloorStdSort)->Unit(benchmark::kMillisecond);

double ChildCpuMs() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// LC_ALL=C sort -o out in, started without a shell; true when it exited 0.
bool GnuSort(const std::string& in, const std::string& out) {
  static std::vector<std::string> env_strings = [] {
    std::vector<std::string> e;
    for (char** v = environ; *v; ++v)
      if (std::string(*v).rfind("LC_ALL=", 0) != 0) e.push_back(*v);
    e.push_back("LC_ALL=C");
    return e;
  }();
  std::vector<char*> env;
  for (std::string& e : env_strings) env.push_back(e.data());
  env.push_back(nullptr);
  std::string a0 = "sort", a1 = "-o", a2 = out, a3 = in;
  char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), nullptr};
  pid_t pid;
  if (posix_spawnp(&pid, "sort", nullptr, nullptr, argv, env.data()) != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void GnuSortFloor(benchmark::State& state, bool synced) {
  MakeFiles();
  const std::string in = Dir() + "/KEYS.TXT";
  const std::string out = Dir() + "/KEYS.SRT";
  const double cpu0 = ChildCpuMs();
  for (auto _ : state) {
    if (!GnuSort(in, out)) state.SkipWithError("sort failed");
    if (synced) {
      const int fd = open(out.c_str(), O_RDONLY);
      if (fd < 0 || fsync(fd) != 0) state.SkipWithError("fsync failed");
      if (fd >= 0) close(fd);
    }
  }
  state.counters["child_cpu_ms"] = benchmark::Counter(ChildCpuMs() - cpu0, benchmark::Counter::kAvgIterations);
}

void BM_IndexOnFloorGnuSort(benchmark::State& state) { GnuSortFloor(state, false); }
BENCHMARK(BM_IndexOnFloorGnuSort)->Unit(benchmark::kMillisecond);

// The same with its output forced to disk, as Index_On forces the index
// before renaming it into place.
void BM_IndexOnFloorGnuSortSynced(benchmark::State& state) { GnuSortFloor(state, true); }
BENCHMARK(BM_IndexOnFloorGnuSortSynced)->Unit(benchmark::kMillisecond);

void FindRandom(benchmark::State& state, bool cached) {
  Open();
  index::IndexUnit().CacheNodes = true;
  index::Index_On(Key, "KEYS");
  index::IndexUnit().CacheNodes = cached;
  index::SetIndex(Key, "KEYS", 1);  // reopened with or without the cache
  std::mt19937 rng(7);
  int64_t found = 0;
  for (auto _ : state) {
    index::FIND(Keys()[rng() % kRecords]);
    found += index::Found();
  }
  if (found != state.iterations()) state.SkipWithError("a key was not found");
  index::IndexUnit().CacheNodes = true;
  db::CLOSEALL();
}
void BM_FindCached(benchmark::State& state) { FindRandom(state, true); }
void BM_FindUncached(benchmark::State& state) { FindRandom(state, false); }
BENCHMARK(BM_FindCached);
BENCHMARK(BM_FindUncached);

// APPEND with the index open, as the table view does it (each record
// committed: header, end byte and fsync) and as a caller adding many
// records before one commit does it; the same without an index beside
// them. A fresh copy of KEYS.DBF each run.
void AppendRecords(benchmark::State& state, bool with_index, bool commit_each) {
  Open();
  db::CLOSEALL();
  std::filesystem::copy_file("KEYS.DBF", "GROW.DBF", std::filesystem::copy_options::overwrite_existing);
  db::USE("GROW", buffer, sizeof buffer);
  if (with_index) index::Index_On(Key, "GROW");
  std::mt19937 rng(3);
  for (auto _ : state) {
    buffer[0] = 0;
    buffer[1] = kKeyLen;
    for (int i = 0; i < kKeyLen; ++i) buffer[2 + i] = static_cast<uint8_t>('A' + rng() % 26);
    db::APPEND();
    if (commit_each) db::CommitDbf();
  }
  db::CommitDbf();
  if (base::Shared().ErrorCode != 0) state.SkipWithError("APPEND failed");
  db::CLOSEALL();
}
void BM_AppendCommittedWithIndex(benchmark::State& state) { AppendRecords(state, true, true); }
void BM_AppendCommittedFloorNoIndex(benchmark::State& state) { AppendRecords(state, false, true); }
void BM_AppendWithIndex(benchmark::State& state) { AppendRecords(state, true, false); }
void BM_AppendFloorNoIndex(benchmark::State& state) { AppendRecords(state, false, false); }
BENCHMARK(BM_AppendCommittedWithIndex)->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(BM_AppendCommittedFloorNoIndex)->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(BM_AppendWithIndex)->Unit(benchmark::kMicrosecond)->Iterations(20000);
BENCHMARK(BM_AppendFloorNoIndex)->Unit(benchmark::kMicrosecond)->Iterations(20000);

int32_t WalkToTheEnd() {
  int32_t n = 0;
  db::GoTop();
  while (!db::Eof()) {
    ++n;
    db::SKIP(1);
  }
  return n;
}

void BM_WalkKeyOrder(benchmark::State& state) {
  Open();
  index::Index_On(Key, "KEYS");
  for (auto _ : state)
    if (WalkToTheEnd() != kRecords) state.SkipWithError("walk short");
  db::CLOSEALL();
}
BENCHMARK(BM_WalkKeyOrder)->Unit(benchmark::kMillisecond);

// The walk's two halves apart: the index's steps alone (FindFirstRec,
// FindNextRec; the database does not move) and the data file's reads alone
// (GO to each record in key order with no index open: the random reads).
void BM_WalkKeyOrderIndexSteps(benchmark::State& state) {
  Open();
  index::Index_On(Key, "KEYS");
  for (auto _ : state) {
    int32_t n = 0;
    index::FindFirstRec();
    for (; !index::IndexEOF(); ++n) index::FindNextRec();
    if (n != kRecords) state.SkipWithError("walk short");
  }
  db::CLOSEALL();
}
BENCHMARK(BM_WalkKeyOrderIndexSteps)->Unit(benchmark::kMillisecond);

void BM_WalkKeyOrderDataReads(benchmark::State& state) {
  Open();
  index::Index_On(Key, "KEYS");
  std::vector<int32_t> order;
  db::GoTop();
  while (!db::Eof()) {
    order.push_back(db::RecNo());
    db::SKIP(1);
  }
  index::CloseIndexes();
  for (auto _ : state)
    for (const int32_t r : order) db::GO(r);
  if (order.size() != kRecords) state.SkipWithError("walk short");
  db::CLOSEALL();
}
BENCHMARK(BM_WalkKeyOrderDataReads)->Unit(benchmark::kMillisecond);

void BM_WalkKeyOrderFloorRecordOrder(benchmark::State& state) {
  Open();
  for (auto _ : state)
    if (WalkToTheEnd() != kRecords) state.SkipWithError("walk short");
  db::CLOSEALL();
}
BENCHMARK(BM_WalkKeyOrderFloorRecordOrder)->Unit(benchmark::kMillisecond);

}  // namespace
