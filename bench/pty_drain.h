// The benchmarks' pseudo-terminal: an 80 x 25 pty for the terminal back
// end to draw on, and a reader that counts the bytes the program writes
// to it, so that a figure reads as terminal bytes per key.
#ifndef KORVELT_BENCH_PTY_DRAIN_H_
#define KORVELT_BENCH_PTY_DRAIN_H_

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/terminal.h"

namespace korvelt::bench {

struct Pty {
  int master = -1;
  int slave = -1;
};

// A new pty of 80 x 25; false when the system has none to give.
inline bool OpenPty(Pty* pty) {
  pty->master = posix_openpt(O_RDWR | O_NOCTTY);
  if (pty->master < 0 || grantpt(pty->master) != 0 || unlockpt(pty->master) != 0) return false;
  pty->slave = open(ptsname(pty->master), O_RDWR | O_NOCTTY);
  if (pty->slave < 0) return false;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  ioctl(pty->slave, TIOCSWINSZ, &size);
  return true;
}

// Counts what the program writes, and when it last wrote. Run it on a
// thread of its own over the pty's master side.
struct Drain {
  using Clock = std::chrono::steady_clock;
  std::atomic<long> bytes{0};
  std::atomic<long> last_ns{0};
  std::atomic<bool> stop{false};

  void Run(int fd) {
    char buffer[4096];
    while (!stop) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n <= 0) continue;
      bytes += n;
      last_ns = Clock::now().time_since_epoch().count();
    }
  }

  // Waits until nothing has been written for quiet_ms; returns the count.
  long Settle(int quiet_ms = 60) {
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      const long since = Clock::now().time_since_epoch().count() - last_ns;
      if (since > quiet_ms * 1000000L) return bytes;
    }
  }
};

// A pty with its byte counter running on a thread of its own. ok() is
// false when the system has no pty to give; the destructor stops the
// counter and closes both sides (end the terminal back end first).
class PtySession {
 public:
  PtySession() {
    ok_ = OpenPty(&pty_);
    if (ok_) reader_ = std::thread([this] { drain.Run(pty_.master); });
  }
  ~PtySession() {
    drain.stop = true;
    if (reader_.joinable()) reader_.join();
    if (pty_.slave >= 0) close(pty_.slave);
    if (pty_.master >= 0) close(pty_.master);
  }
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  bool ok() const { return ok_; }
  int slave() const { return pty_.slave; }

  // The terminal back end's options for drawing on this pty as an xterm.
  platform::TerminalOptions Options() const {
    platform::TerminalOptions options;
    options.in = fdopen(dup(pty_.slave), "r");
    options.out = fdopen(dup(pty_.slave), "w");
    options.term = "xterm-256color";
    return options;
  }

  // Sends bytes as the terminal's keyboard would.
  void Type(const char* keys, size_t n) const { [[maybe_unused]] ssize_t w = write(pty_.master, keys, n); }

  // Presses count keys, each after the screen has settled (press(i) sends
  // key i); returns the mean number of bytes the program wrote per key.
  template <typename Press>
  double MeanBytesPerKey(int count, Press press) {
    long before = drain.Settle(40);
    const long first = before;
    for (int i = 0; i < count; ++i) {
      press(i);
      before = drain.Settle(40);
    }
    return static_cast<double>(before - first) / count;
  }

  Drain drain;

 private:
  Pty pty_;
  bool ok_ = false;
  std::thread reader_;
};

}  // namespace korvelt::bench

#endif  // KORVELT_BENCH_PTY_DRAIN_H_
