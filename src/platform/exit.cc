/*
 * Keeps the process-wide chain of exit procedures and the single way out of the program, and turns
 * asynchronous signals into flags that ordinary code reads later. Each handler only stores into a
 * volatile sig_atomic_t flag, writes one byte to a non-blocking self-pipe and restores errno, so a
 * poll() on SignalWakeFd returns while nothing else is done inside the handler. The Take and
 * Service functions read and clear those flags from normal code. Halt records the first code and
 * report, runs the chain, which empties itself as it goes, then writes the report and exits; a
 * nested halt from an exit procedure therefore finishes the remaining procedures under the first
 * halt's code.
 */
#include "platform/exit.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace korvelt::platform {

namespace {

// A function-local static exists before its first use, even when AddExitProc is called from
// another unit's static initializer.
std::vector<ExitProc>& Chain() {
  static std::vector<ExitProc> chain;
  return chain;
}

volatile sig_atomic_t pending_signal = 0;
volatile sig_atomic_t pending_resize = 0;
volatile sig_atomic_t pending_stop = 0;

// The halt under way: set once, as the process ends.
struct HaltState {
  bool halting = false;
  int code = 0;
  std::string report;
};
HaltState& Halted() {
  static HaltState state;
  return state;
}
int wake_pipe[2] = {-1, -1};

// The pipe is non-blocking: when it is full the write fails and the byte is dropped, but the read
// end is already readable.
void Wake() {
  if (wake_pipe[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] ssize_t n = write(wake_pipe[1], &byte, 1);
  }
}

void OnSignal(int sig) {
  const int saved = errno;
  pending_signal = sig;
  Wake();
  errno = saved;
}

void OnResize(int) {
  const int saved = errno;
  pending_resize = 1;
  Wake();
  errno = saved;
}

void OnStop(int) {
  const int saved = errno;
  pending_stop = 1;
  Wake();
  errno = saved;
}

void MakeWakePipe() {
  // On failure both ends stay -1, so Wake writes nothing and SignalWakeFd returns -1; a later
  // install reuses a pipe already made.
  if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    wake_pipe[0] = wake_pipe[1] = -1;
  }
}

void Catch(int sig, void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a blocked wait returns and looks at the flag
  sigaction(sig, &sa, nullptr);
}

}  // namespace

void AddExitProc(ExitProc proc) {
  auto& chain = Chain();
  if (std::find(chain.begin(), chain.end(), proc) == chain.end()) chain.push_back(proc);
}

void RunExitProcs() {
  auto& chain = Chain();
  while (!chain.empty()) {
    const ExitProc proc = chain.back();
    chain.pop_back();  // off the chain before it runs: it runs once
    proc();
  }
}

void ClearExitProcs() { Chain().clear(); }

void Halt(int code, std::string_view report) {
  HaltState& h = Halted();
  if (!h.halting) {
    h.halting = true;
    h.code = code;
    h.report.assign(report);
  }
  RunExitProcs();
  if (!h.report.empty()) std::fwrite(h.report.data(), 1, h.report.size(), stdout);
  std::fflush(stdout);
  std::exit(h.code);
}

bool Halting() { return Halted().halting; }

void InstallSignalHandlers() {
  MakeWakePipe();
  for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) Catch(sig, OnSignal);
}

int PendingSignal() { return pending_signal; }

void ServicePendingSignal() {
  const int sig = pending_signal;
  if (sig == 0) return;
  pending_signal = 0;
  // E.g. SIGTERM (15) ends the process with code 143.
  Halt(128 + sig);
}

int SignalWakeFd() { return wake_pipe[0]; }

void InstallResizeHandler() {
  MakeWakePipe();
  Catch(SIGWINCH, OnResize);
}

bool TakeResize() {
  if (pending_resize == 0) return false;
  pending_resize = 0;
  return true;
}

void InstallStopHandler() {
  MakeWakePipe();
  for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU}) Catch(sig, OnStop);
}

bool TakeStop() {
  if (pending_stop == 0) return false;
  pending_stop = 0;
  return true;
}

void StopProcess() {
  std::signal(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);    // stopped here until SIGCONT
  pending_stop = 0;  // a stop asked for again meanwhile is this one
  Catch(SIGTSTP, OnStop);
}

}  // namespace korvelt::platform
