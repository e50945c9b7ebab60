// The message application against the floors of the same work, measured in
// the same run:
//
//   application                              floor
//   drawing the message screen (headless)    copying a finished screen into
//                                            video memory
//   terminal bytes for N / P between two     the cells that differ between
//   different messages (curses on a pty)     the two screens; a first full
//                                            paint as the ceiling
//   S over 1,000,000 records, no match       the engine's GoTop + SKIP(1) to
//                                            the end of the same file
//   W of one message                         the same bytes written beside,
//                                            fsync'ed and renamed, raw
//
// Files live in a directory of their own under $TMPDIR (default /tmp); the
// 1,000,000-record file is 481 MB and is made once per run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/korvelt.h"
#include "app/message_screen.h"
#include "app/radiogram.h"
#include "app/search.h"
#include "base/base.h"
#include "pty_drain.h"
#include "db/db.h"
#include "forms/forms.h"
#include "platform/exit.h"
#include "platform/headless.h"
#include "platform/terminal.h"
#include "platform/video.h"
#include "screen/screen.h"

using namespace korvelt;

namespace {

constexpr int32_t kRecords = 1000000;
constexpr size_t kHeaderLen = 865;
constexpr size_t kRecLen = 481;

std::string Dir() {
  static std::string dir = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string d = std::string(tmp ? tmp : "/tmp") + "/korvelt-app-bench";
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

// A full message, as the file holds it (481 bytes, the flag first).
std::string MessageImage(const std::string& number, const std::string& city) {
  const std::pair<const char*, std::string> values[] = {
      {"MSG_NBR", number},
      {"PRECEDENCE", "R"},
      {"HANDLING", "C"},
      {"STATION", "W1AW"},
      {"ORIGIN", "NEWINGTON CT"},
      {"FILE_TIME", "1846"},
      {"FILE_MONTH", "JAN"},
      {"FILE_DAY", "15"},
      {"ADDRESSEE", "JOHN Q PUBLIC " + number},
      {"ADDR1", "12 MAIN STREET"},
      {"CITY", city},
      {"STATE", "CT"},
      {"ZIP", "06101"},
      {"PHONE", "(860)555-1212"},
      {"TEXT_1", "HAPPY BIRTHDAY TO YOU AND ALL THE FAMILY FROM ALL OF US HERE"},
      {"TEXT_2", "WE HOPE TO SEE YOU SOON X-RAY 73 " + city},
      {"SIGN", "JANE ROE"},
      {"SIGN_ADR1", "1 ELM ST"},
      {"SIGN_CITY", "BOSTON"},
      {"SIGN_ST", "MA"},
      {"SIGN_ZIP", "02101"},
      {"SIGN_PHN", "(617)555-0000"},
  };
  std::string image(1, ' ');
  for (const app::MessageField& p : app::kMessageFields) {
    std::string value;
    for (const auto& [name, v] : values)
      if (p.name == std::string(name)) value = v;
    value.resize(static_cast<size_t>(p.width), ' ');
    image += value;
  }
  return image;
}

// Brings the units up on the headless machine, as the program does.
void StartUnits() {
  platform::StartHeadless();
  base::StartBase();
  db::StartDb();
  forms::StartForms();
  screen::StartScreen();
  forms::AllowEsc();
  screen::SetColors(14, 1, 4, 7);
}

// A message database of `count` records (each a full message numbered
// from 1), written straight after the header the engine makes.
void MakeFile(const std::string& path, int32_t count) {
  StartUnits();
  app::CreateMessageDatabase(path);
  FILE* f = std::fopen(path.c_str(), "r+b");
  std::vector<char> block;
  constexpr int32_t kPerBlock = 2048;
  for (int32_t first = 1; first <= count; first += kPerBlock) {
    block.clear();
    for (int32_t n = first; n < first + kPerBlock && n <= count; ++n) {
      const std::string image = MessageImage(std::to_string(n % 10000), "HARTFORD");
      block.insert(block.end(), image.begin(), image.end());
    }
    std::fseek(f, static_cast<long>(kHeaderLen + (first - 1) * kRecLen), SEEK_SET);
    std::fwrite(block.data(), 1, block.size(), f);
  }
  std::fputc(0x1A, f);
  uint8_t n[4] = {static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count >> 16),
                  static_cast<uint8_t>(count >> 24)};
  std::fseek(f, 4, SEEK_SET);
  std::fwrite(n, 1, 4, f);
  std::fclose(f);
}

std::string LargeFile() {
  static std::string path = [] {
    const std::string p = Dir() + "/LARGE.DBF";
    if (std::filesystem::exists(p) && std::filesystem::file_size(p) == kHeaderLen + kRecords * kRecLen + 1) return p;
    MakeFile(p, kRecords);
    return p;
  }();
  return path;
}

// The message database opened in the application's workarea and buffer.
void OpenInApp(const std::string& path) {
  StartUnits();
  app::AppState& a = app::App();
  a = app::AppState{};
  db::SELECT(0);
  a.message_area = db::CurrentArea();
  db::USE(path, &a.record, app::kMessageBufferSize);
}

void BM_DrawMessageScreen(benchmark::State& state) {
  const std::string path = Dir() + "/DRAW.DBF";
  MakeFile(path, 2);
  OpenInApp(path);
  for (auto _ : state) app::DrawMessageScreen(app::App());
  state.SetLabel(platform::ScreenRowText(11).substr(0, 40));
  db::CLOSEALL();
}
BENCHMARK(BM_DrawMessageScreen);

void BM_DrawMessageScreen_FloorCopyScreen(benchmark::State& state) {
  StartUnits();
  platform::Cell image[platform::kScreenCells];
  for (int i = 0; i < platform::kScreenCells; ++i) image[i] = {static_cast<uint8_t>('A' + i % 26), 0x1E};
  for (auto _ : state) {
    std::memcpy(platform::VideoMemory(), image, sizeof image);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawMessageScreen_FloorCopyScreen);

// S for a number that no record carries, over the whole large file: the
// prompt answered, every record compared, the position given back.
void BM_SearchNoMatch(benchmark::State& state) {
  OpenInApp(LargeFile());
  app::AppState& a = app::App();
  for (auto _ : state) {
    platform::PushScript("ZZZZx");  // the key fills the field; then a key for the message
    app::Search(a);
  }
  state.counters["records_per_s"] = benchmark::Counter(
      static_cast<double>(kRecords) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  db::CLOSEALL();
}
BENCHMARK(BM_SearchNoMatch)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_SearchNoMatch_FloorEngineScan(benchmark::State& state) {
  OpenInApp(LargeFile());
  for (auto _ : state) {
    int32_t seen = 0;
    db::GoTop();
    while (!db::Eof()) {
      ++seen;
      db::SKIP(1);
    }
    benchmark::DoNotOptimize(seen);
  }
  state.counters["records_per_s"] = benchmark::Counter(
      static_cast<double>(kRecords) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  db::CLOSEALL();
}
BENCHMARK(BM_SearchNoMatch_FloorEngineScan)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_WriteRadiogram(benchmark::State& state) {
  const std::string path = Dir() + "/WRITE.DBF";
  MakeFile(path, 1);
  OpenInApp(path);
  app::AppState& a = app::App();
  a.word_count = app::WordCount(a.record);
  const std::string old_dir = std::filesystem::current_path();
  std::filesystem::current_path(Dir());
  for (auto _ : state) app::WriteRadiogram(a);
  std::filesystem::current_path(old_dir);
  db::CLOSEALL();
}
BENCHMARK(BM_WriteRadiogram)->Unit(benchmark::kMicrosecond);

void BM_WriteRadiogram_FloorWriteFsyncRename(benchmark::State& state) {
  const std::string text = app::RadiogramText(app::App().record, app::WordCount(app::App().record));
  const std::string name = Dir() + "/FLOOR.TXT";
  const std::string temp = name + "~";
  for (auto _ : state) {
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    [[maybe_unused]] ssize_t w = write(fd, text.data(), text.size());
    fsync(fd);
    close(fd);
    rename(temp.c_str(), name.c_str());
    const int dir = open(Dir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    fsync(dir);
    close(dir);
  }
}
BENCHMARK(BM_WriteRadiogram_FloorWriteFsyncRename)->Unit(benchmark::kMicrosecond);

// ---- terminal bytes, on a pseudo-terminal ----

using bench::PtySession;

platform::TerminalOptions g_pty_options;

bool StartPtyConsole(std::string* error) { return platform::StartTerminal(g_pty_options, error); }

// Cells that differ between the screens of two messages, drawn headless.
int ChangedCells(const std::string& path) {
  OpenInApp(path);
  app::DrawMessageScreen(app::App());
  std::vector<platform::Cell> first(platform::VideoMemory(), platform::VideoMemory() + platform::kScreenCells);
  db::SKIP(1);
  app::DrawMessageScreen(app::App());
  int changed = 0;
  for (int i = 0; i < platform::kScreenCells; ++i)
    if (first[i].ch != platform::VideoMemory()[i].ch || first[i].attr != platform::VideoMemory()[i].attr) ++changed;
  db::CLOSEALL();
  return changed;
}

void BM_TerminalBytesNextPrevious(benchmark::State& state) {
  const std::string dir = Dir() + "/pty";
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/KORVELT.DBF";
  {
    // Two messages that differ in number, addressee, city and text.
    StartUnits();
    app::CreateMessageDatabase(path);
    FILE* f = std::fopen(path.c_str(), "r+b");
    const std::string body = MessageImage("12", "HARTFORD") + MessageImage("345", "NEW HAVEN");
    std::fseek(f, static_cast<long>(kHeaderLen), SEEK_SET);
    std::fwrite(body.data(), 1, body.size(), f);
    std::fputc(0x1A, f);
    std::fseek(f, 4, SEEK_SET);
    std::fputc(2, f);
    std::fclose(f);
  }
  const int changed = ChangedCells(path);

  PtySession pty;
  if (!pty.ok()) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  g_pty_options = pty.Options();
  const std::string old_dir = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  constexpr int kKeys = 20;
  double per_key = 0, paint = 0;
  for (auto _ : state) {
    std::thread typist([&] {
      paint = static_cast<double>(pty.drain.Settle(200));  // the banner and the first paint
      per_key = pty.MeanBytesPerKey(kKeys, [&](int i) { pty.Type(i % 2 == 0 ? "n" : "p", 1); });
      pty.Type("q", 1);
    });
    // The banner goes to standard output; keep the report clean of it.
    std::fflush(stdout);
    const int saved_stdout = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    const char* argv[] = {"korvelt", nullptr};
    app::RunKorvelt(1, argv, StartPtyConsole);
    platform::RunExitProcs();  // the terminal given back, the file closed
    std::fflush(stdout);
    dup2(saved_stdout, 1);
    close(saved_stdout);
    close(null);
    typist.join();
  }
  std::filesystem::current_path(old_dir);
  state.counters["bytes_per_key"] = per_key;
  state.counters["changed_cells"] = changed;
  state.counters["bytes_first_paint"] = paint;
}
BENCHMARK(BM_TerminalBytesNextPrevious)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
