// The database engine against the raw I/O floor of the same bytes, measured
// in the same run. Files of the 481-byte message layout in a directory of
// their own under $TMPDIR (default /tmp); the 1,000,000-record file is
// 481 MB and is made once per run.
//
//   engine                               floor
//   USE of the large file                open + header pread + close
//   ReadRecord of every record           pread of every record / block read
//   GoTop, SKIP(1) to the end, reading   block read of the whole file, in
//     a field of every record (also       blocks of the engine's read-ahead
//     with the portable copies alone)     size
//   PACK, every other record deleted     copy of the kept records (+ fsync)
//     (200,000 records), and the
//     program's C command around it
//   APPEND of 100,000 records            pwrite of each record / one write
//
// The targets: the full scan within 1.3x of the block read; the C command
// within 1.2x of the engine's PACK.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/base.h"
#include "db/db.h"
#include "db/dbf_format.h"
#include "db/internal/current_area.h"  // ReadEveryRecord measures the steps themselves
#include "db/internal/record_file.h"
#include "db/internal/record_plan.h"
#include "platform/console.h"
#include "platform/headless.h"

using namespace korvelt;

namespace {

constexpr int32_t kRecords = 1000000;
constexpr int32_t kPackRecords = 200000;
constexpr size_t kRecLen = 481;
constexpr size_t kHeaderLen = 865;
constexpr uint16_t kBufferSize = 507;
constexpr size_t kBlock = db::kReadAheadBytes;  // the floor reads in blocks of the engine's size

std::string Dir() {
  static std::string dir = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string d = std::string(tmp ? tmp : "/tmp") + "/korvelt-db-bench";
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

// The files' 26 character fields, of the widths of a radiogram message
// (kRecLen, kBufferSize); named F1 ... F26.
std::vector<db::FieldDef> MessageFields() {
  constexpr uint8_t kWidths[] = {4, 1, 1,  5,  10, 15, 4,  3,  2,  25, 25, 25, 25,
                                 2, 5, 13, 65, 65, 65, 25, 25, 25, 25, 2,  5,  13};
  std::vector<db::FieldDef> fields;
  for (const uint8_t width : kWidths) fields.push_back({"F" + std::to_string(fields.size() + 1), 'C', width, 0});
  return fields;
}

void Start() {
  static bool machine = false;
  if (!machine) {
    platform::StartHeadless();
    machine = true;
  }
  base::StartBase();
  db::StartDb();
}

// An empty message database at path.
void CreateEmpty(const std::string& path) {
  Start();
  std::vector<db::FieldDef> fields = MessageFields();
  db::WorkArea scratch;
  db::CREATEDBF(scratch, path, static_cast<uint8_t>(fields.size()), fields.data());
}

// The message database with `count` records; with every_other_deleted the
// even-numbered records are marked deleted.
void MakeFile(const std::string& path, int32_t count, bool every_other_deleted) {
  CreateEmpty(path);
  FILE* f = std::fopen(path.c_str(), "r+b");
  std::vector<uint8_t> header(kHeaderLen);
  if (std::fread(header.data(), 1, kHeaderLen, f) != kHeaderLen) std::abort();
  platform::PutU32(&header[4], static_cast<uint32_t>(count));
  std::fseek(f, 0, SEEK_SET);
  std::fwrite(header.data(), 1, kHeaderLen, f);
  std::vector<char> rec(kRecLen, ' ');
  for (int32_t i = 1; i <= count; ++i) {
    rec[0] = every_other_deleted && i % 2 == 0 ? '*' : ' ';
    std::snprintf(&rec[1], 5, "%4d", i % 10000);
    std::memcpy(&rec[12], "W1AW      NEWINGTON CT  ", 24);
    std::memcpy(&rec[166], "QST DE W1AW THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG 1234567890", 65);
    rec[5] = ' ';
    std::fwrite(rec.data(), 1, kRecLen, f);
  }
  std::fputc(0x1A, f);
  std::fclose(f);
}

const std::string& BigFile() {
  static std::string path = [] {
    std::string p = Dir() + "/BIG.DBF";
    MakeFile(p, kRecords, false);
    return p;
  }();
  return path;
}

const std::string& HalfDeletedFile() {
  static std::string path = [] {
    std::string p = Dir() + "/HALF.ORIG";
    MakeFile(p, kPackRecords, true);
    return p;
  }();
  return path;
}

void CopyFile(const std::string& from, const std::string& to) {
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

// ---- USE ----

void BM_Use(benchmark::State& state) {
  const std::string& path = BigFile();
  Start();
  std::vector<uint8_t> buf(kBufferSize);
  for (auto _ : state) {
    db::USE(path, buf.data(), kBufferSize);
    db::USE("", nullptr, 0);
  }
}
BENCHMARK(BM_Use)->Unit(benchmark::kMicrosecond);

void BM_UseFloor(benchmark::State& state) {
  const std::string& path = BigFile();
  std::vector<uint8_t> bytes(db::kMaxHeaderRead + kBlock);
  for (auto _ : state) {
    const int fd = open(path.c_str(), O_RDWR);
    benchmark::DoNotOptimize(pread(fd, bytes.data(), db::kMaxHeaderRead, 0));
    benchmark::DoNotOptimize(pread(fd, bytes.data(), kBlock, kHeaderLen));  // USE reads record 1
    close(fd);
  }
}
BENCHMARK(BM_UseFloor)->Unit(benchmark::kMicrosecond);

// ---- reading every record ----

void BM_ReadEveryRecord(benchmark::State& state) {
  const std::string& path = BigFile();
  Start();
  std::vector<uint8_t> buf(kBufferSize);
  db::USE(path, buf.data(), kBufferSize);
  db::WorkArea& a = db::CurrentWorkArea();
  for (auto _ : state) {
    for (int32_t n = 1; n <= kRecords; ++n) {
      if (db::ReadRecord(a, n)) state.SkipWithError("read failed");
      db::RecordToBuffer(a);
    }
    benchmark::DoNotOptimize(buf.data());
  }
  db::CLOSEALL();
  state.SetBytesProcessed(state.iterations() * int64_t{kRecords} * kRecLen);
}
BENCHMARK(BM_ReadEveryRecord)->Unit(benchmark::kMillisecond);

// GoTop, SKIP(1) to the end, reading a field of every record; with the
// byte shuffle where the CPU has it, or with the portable copies alone.
void FullScan(benchmark::State& state, bool shuffle) {
  const std::string& path = BigFile();
  Start();
  db::Db().ShuffleCopies = shuffle;
  std::vector<uint8_t> buf(kBufferSize);
  db::USE(path, buf.data(), kBufferSize);
  int64_t seen = 0;
  unsigned sum = 0;
  for (auto _ : state) {
    db::GoTop();
    while (!db::Eof()) {
      ++seen;
      sum += buf[2];  // MSG_NBR's first character
      db::SKIP(1);
    }
  }
  benchmark::DoNotOptimize(sum);
  if (seen != state.iterations() * int64_t{kRecords}) state.SkipWithError("wrong count");
  db::CLOSEALL();
  state.SetBytesProcessed(state.iterations() * int64_t{kRecords} * kRecLen);
}

void BM_FullScan(benchmark::State& state) { FullScan(state, true); }
BENCHMARK(BM_FullScan)->Unit(benchmark::kMillisecond);

void BM_FullScanBlockCopies(benchmark::State& state) { FullScan(state, false); }
BENCHMARK(BM_FullScanBlockCopies)->Unit(benchmark::kMillisecond);

void BM_FloorPreadEachRecord(benchmark::State& state) {
  const std::string& path = BigFile();
  const int fd = open(path.c_str(), O_RDONLY);
  std::vector<uint8_t> rec(kRecLen);
  for (auto _ : state) {
    for (int32_t n = 0; n < kRecords; ++n)
      benchmark::DoNotOptimize(pread(fd, rec.data(), kRecLen, kHeaderLen + int64_t{n} * kRecLen));
  }
  close(fd);
  state.SetBytesProcessed(state.iterations() * int64_t{kRecords} * kRecLen);
}
BENCHMARK(BM_FloorPreadEachRecord)->Unit(benchmark::kMillisecond);

void BM_FloorSequentialRead(benchmark::State& state) {
  const std::string& path = BigFile();
  std::vector<uint8_t> block(kBlock);
  for (auto _ : state) {
    const int fd = open(path.c_str(), O_RDONLY);
    ssize_t n;
    while ((n = read(fd, block.data(), kBlock)) > 0) benchmark::DoNotOptimize(block.data());
    close(fd);
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kRecords} * kRecLen);
}
BENCHMARK(BM_FloorSequentialRead)->Unit(benchmark::kMillisecond);

// ---- PACK ----

// The engine's PACK alone.
void BM_Pack(benchmark::State& state) {
  const std::string& orig = HalfDeletedFile();
  const std::string path = Dir() + "/HALF.DBF";
  Start();
  std::vector<uint8_t> buf(kBufferSize);
  for (auto _ : state) {
    state.PauseTiming();
    CopyFile(orig, path);
    db::USE(path, buf.data(), kBufferSize);
    state.ResumeTiming();
    db::PACK();
    state.PauseTiming();
    if (db::RecCount() != kPackRecords / 2) state.SkipWithError("wrong count");
    db::CLOSEALL();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Pack)->Unit(benchmark::kMillisecond)->Iterations(5);

// The program's C command on the headless machine, as the application does
// it: the progress lines on the console, PACK, the commit, GoTop.
void BM_PurgeCommand(benchmark::State& state) {
  const std::string& orig = HalfDeletedFile();
  const std::string path = Dir() + "/HALF.DBF";
  Start();
  std::vector<uint8_t> buf(kBufferSize);
  for (auto _ : state) {
    state.PauseTiming();
    CopyFile(orig, path);
    db::USE(path, buf.data(), kBufferSize);
    state.ResumeTiming();
    platform::ClrScr();
    platform::WriteLn("Removing deleted records...");
    db::PackProgressOn();
    db::PACK();
    db::CommitDbf();
    db::GoTop();
    platform::ClrScr();
    state.PauseTiming();
    if (db::RecCount() != kPackRecords / 2) state.SkipWithError("wrong count");
    db::CLOSEALL();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PurgeCommand)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FloorCopyKept(benchmark::State& state) {
  const std::string& orig = HalfDeletedFile();
  const std::string path = Dir() + "/HALF.DBF";
  const std::string tmp = path + ".tmp";
  std::vector<uint8_t> in(kBlock / kRecLen * kRecLen);
  std::vector<uint8_t> out(in.size());
  for (auto _ : state) {
    state.PauseTiming();
    CopyFile(orig, path);
    state.ResumeTiming();
    const int src = open(path.c_str(), O_RDONLY);
    const int dst = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (pread(src, out.data(), kHeaderLen, 0) != static_cast<ssize_t>(kHeaderLen)) std::abort();
    if (write(dst, out.data(), kHeaderLen) < 0) std::abort();
    off_t at = kHeaderLen;
    ssize_t got;
    while ((got = pread(src, in.data(), in.size(), at)) >= static_cast<ssize_t>(kRecLen)) {
      size_t used = 0;
      for (ssize_t r = 0; r + static_cast<ssize_t>(kRecLen) <= got; r += kRecLen)
        if (in[r] != '*') {
          std::memcpy(out.data() + used, in.data() + r, kRecLen);
          used += kRecLen;
        }
      if (write(dst, out.data(), used) < 0) std::abort();
      at += got / kRecLen * kRecLen;
    }
    fsync(dst);
    close(dst);
    close(src);
    std::filesystem::rename(tmp, path);
  }
}
BENCHMARK(BM_FloorCopyKept)->Unit(benchmark::kMillisecond)->Iterations(5);

// ---- APPEND ----

constexpr int kAppends = 100000;

void BM_Append(benchmark::State& state) {
  const std::string path = Dir() + "/APPEND.DBF";
  std::vector<uint8_t> buf(kBufferSize);
  for (auto _ : state) {
    state.PauseTiming();
    CreateEmpty(path);
    db::USE(path, buf.data(), kBufferSize);
    db::ClearRecord();
    std::memcpy(&buf[2], "1234", 4);
    state.ResumeTiming();
    for (int i = 0; i < kAppends; ++i) db::APPEND();
    db::CommitDbf();
    state.PauseTiming();
    if (db::RecCount() != kAppends) state.SkipWithError("wrong count");
    db::CLOSEALL();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kAppends);
}
BENCHMARK(BM_Append)->Unit(benchmark::kMillisecond);

void BM_FloorPwriteEachRecord(benchmark::State& state) {
  const std::string path = Dir() + "/APPEND.RAW";
  std::vector<uint8_t> rec(kRecLen, ' ');
  for (auto _ : state) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    for (int i = 0; i < kAppends; ++i)
      if (pwrite(fd, rec.data(), kRecLen, kHeaderLen + int64_t{i} * kRecLen) < 0) std::abort();
    fsync(fd);
    close(fd);
  }
  state.SetItemsProcessed(state.iterations() * kAppends);
}
BENCHMARK(BM_FloorPwriteEachRecord)->Unit(benchmark::kMillisecond);

void BM_FloorOneWrite(benchmark::State& state) {
  const std::string path = Dir() + "/APPEND.RAW";
  std::vector<uint8_t> all(kRecLen * kAppends, ' ');
  for (auto _ : state) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (pwrite(fd, all.data(), all.size(), kHeaderLen) < 0) std::abort();
    fsync(fd);
    close(fd);
  }
  state.SetItemsProcessed(state.iterations() * kAppends);
}
BENCHMARK(BM_FloorOneWrite)->Unit(benchmark::kMillisecond);

}  // namespace
