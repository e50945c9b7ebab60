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
#include <cstdlib>
#include <thread>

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

}  // namespace korvelt::bench

#endif  // KORVELT_BENCH_PTY_DRAIN_H_
