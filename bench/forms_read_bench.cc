// The cost of one key in READ, on the headless machine with the keys
// already typed ahead (so no key wait is timed): a typed character in
// overwrite and in insert mode, a cursor key, a real field's decimal key.
// Beside them the floor: taking the same number of bytes off the key queue.
#include <benchmark/benchmark.h>

#include <string>

#include "base/base.h"
#include "forms/forms.h"
#include "platform/headless.h"
#include "platform/keyboard.h"
#include "screen/screen.h"

namespace {

using namespace korvelt;

constexpr int kPairs = 500;  // per READ: 1,000 keys and the closing Ctrl-W

void Start() {
  platform::StartHeadless();
  base::StartBase();
  screen::StartScreen();
  forms::StartForms();
}

// Runs READ over one field with `keys` typed ahead kPairs times.
void RunRead(benchmark::State& state, uint8_t kind, const std::string& keys, bool insert) {
  Start();
  std::string text(60, 'x');
  double real = 0;
  int64_t processed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    screen::SetOverwrite(!insert);
    if (kind == forms::kReal) {
      forms::SayGet(1, 5, "Amount:", &real, forms::kReal, 12, 2);
    } else {
      forms::SayGet(1, 5, "Text:", &text, forms::kString, 60, 0);
    }
    for (int i = 0; i < kPairs; ++i) platform::PushKeys(keys);
    platform::PushKey(platform::CtrlKey('W'));
    state.ResumeTiming();
    forms::READ();
    processed += 2 * kPairs + 1;
  }
  state.SetItemsProcessed(processed);
  state.counters["ns_per_key"] =
      benchmark::Counter(static_cast<double>(processed), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

const std::string kHome = std::string(1, '\0') + static_cast<char>(platform::scan::kHome);
const std::string kRight = std::string(1, '\0') + static_cast<char>(platform::scan::kRight);
const std::string kLeft = std::string(1, '\0') + static_cast<char>(platform::scan::kLeft);

void BM_ReadTypedOverwrite(benchmark::State& state) { RunRead(state, forms::kString, "a" + kHome, false); }
void BM_ReadTypedInsert(benchmark::State& state) { RunRead(state, forms::kString, "a" + kHome, true); }
void BM_ReadCursorKeys(benchmark::State& state) { RunRead(state, forms::kString, kRight + kLeft, false); }
void BM_ReadRealDecimal(benchmark::State& state) { RunRead(state, forms::kReal, "." + kHome, false); }

// The floor: the same bytes through the key queue, nothing done with them.
void BM_KeyQueueFloor(benchmark::State& state) {
  Start();
  int64_t processed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < kPairs; ++i) platform::PushKeys("a" + kHome);
    state.ResumeTiming();
    for (int i = 0; i < kPairs; ++i) {
      if (platform::ReadKey() == 0) platform::ReadKey();
      if (platform::ReadKey() == 0) benchmark::DoNotOptimize(platform::ReadKey());
    }
    processed += 2 * kPairs;
  }
  state.SetItemsProcessed(processed);
  state.counters["ns_per_key"] =
      benchmark::Counter(static_cast<double>(processed), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_ReadTypedOverwrite);
BENCHMARK(BM_ReadTypedInsert);
BENCHMARK(BM_ReadCursorKeys);
BENCHMARK(BM_ReadRealDecimal);
BENCHMARK(BM_KeyQueueFloor);

}  // namespace
