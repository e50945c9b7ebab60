// A full-screen PushWindow/PopWindow pair, and beside it the floor: the
// same cells (kScreenBytes) copied out of and back into video memory with
// memcpy; the same pair and floor on a 200 x 60 screen (the table viewer
// in a large terminal).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "base/base.h"
#include "platform/headless.h"
#include "platform/video.h"
#include "screen/screen.h"

namespace {

using namespace korvelt;

// The byte size of every cell on the default screen; each benchmark that copies the screen out and
// back in counts it twice per iteration.
constexpr long kScreenBytes = sizeof(platform::Cell) * platform::kScreenCells;

// Starts the headless machine, then the base and screen units, before each benchmark's loop.
void Start() {
  platform::StartHeadless();
  base::StartBase();
  screen::StartScreen();
}

void BM_PushPopFullScreen(benchmark::State& state) {
  Start();
  for (auto _ : state) {
    screen::PushWindow(1, 1, 80, 25);
    screen::PopWindow();
    // Forces the pushed and popped cells to be written to memory, so the compiler cannot drop or
    // merge the pair across iterations.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 2 * kScreenBytes);
}

// A dialog-sized window pair, reported as time only, with no byte rate.
void BM_PushPopDialog(benchmark::State& state) {
  Start();
  for (auto _ : state) {
    screen::PushWindow(20, 6, 61, 17);
    screen::PopWindow();
    benchmark::ClobberMemory();
  }
}

void BM_SaveRestoreScreen(benchmark::State& state) {
  Start();
  screen::ScreenImage image;
  for (auto _ : state) {
    screen::SaveScreen(image);
    screen::RestoreScreen(image);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 2 * kScreenBytes);
}

void BM_MemcpyFloor(benchmark::State& state) {
  Start();
  // Static and sized to the default screen, so it matches kScreenBytes and stays off the stack.
  static platform::Cell buffer[platform::kScreenCells];
  for (auto _ : state) {
    std::memcpy(buffer, platform::VideoMemory(), sizeof buffer);
    // Placed between the two copies so the copy out cannot be folded into the copy back in.
    benchmark::ClobberMemory();
    std::memcpy(platform::VideoMemory(), buffer, sizeof buffer);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 2 * kScreenBytes);
}

void BM_PushPopFullScreen200x60(benchmark::State& state) {
  Start();
  // Resizes before the loop so the pair below covers the whole 200 x 60 screen.
  platform::SetScreenSize(200, 60);
  for (auto _ : state) {
    screen::PushWindow(1, 1, 200, 60);
    screen::PopWindow();
    benchmark::ClobberMemory();
  }
  // 200 x 60 is 12,000 cells, copied out and back in, so two times the cell size times 12,000
  // bytes per iteration.
  state.SetBytesProcessed(state.iterations() * 2 * static_cast<long>(sizeof(platform::Cell)) * 200 * 60);
}

void BM_MemcpyFloor200x60(benchmark::State& state) {
  Start();
  platform::SetScreenSize(200, 60);
  std::vector<platform::Cell> buffer(200 * 60);
  const size_t bytes = buffer.size() * sizeof(platform::Cell);
  for (auto _ : state) {
    std::memcpy(buffer.data(), platform::VideoMemory(), bytes);
    benchmark::ClobberMemory();
    std::memcpy(platform::VideoMemory(), buffer.data(), bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 2 * static_cast<long>(bytes));
}

BENCHMARK(BM_PushPopFullScreen);
BENCHMARK(BM_PushPopDialog);
BENCHMARK(BM_SaveRestoreScreen);
BENCHMARK(BM_MemcpyFloor);
BENCHMARK(BM_PushPopFullScreen200x60);
BENCHMARK(BM_MemcpyFloor200x60);

}  // namespace
