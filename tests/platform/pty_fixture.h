// The terminal back end on a real pseudo-terminal: the test types into the
// master side and reads everything the program writes there.
#ifndef KORVELT_TESTS_PLATFORM_PTY_FIXTURE_H_
#define KORVELT_TESTS_PLATFORM_PTY_FIXTURE_H_

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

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
        if (on_output_) on_output_(std::string_view(buf, static_cast<size_t>(n)));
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

  // Called on the reader's thread with every piece of output as it comes.
  // REQUIRES: set before Open.
  void OnOutput(std::function<void(std::string_view)> f) { on_output_ = std::move(f); }

 private:
  int master_ = -1, slave_ = -1;
  FILE* in_ = nullptr;
  FILE* out_ = nullptr;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::string output_;
  std::function<void(std::string_view)> on_output_;
};

// What an xterm shows after the output the back end wrote, as text rows:
// enough of the terminal to follow curses (cursor addressing and motion,
// erasing, inserting and deleting, the scroll region, repeat); colours and
// modes are passed over. A UTF-8 character fills one cell.
class TerminalModel {
 public:
  TerminalModel(int cols = 80, int rows = 25) : cols_(cols), rows_(rows) {
    cells_.assign(static_cast<size_t>(rows), std::vector<std::string>(static_cast<size_t>(cols), " "));
    bottom_ = rows - 1;
  }

  void Feed(std::string_view bytes) {
    for (char ch : bytes) Byte(static_cast<unsigned char>(ch));
  }

  // Row r (0-based) without its trailing blanks.
  std::string Row(int r) const {
    std::string s;
    for (const std::string& c : cells_[static_cast<size_t>(r)]) s += c;
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }

 private:
  void Byte(unsigned char c) {
    if (state_ == kEsc) return Escape(c);
    if (state_ == kCsi) return Csi(c);
    if (state_ == kCharset) {
      state_ = kText;
      return;
    }
    if (state_ == kString) {  // OSC/DCS: to BEL or ST
      if (c == 0x07) state_ = kText;
      if (c == 0x1B) state_ = kEsc;
      return;
    }
    if (utf8_left_ > 0 && (c & 0xC0) == 0x80) {
      utf8_ += static_cast<char>(c);
      if (--utf8_left_ == 0) Put(utf8_);
      return;
    }
    utf8_left_ = 0;
    if (c == 0x1B) {
      state_ = kEsc;
    } else if (c == '\r') {
      col_ = 0;
    } else if (c == '\n') {
      LineFeed();
    } else if (c == '\b') {
      if (col_ > 0) --col_;
    } else if (c == '\t') {
      col_ = std::min(cols_ - 1, (col_ / 8 + 1) * 8);
    } else if (c >= 0xC0) {
      utf8_ = std::string(1, static_cast<char>(c));
      utf8_left_ = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
    } else if (c >= 0x20 && c != 0x7F) {
      Put(std::string(1, static_cast<char>(c)));
    }
  }

  void Put(const std::string& glyph) {
    if (col_ >= cols_) {  // the pending wrap
      col_ = 0;
      LineFeed();
    }
    cells_[static_cast<size_t>(row_)][static_cast<size_t>(col_)] = glyph;
    last_ = glyph;
    ++col_;
  }

  void LineFeed() {
    if (row_ == bottom_) {
      Scroll(top_, bottom_, 1);
    } else if (row_ < rows_ - 1) {
      ++row_;
    }
  }

  // Scrolls rows from..to up by n (down when n < 0).
  void Scroll(int from, int to, int n) {
    const std::vector<std::string> blank(static_cast<size_t>(cols_), " ");
    for (; n > 0; --n) {
      cells_.erase(cells_.begin() + from);
      cells_.insert(cells_.begin() + to, blank);
    }
    for (; n < 0; ++n) {
      cells_.erase(cells_.begin() + to);
      cells_.insert(cells_.begin() + from, blank);
    }
  }

  void Escape(unsigned char c) {
    state_ = kText;
    // clang-format off
    switch (c) {
      case '[': state_ = kCsi; params_.clear(); break;
      case ']': case 'P': case '_': case '^': case 'X': state_ = kString; break;
      case '(': case ')': case '*': case '+': state_ = kCharset; break;
      case '7': saved_col_ = col_; saved_row_ = row_; break;
      case '8': col_ = saved_col_; row_ = saved_row_; break;
      case 'M':
        if (row_ == top_) Scroll(top_, bottom_, -1); else if (row_ > 0) --row_;
        break;
      case 'D': LineFeed(); break;
      case 'E': col_ = 0; LineFeed(); break;
      default: break;  // =, >, \\ and the like change no cell
    }
    // clang-format on
  }

