#include "platform/exit.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace korvelt::platform {

namespace {

std::vector<ExitProc>& Chain() {
  static std::vector<ExitProc> chain;
  return chain;
}

volatile sig_atomic_t pending_signal = 0;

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

void OnSignal(int sig) {
  pending_signal = sig;
  if (wake_pipe[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] ssize_t n = write(wake_pipe[1], &byte, 1);
  }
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
  if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    wake_pipe[0] = wake_pipe[1] = -1;
  }
  struct sigaction sa{};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a blocked wait returns and looks at the flag
  sigaction(SIGHUP, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

int PendingSignal() { return pending_signal; }

void ServicePendingSignal() {
  const int sig = pending_signal;
  if (sig == 0) return;
  pending_signal = 0;
  Halt(128 + sig);
}

int SignalWakeFd() { return wake_pipe[0]; }

}  // namespace korvelt::platform
