// The only file that knows about curses.
#define NCURSES_WIDECHAR 1
#include "platform/terminal.h"

#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <map>
#include <utility>

#include "platform/colour_map.h"
#include "platform/cp437.h"
#include "platform/exit.h"
#include "platform/keyboard.h"
#include "platform/machine.h"

#include <curses.h>  // last: curses defines macros

namespace korvelt::platform {

namespace {

// A string capability of the terminal, or nullptr when it has none.
const char* Capability(const char* name) {
  const char* s = tigetstr(const_cast<char*>(name));
  return s && s != reinterpret_cast<char*>(-1) ? s : nullptr;
}

class TerminalBackend final : public internal::Backend {
 public:
  bool Start(const TerminalOptions& options, std::string* error);
  void End();
  bool active() const { return screen_ != nullptr; }

  void Present() override;
  void Poll(bool wait) override;
  void Delay(unsigned ms) override {
    if (ms) napms(static_cast<int>(ms));
  }

 private:
  void Drain();
  void Translate(int status, wint_t ch);
  void DefineExtendedKeys();
  bool LargeEnough() const { return LINES >= kScreenRows && COLS >= kScreenCols; }
  void ShowSizeNotice();
  void DrawCell(int col, int row, Cell cell);
  short PairFor(short fg, short bg);
  attr_t AttributesFor(uint8_t attr, short* pair);
  void ApplyCursor();

