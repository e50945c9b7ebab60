// korvelt_table --csv of a 1,000,000-record file against dbfread (python3)
// writing the CSV of the same records, each run as a child process with
// its standard output on /dev/null, beside the floor of reading the file's
// bytes (cat). Wall-clock time per run.
//
//   korvelt_table --csv BIG.DBF          the program as a script runs it
//   dbfread: DBF(...) -> csv.writer      the usual Python way, same rows
//                                        and columns (numbers and dates
//                                        as dbfread parses them)
//   cat BIG.DBF                          the floor
//
// The target: korvelt_table 20x faster than dbfread or more. The file
// (NAME C20, CITY C15, BORN D, ACTIVE L, QTY N5, PRICE N9.2: 59-byte
// records, 59 MB, every 10th record marked deleted) is made once under
// $TMPDIR (default /tmp) in korvelt-csv-bench/.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "db/dbf_format.h"

namespace {

using namespace korvelt;

constexpr int32_t kRecords = 1000000;
constexpr size_t kRecLen = 1 + 20 + 15 + 8 + 1 + 5 + 9;
constexpr size_t kHeaderLen = 32 * 7 + 1;

std::string BigFile() {
  const char* tmp = std::getenv("TMPDIR");
  const std::string dir = std::string(tmp ? tmp : "/tmp") + "/korvelt-csv-bench";
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/BIG.DBF";
  if (std::filesystem::exists(path) && std::filesystem::file_size(path) == kHeaderLen + kRecords * kRecLen + 1)
    return path;
  std::vector<uint8_t> header(kHeaderLen, 0);
  header[0] = 3;
  header[1] = 124;
  header[2] = 3;
  header[3] = 15;
  platform::PutU32(&header[4], kRecords);
  platform::PutU16(&header[8], kHeaderLen);
  platform::PutU16(&header[10], kRecLen);
  const struct {
    const char* name;
    char type;
    uint8_t len, dec;
  } fields[] = {{"NAME", 'C', 20, 0},  {"CITY", 'C', 15, 0}, {"BORN", 'D', 8, 0},
                {"ACTIVE", 'L', 1, 0}, {"QTY", 'N', 5, 0},   {"PRICE", 'N', 9, 2}};
  for (int i = 0; i < 6; ++i) {
    uint8_t* d = &header[32 * (i + 1)];
    std::memcpy(d, fields[i].name, std::strlen(fields[i].name));
    d[11] = static_cast<uint8_t>(fields[i].type);
    d[16] = fields[i].len;
    d[17] = fields[i].dec;
  }
  header.back() = 0x0D;
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(header.data(), 1, header.size(), f);
  char rec[kRecLen + 1];
  for (int32_t i = 1; i <= kRecords; ++i) {
    std::snprintf(rec, sizeof rec, "%c%-20s%-15s%04d%02d%02d%c%5d%9.2f", i % 10 == 0 ? '*' : ' ',
                  ("Name " + std::to_string(i)).c_str(), i % 3 ? "Oslo" : "Newington, CT", 1950 + i % 60, 1 + i % 12,
                  1 + i % 28, "TF?"[i % 3], i % 99999, (i % 100000) / 7.0);
    std::fwrite(rec, 1, kRecLen, f);
  }
  std::fputc(0x1A, f);
  std::fclose(f);
  return path;
}

// Runs argv with standard output on /dev/null; false when it fails.
bool Run(const std::vector<std::string>& args) {
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Measure(benchmark::State& state, const std::vector<std::string>& args) {
  for (auto _ : state)
    if (!Run(args)) state.SkipWithError(("failed: " + args[0]).c_str());
  state.counters["records"] = kRecords;
}

void BM_KorveltTableCsv(benchmark::State& state) { Measure(state, {KORVELT_TABLE_BIN, "--csv", BigFile()}); }
BENCHMARK(BM_KorveltTableCsv)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr char kDbfread[] = R"(
import csv, sys
from dbfread import DBF
table = DBF(sys.argv[1], encoding='cp437')
out = csv.writer(sys.stdout)
out.writerow(table.field_names)
for record in table:
    out.writerow(record.values())
)";

void BM_DbfreadCsv(benchmark::State& state) { Measure(state, {"/usr/bin/python3", "-c", kDbfread, BigFile()}); }
BENCHMARK(BM_DbfreadCsv)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FloorCat(benchmark::State& state) { Measure(state, {"/bin/cat", BigFile()}); }
BENCHMARK(BM_FloorCat)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