  int P(size_t i, int fallback) const {
    std::vector<int> v;
    int value = -1;
    for (char ch : params_) {
      if (ch == ';') {
        v.push_back(value);
        value = -1;
      } else if (ch >= '0' && ch <= '9') {
        value = (value < 0 ? 0 : value) * 10 + (ch - '0');
      }
    }
    v.push_back(value);
    return i < v.size() && v[i] > 0 ? v[i] : fallback;
  }

  void Csi(unsigned char c) {
    if (c >= 0x20 && c <= 0x3F) {
      params_ += static_cast<char>(c);
      return;
    }
    state_ = kText;
    if (!params_.empty() && (params_[0] == '?' || params_[0] == '>')) return;  // modes
    const int n = P(0, 1);
    auto clamp = [&] {
      row_ = std::max(0, std::min(rows_ - 1, row_));
      col_ = std::max(0, std::min(cols_ - 1, col_));
    };
    auto erase = [&](int r, int from, int to) {
      for (int x = from; x < to && x < cols_; ++x) cells_[static_cast<size_t>(r)][static_cast<size_t>(x)] = " ";
    };
    switch (c) {
      case 'H':
      case 'f':
        row_ = P(0, 1) - 1;
        col_ = P(1, 1) - 1;
        clamp();
        break;
      case 'd':
        row_ = n - 1;
        clamp();
        break;
      case 'G':
      case '`':
        col_ = n - 1;
        clamp();
        break;
      case 'A':
        row_ -= n;
        clamp();
        break;
      case 'B':
        row_ += n;
        clamp();
        break;
      case 'C':
        col_ += n;
        clamp();
        break;
      case 'D':
        col_ = std::min(col_, cols_ - 1) - n;
        clamp();
        break;
      case 'K': {
        const int mode = P(0, 0);
        if (mode == 0) erase(row_, col_, cols_);
        if (mode == 1) erase(row_, 0, col_ + 1);
        if (mode == 2) erase(row_, 0, cols_);
        break;
      }
      case 'J': {
        const int mode = P(0, 0);
        if (mode == 0) {
          erase(row_, col_, cols_);
          for (int r = row_ + 1; r < rows_; ++r) erase(r, 0, cols_);
        } else if (mode == 1) {
          for (int r = 0; r < row_; ++r) erase(r, 0, cols_);
          erase(row_, 0, col_ + 1);
        } else {
          for (int r = 0; r < rows_; ++r) erase(r, 0, cols_);
        }
        break;
      }
      case 'X': erase(row_, col_, col_ + n); break;
      case 'P': {
        auto& line = cells_[static_cast<size_t>(row_)];
        for (int i = 0; i < n && col_ < cols_; ++i) {
          line.erase(line.begin() + col_);
          line.push_back(" ");
        }
        break;
      }
      case '@': {
        auto& line = cells_[static_cast<size_t>(row_)];
        for (int i = 0; i < n && col_ < cols_; ++i) {
          line.insert(line.begin() + col_, " ");
          line.pop_back();
        }
        break;
      }
      case 'L':
        if (row_ >= top_ && row_ <= bottom_) Scroll(row_, bottom_, -n);
        break;
      case 'M':
        if (row_ >= top_ && row_ <= bottom_) Scroll(row_, bottom_, n);
        break;
      case 'S': Scroll(top_, bottom_, n); break;
      case 'T': Scroll(top_, bottom_, -n); break;
      case 'b':
        for (int i = 0; i < n; ++i) Put(last_);
        break;
      case 'r':
        top_ = P(0, 1) - 1;
        bottom_ = P(1, rows_) - 1;
        row_ = col_ = 0;
        break;
      default: break;  // colours, modes, cursor style
    }
  }

  enum State { kText, kEsc, kCsi, kCharset, kString };
  int cols_, rows_;
  std::vector<std::vector<std::string>> cells_;
  int row_ = 0, col_ = 0, saved_row_ = 0, saved_col_ = 0, top_ = 0, bottom_ = 0;
  State state_ = kText;
  std::string params_;
  std::string utf8_;
  int utf8_left_ = 0;
  std::string last_ = " ";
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