  SCREEN* screen_ = nullptr;
  FILE* out_ = nullptr;
  int in_fd_ = -1;
  bool colour_ = false;
  bool many_colours_ = false;
  bool repaint_ = true;        // next Present redraws every cell
  bool notice_shown_ = false;  // the "too small" notice is on the terminal
  Cell shown_[kScreenCells]{};
  std::map<std::pair<short, short>, short> pairs_;
  short next_pair_ = 1;
  int shown_shape_ = -1;  // last cursor style sent: 0 hidden, 1 underline, 2 block
  std::map<int, uint8_t> extended_;  // curses key code -> PC scan code
};

TerminalBackend& Terminal() {
  static TerminalBackend backend;
  return backend;
}

bool TerminalBackend::Start(const TerminalOptions& options, std::string* error) {
  FILE* in = options.in ? options.in : stdin;
  FILE* out = options.out ? options.out : stdout;
  if (!options.in && !options.out && (!isatty(fileno(stdin)) || !isatty(fileno(stdout)))) {
    *error = "KORVELT needs a terminal: standard input and output must be a terminal.";
    return false;
  }
  // Code page 437 is drawn as Unicode, so the terminal must take UTF-8.
  std::setlocale(LC_ALL, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");

  screen_ = newterm(options.term, out, in);
  if (!screen_) {
    const char* term = options.term ? options.term : getenv("TERM");
    *error = std::string("KORVELT cannot use the terminal type \"") + (term ? term : "") + "\".";
    return false;
  }
  set_term(screen_);
  out_ = out;
  in_fd_ = fileno(in);
  raw();  // Ctrl-C, Ctrl-S, Ctrl-Q and Ctrl-Z arrive as keys
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  nodelay(stdscr, TRUE);
  set_escdelay(25);  // a lone Esc answers at once
  colour_ = has_colors();
  if (colour_) {
    start_color();
    many_colours_ = COLORS >= 16;
  }
  pairs_.clear();
  next_pair_ = 1;
  DefineExtendedKeys();
  repaint_ = true;
  notice_shown_ = false;
  shown_shape_ = -1;
  internal::ResetMachine(this, colour_ ? 3 : 7);
  AddExitProc(EndTerminal);
  return true;
}

void TerminalBackend::End() {
  if (!screen_) return;
  set_term(screen_);
  curs_set(1);
  endwin();
  // Back to the terminal's own cursor style.
  if (const char* se = Capability("Se")) std::fputs(se, out_);
  std::fflush(out_);
  delscreen(screen_);
  screen_ = nullptr;
}

void TerminalBackend::DefineExtendedKeys() {
  extended_.clear();
  const std::pair<const char*, uint8_t> names[] = {
      {"kLFT5", scan::kCtrlLeft}, {"kRIT5", scan::kCtrlRight}, {"kEND5", scan::kCtrlEnd},
      {"kHOM5", 119},             {"kNXT5", 118},              {"kPRV5", 132},
  };
  for (auto [name, code] : names) {
    const char* seq = Capability(name);
    if (!seq) continue;
    const int key = key_defined(seq);
    if (key > 0) extended_[key] = code;
  }
  // Cursor keys as a terminal sends them outside keypad mode (CSI rather
  // than SS3). Some terminals send these whatever was asked; read as
  // separate bytes they would be Esc, "[" and a letter.
  const std::pair<const char*, int> normal_mode[] = {
      {"\033[A", KEY_UP},   {"\033[B", KEY_DOWN}, {"\033[C", KEY_RIGHT},
      {"\033[D", KEY_LEFT}, {"\033[H", KEY_HOME}, {"\033[F", KEY_END},
  };
  for (auto [seq, key] : normal_mode)
    if (key_defined(seq) == 0) define_key(seq, key);
}

void TerminalBackend::Poll(bool wait) {
  Drain();
  internal::Machine& m = internal::M();
  while (wait && m.keys.empty() && PendingSignal() == 0) {
    pollfd fds[2] = {{in_fd_, POLLIN, 0}, {SignalWakeFd(), POLLIN, 0}};
    const int n = poll(fds, fds[1].fd >= 0 ? 2 : 1, -1);
    if (n < 0 && errno != EINTR) break;
    if (fds[1].revents & POLLIN) {
      char sink[16];
      while (read(fds[1].fd, sink, sizeof sink) > 0) {
      }
    }
    if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) && !(fds[0].revents & POLLIN)) {
      // The terminal is gone: end as on a hang-up.
      raise(SIGHUP);
      break;
    }
    Drain();  // also picks up KEY_RESIZE after SIGWINCH broke the poll
    if (repaint_ && m.keys.empty()) Present();
  }
}

void TerminalBackend::Drain() {
  for (;;) {
    wint_t ch = 0;
    const int status = wget_wch(stdscr, &ch);
    if (status == ERR) return;
    Translate(status, ch);
  }
}

void TerminalBackend::Translate(int status, wint_t ch) {
  auto key = [](uint8_t b) { internal::M().keys.push_back(b); };
  auto ext = [](uint8_t scan_code) {
    internal::M().keys.push_back(0);
    internal::M().keys.push_back(scan_code);
  };
  if (status == OK) {
    if (ch == 127) return key(kKeyBackspace);
    if (ch == 0) return;  // Ctrl-@ would read as the start of an extended key
    const int b = UnicodeToCp437(static_cast<char32_t>(ch));
    if (b > 0) key(static_cast<uint8_t>(b));
    return;
  }
  switch (ch) {
    case KEY_RESIZE: repaint_ = true; return;
    case KEY_ENTER: return key(kKeyEnter);
    case KEY_BACKSPACE: return key(kKeyBackspace);
    case KEY_BTAB: return ext(scan::kShiftTab);
    case KEY_HOME: case KEY_A1: case KEY_FIND: return ext(scan::kHome);
    case KEY_END: case KEY_C1: case KEY_SELECT: return ext(scan::kEnd);
    case KEY_UP: return ext(scan::kUp);
    case KEY_DOWN: return ext(scan::kDown);
    case KEY_LEFT: return ext(scan::kLeft);
    case KEY_RIGHT: return ext(scan::kRight);
    case KEY_PPAGE: case KEY_A3: return ext(scan::kPgUp);
    case KEY_NPAGE: case KEY_C3: return ext(scan::kPgDn);
    case KEY_IC: return ext(scan::kIns);
    case KEY_DC: return ext(scan::kDel);
    default: break;
  }
  if (ch >= KEY_F(1) && ch <= KEY_F(10)) return ext(static_cast<uint8_t>(scan::kF1 + ch - KEY_F(1)));
  if (ch == KEY_F(11)) return ext(133);
  if (ch == KEY_F(12)) return ext(134);
  if (ch >= KEY_F(13) && ch <= KEY_F(22))  // xterm: Shift-F1..F10
    return ext(static_cast<uint8_t>(scan::kShiftF1 + ch - KEY_F(13)));
  if (ch >= KEY_F(25) && ch <= KEY_F(34))  // xterm: Ctrl-F1..F10
    return ext(static_cast<uint8_t>(scan::kCtrlF1 + ch - KEY_F(25)));
  if (ch == KEY_F(49)) return ext(scan::kAltF1);  // xterm: Alt-F1
  if (const auto it = extended_.find(static_cast<int>(ch)); it != extended_.end())
    return ext(it->second);
  // Anything else (mouse, unknown sequences) is no key at all.
}

short TerminalBackend::PairFor(short fg, short bg) {
  const auto k = std::make_pair(fg, bg);
  if (const auto it = pairs_.find(k); it != pairs_.end()) return it->second;
  if (next_pair_ >= COLOR_PAIRS) return 0;
  const short pair = next_pair_++;
  init_pair(pair, fg, bg);
  pairs_[k] = pair;
  return pair;
}

attr_t TerminalBackend::AttributesFor(uint8_t attr, short* pair) {
  const internal::TermStyle st = internal::MapAttribute(attr, colour_, many_colours_);
  attr_t a = A_NORMAL;
  if (st.bold) a |= A_BOLD;
  if (st.blink) a |= A_BLINK;
  if (st.reverse) a |= A_REVERSE;
  if (st.underline) a |= A_UNDERLINE;
  if (st.invisible) a |= A_INVIS;
  *pair = colour_ ? PairFor(st.fg, st.bg) : 0;
  return a;
}

void TerminalBackend::DrawCell(int col, int row, Cell cell) {
  short pair = 0;
  const attr_t a = AttributesFor(cell.attr, &pair);
  wchar_t wch[2] = {static_cast<wchar_t>(Cp437ToUnicode(cell.ch)), 0};
  cchar_t cc;
  setcchar(&cc, wch, a, pair, nullptr);
  mvadd_wch(row, col, &cc);
}

void TerminalBackend::ShowSizeNotice() {
  erase();
  const std::string notice[] = {
      "KORVELT needs a terminal of at least 80 x 25 characters.",
      "This one is " + std::to_string(COLS) + " x " + std::to_string(LINES) + ".",
      "Please enlarge the window."};
  int row = LINES / 2 - 1;
  if (row < 0) row = 0;
  for (const std::string& line : notice) {
    mvaddnstr(row++, 0, line.c_str(), COLS);
  }
  curs_set(0);
  shown_shape_ = -1;
  refresh();
  notice_shown_ = true;
}

void TerminalBackend::ApplyCursor() {
  const int want = !CursorVisible() ? 0 : CursorIsBlock() ? 2 : 1;
  if (want == shown_shape_) return;
  shown_shape_ = want;
  curs_set(want);
  if (const char* ss = Capability("Ss"); want && ss) {
    // DECSCUSR: 2 = steady block (insert), 4 = steady underline (overwrite).
    std::fputs(tiparm(ss, want == 2 ? 2 : 4), out_);
  }
}

void TerminalBackend::Present() {
  if (!screen_) return;
  if (!LargeEnough()) {
    ShowSizeNotice();
    return;
  }
  if (notice_shown_ || repaint_) {
    clearok(curscr, TRUE);
    erase();
    notice_shown_ = false;
    repaint_ = false;
    for (int i = 0; i < kScreenCells; ++i) {
      shown_[i] = VideoMemory()[i];
      DrawCell(i % kScreenCols, i / kScreenCols, shown_[i]);
    }
  } else {
    const Cell* v = VideoMemory();
    for (int i = 0; i < kScreenCells; ++i) {
      if (v[i].ch == shown_[i].ch && v[i].attr == shown_[i].attr) continue;
      shown_[i] = v[i];
      DrawCell(i % kScreenCols, i / kScreenCols, v[i]);
    }
  }
  move(CursorRow(), CursorCol());
  wnoutrefresh(stdscr);
  doupdate();
  ApplyCursor();
  std::fflush(out_);
}

}  // namespace

bool StartTerminal(const TerminalOptions& options, std::string* error) {
  return Terminal().Start(options, error);
}

void EndTerminal() { Terminal().End(); }

bool TerminalActive() { return Terminal().active(); }

}  // namespace korvelt::platform
