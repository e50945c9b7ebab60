// The terminal back end on a real pseudo-terminal: the test types into the
// master side and reads everything the program writes there.
#ifndef KORVELT_TESTS_PLATFORM_PTY_FIXTURE_H_
#define KORVELT_TESTS_PLATFORM_PTY_FIXTURE_H_

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "platform/exit.h"
#include "platform/headless.h"
#include "platform/terminal.h"

namespace korvelt::testing {

class PtyTerminal {
 public:
  PtyTerminal() = default;
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;
  ~PtyTerminal() { Close(); }

  // Opens a cols x rows pseudo-terminal and starts the terminal back end on
  // it with options (in and out are filled in). False and *error when the
  // back end refuses.
  bool Open(int cols, int rows, platform::TerminalOptions options, std::string* error) {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) {
      *error = "openpty failed";
      return false;
    }
    in_ = fdopen(dup(slave_), "r");
    out_ = fdopen(dup(slave_), "w");
    stop_ = false;
    reader_ = std::thread([this] {
      char buf[4096];
      while (!stop_) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, 10) <= 0) continue;
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) continue;
        std::lock_guard<std::mutex> lock(mu_);
        output_.append(buf, static_cast<size_t>(n));
      }
    });
    options.in = in_;
    options.out = out_;
    return platform::StartTerminal(options, error);
  }

  void Close() {
    platform::EndTerminal();
    platform::ClearExitProcs();
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    if (in_) std::fclose(in_);
    if (out_) std::fclose(out_);
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
    in_ = out_ = nullptr;
    slave_ = master_ = -1;
    platform::StartHeadless();
  }

  void Type(const std::string& bytes) const {
    [[maybe_unused]] const ssize_t n = write(master_, bytes.data(), bytes.size());
  }

  // Terminal output so far (after settle_ms for it to arrive), and a fresh
  // start for the next look.
  std::string TakeOutput(int settle_ms = 60) {
    std::this_thread::sleep_for(std::chrono::milliseconds(settle_ms));
    std::lock_guard<std::mutex> lock(mu_);
    std::string out;
    out.swap(output_);
    return out;
  }

  int master() const { return master_; }

 private:
  int master_ = -1, slave_ = -1;
  FILE* in_ = nullptr;
  FILE* out_ = nullptr;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::string output_;
};

// LC_ALL set for the life of the object (the back end takes its character
// set from the environment when it starts); the old value and the
// process's LC_CTYPE come back afterwards.
class ScopedLocale {
 public:
  explicit ScopedLocale(const char* lc_all) {
    if (const char* old = std::getenv("LC_ALL")) {
      had_ = true;
      old_ = old;
    }
    ctype_ = std::setlocale(LC_CTYPE, nullptr);
    setenv("LC_ALL", lc_all, 1);
  }
  ~ScopedLocale() {
    if (had_) {
      setenv("LC_ALL", old_.c_str(), 1);
    } else {
      unsetenv("LC_ALL");
    }
    std::setlocale(LC_CTYPE, ctype_.c_str());
  }

 private:
  bool had_ = false;
  std::string old_;
  std::string ctype_;
};

}  // namespace korvelt::testing

#endif  // KORVELT_TESTS_PLATFORM_PTY_FIXTURE_H_
