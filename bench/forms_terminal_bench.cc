// Terminal output written for one key in READ: the real curses back end on
// a pseudo-terminal, the operator's keys typed one at a time into its
// master side, every byte the program writes counted there. A typed key
// must cost a handful of cells, not a screen. The first full paint is
// reported beside it as the ceiling.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "base/base.h"
#include "pty_drain.h"
#include "forms/forms.h"
#include "platform/exit.h"
#include "platform/keyboard.h"
#include "platform/terminal.h"
#include "screen/screen.h"

namespace {

using namespace korvelt;
using bench::PtySession;

void BM_TerminalBytesPerKey(benchmark::State& state) {
  PtySession pty;
  std::string error;
  if (!pty.ok() || !platform::StartTerminal(pty.Options(), &error)) {
    state.SkipWithError(pty.ok() ? error.c_str() : "no pseudo-terminal");
    return;
  }
  base::StartBase();
  screen::StartScreen();
  forms::StartForms();

  constexpr int kKeys = 20;
  double typed_bytes = 0, cursor_bytes = 0, paint_bytes = 0;
  for (auto _ : state) {
    screen::SetColors(14, 1, 4, 7);
    // A full screen to paint first: a frame and a text on every row.
    screen::DrawBox(1, 1, 80, 25, 2, " Bytes per key ");
    for (int row = 2; row <= 24; ++row)
      screen::Say(3, row, "Row " + std::to_string(row) + " of the form, as a message screen has");
    std::string text;
    forms::SayGet(5, 5, "Name:", &text, forms::kString, 60, 0);
    std::thread typist([&] {
      paint_bytes = static_cast<double>(pty.drain.Settle());  // the first paint
      typed_bytes = pty.MeanBytesPerKey(kKeys, [&](int i) {
        const char key = static_cast<char>('a' + i);
        pty.Type(&key, 1);
      });
      cursor_bytes = pty.MeanBytesPerKey(kKeys, [&](int) {
        pty.Type("\x1bOD", 3);  // xterm's Left in keypad mode
      });
      pty.Type("\x17", 1);  // Ctrl-W ends READ
    });
    forms::READ();
    typist.join();
  }
  platform::EndTerminal();
  state.counters["bytes_per_typed_key"] = typed_bytes;
  state.counters["bytes_per_cursor_key"] = cursor_bytes;
  state.counters["bytes_first_paint"] = paint_bytes;
}

BENCHMARK(BM_TerminalBytesPerKey)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// KeyPressed while the program is busy (PACK polls it between records):
// the back end looks at the terminal only every few milliseconds and
// brings it up to date a few times a second. Beside it, the raw floor of
// looking at the terminal once, a poll() of its descriptor, which is what
// each call cost when every call looked.
void BM_KeyPressedWhileBusy(benchmark::State& state) {
  PtySession pty;
  std::string error;
  if (!pty.ok() || !platform::StartTerminal(pty.Options(), &error)) {
    state.SkipWithError(pty.ok() ? error.c_str() : "no pseudo-terminal");
    return;
  }
  long presses = 0;
  for (auto _ : state) presses += platform::KeyPressed();
  benchmark::DoNotOptimize(presses);
  platform::EndTerminal();
  platform::ClearExitProcs();
  state.counters["bytes_written"] = static_cast<double>(pty.drain.bytes);
}
BENCHMARK(BM_KeyPressedWhileBusy);

void BM_PollFloor(benchmark::State& state) {
  PtySession pty;
  if (!pty.ok()) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  long ready = 0;
  for (auto _ : state) {
    pollfd p{pty.slave(), POLLIN, 0};
    ready += poll(&p, 1, 0);
  }
  benchmark::DoNotOptimize(ready);
}
BENCHMARK(BM_PollFloor);

}  // namespace
