// The only file that knows about curses. Curses draws; the keys are read
// from the terminal here and decoded by key_decoder.h, so that no sequence
// ever reaches the program as Esc and characters.
#define NCURSES_WIDECHAR 1
#include "platform/terminal.h"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstring>
#include <cwchar>
#include <ctime>
#include <map>
#include <utility>
#include <vector>

#include "platform/colour_map.h"
#include "platform/cp437.h"
#include "platform/exit.h"
#include "platform/key_decoder.h"
#include "platform/keyboard.h"
#include "platform/machine.h"

#include <curses.h>  // last: curses and terminfo define macros
#include <term.h>

namespace korvelt::platform {

namespace {

// How long bytes that may begin a longer key are held back before they are
// decoded as they stand: a lone Esc answers within the first; an escape
// sequence cut in two on its way gets the second.
constexpr long kEscapeGraceMs = 30;
constexpr long kSequenceGraceMs = 300;
// A paste whose end marker never comes ends after this long without a
// byte; until then what arrives is pasted text, never keys.
constexpr long kPasteGraceMs = 1000;

// Bracketed paste: the terminal marks what the operator pastes.
constexpr char kPasteModeOn[] = "\033[?2004h";
constexpr char kPasteModeOff[] = "\033[?2004l";

// While busy, the input is looked at and the clock read every stride-th
// poll; the stride doubles while polls come faster than every 2 ms and
// halves when they come slower than every 8 ms.
constexpr int kMaxStride = 4096;

// A clock that costs no system call; a few milliseconds of resolution.
long NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return static_cast<long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// A string capability of the terminal, or nullptr when it has none.
const char* Capability(const char* name) {
  const char* s = tigetstr(const_cast<char*>(name));
  return s && s != reinterpret_cast<char*>(-1) && *s ? s : nullptr;
}

FILE* g_tputs_out = nullptr;
int PutToOut(int c) { return std::fputc(c, g_tputs_out); }

// Writes a capability (with its padding) straight to out, after curses has
// flushed its own output.
void Emit(FILE* out, const char* s) {
  if (!s) return;
  g_tputs_out = out;
  tputs(s, 1, PutToOut);
}

// What a code page 437 byte is drawn as.
struct Glyph {
  wchar_t ch;
  bool acs;  // ch is a letter of the terminal's alternate character set
};

class TerminalBackend final : public internal::Backend {
 public:
  bool Start(const TerminalOptions& options, std::string* error);
  void End();
  bool active() const { return screen_ != nullptr; }

  void Present() override;
  void Poll(bool wait) override;
  void Busy() override;
  void Delay(unsigned ms) override {
    if (ms) napms(static_cast<int>(ms));
  }

 private:
  void Service(long now);
  void Leave(bool with_banner);
  void Suspend();
  // True unless the terminal says another process group has it.
  bool InForeground() const {
    const pid_t owner = tcgetpgrp(in_fd_);
    return owner < 0 || owner == getpgrp();
  }
  bool ReadAvailable(long now);
  void Decode(bool final);
  long PasteGraceLeft(long now) const;
  void Resize();
  bool Changed() const;
  // A key wait that ends for another screen size (keyboard.h:
  // WaitForKeyOrResize) has one to end for.
  static bool ResizeWakes() { return internal::M().wake_on_resize && ScreenResizePending(); }
  void MakeGlyphs(bool utf8);
  void MakeKeyTable();
  bool LargeEnough() const { return LINES >= kScreenRows && COLS >= kScreenCols; }
  void ShowSizeNotice();
  void DrawCell(int col, int row, Cell cell);
  wchar_t Shown(char16_t glyph) const;
  short PairFor(short fg, short bg);
  attr_t AttributesFor(uint8_t attr, short* pair);
  int WantedCursor() const { return !CursorVisible() ? 0 : CursorIsBlock() ? 2 : 1; }
  void ApplyCursor();

  SCREEN* screen_ = nullptr;
  FILE* out_ = nullptr;
  int in_fd_ = -1;
  bool colour_ = false;
  bool many_colours_ = false;
  bool alternate_screen_ = false;
  std::string banner_;
  int busy_update_ms_ = 250;

  bool follow_size_ = false;
  bool repaint_ = true;        // next Present redraws every cell
  bool notice_shown_ = false;  // the "too small" notice is on the terminal
  std::vector<Cell> shown_;    // video memory as the terminal shows it
  int shown_cols_ = 0, shown_rows_ = 0;
  int shown_col_ = -1, shown_row_ = -1;
  std::map<std::pair<short, short>, short> pairs_;
  short next_pair_ = 1;
  int shown_shape_ = -1;  // last cursor style sent: 0 hidden, 1 underline, 2 block
  bool style_sent_ = false;
  Glyph glyphs_[256]{};
  bool utf8_ = false;

  std::vector<KeySequence> table_;  // the terminfo entry's key sequences
  std::string pending_;             // bytes read and not yet decoded
  KeyWait pending_wait_ = KeyWait::kNone;
  DecoderState decoder_;
  long last_byte_ms_ = 0;

  int stride_ = 1;
  int countdown_ = 1;
  long last_check_ms_ = 0;
  long last_present_ms_ = 0;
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
  // Only the character set follows the operator's locale; numbers are
  // formatted the same everywhere.
  std::setlocale(LC_CTYPE, "");
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

  const char* term = options.term ? options.term : getenv("TERM");
  const std::string refusal = std::string("KORVELT cannot use the terminal type \"") + (term ? term : "") + "\".";
  // The entry is looked at first: an unknown one, or one that cannot place
  // the cursor (nothing could be seen on it), is refused before curses
  // takes the terminal.
  int status = 0;
  if (setupterm(const_cast<char*>(options.term), fileno(out), &status) != OK) {
    *error = refusal;
    return false;
  }
  const bool addressable = Capability("cup") != nullptr;
  del_curterm(cur_term);
  SCREEN* screen = addressable ? newterm(options.term, out, in) : nullptr;
  if (!screen) {
    *error = refusal;
    return false;
  }
  set_term(screen);
  screen_ = screen;
  out_ = out;
  in_fd_ = fileno(in);
  raw();  // Ctrl-C, Ctrl-S, Ctrl-Q and Ctrl-Z arrive as keys
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  typeahead(-1);  // draw the whole update even while keys wait
  colour_ = has_colors();
  many_colours_ = false;
  if (colour_) {
    start_color();
    many_colours_ = COLORS >= 16;
  }
  alternate_screen_ = Capability("smcup") != nullptr;
  banner_ = options.banner;
  busy_update_ms_ = options.busy_update_ms;
  follow_size_ = options.follow_size;
  pairs_.clear();
  next_pair_ = 1;
  MakeGlyphs(utf8);
  MakeKeyTable();
  pending_.clear();
  pending_wait_ = KeyWait::kNone;
  decoder_ = DecoderState{};
  repaint_ = true;
  notice_shown_ = false;
  shown_.clear();
  shown_cols_ = shown_rows_ = 0;
  shown_shape_ = -1;
  shown_col_ = shown_row_ = -1;
  style_sent_ = false;
  stride_ = countdown_ = 1;
  last_check_ms_ = last_present_ms_ = NowMs();
  // The terminal sends the sequences its entry lists only in keypad
  // transmit mode.
  Emit(out_, Capability("smkx"));
  std::fputs(kPasteModeOn, out_);
  std::fflush(out_);
  InstallResizeHandler();  // after newterm: the resize is handled here
  InstallStopHandler();    // and so is job control's stop
  internal::ResetMachine(this, colour_ ? 3 : 7);
  if (follow_size_) SetScreenSize(COLS, LINES);
  AddExitProc(EndTerminal);
  return true;
}

void TerminalBackend::Leave(bool with_banner) {
  set_term(screen_);
  curs_set(1);
  endwin();
  Emit(out_, Capability("rmkx"));
  std::fputs(kPasteModeOff, out_);
  // The cursor style back to the terminal's own (DECSCUSR 0), only when
  // the program changed it.
  if (const char* ss = Capability("Ss"); ss && style_sent_) Emit(out_, tiparm(ss, 0));
  style_sent_ = false;
  if (!alternate_screen_) {
    // The program's screen would stay where the shell was: clear it and
    // put back what stood there before the full screen.
    Emit(out_, Capability("clear"));
    if (with_banner && !banner_.empty()) {
      std::fputs(banner_.c_str(), out_);
      std::fputc('\n', out_);
    }
  }
  std::fflush(out_);
}

void TerminalBackend::End() {
  if (!screen_) return;
  Leave(true);
  delscreen(screen_);
  screen_ = nullptr;
}

void TerminalBackend::Suspend() {
  Leave(false);
  // Continued in the background (bg), the terminal is the shell's: stop
  // again until it is ours (fg).
  do {
    StopProcess();
  } while (!InForeground());
  // Continued: the terminal taken again as at the start (curses goes back
  // to its mode at the next update), at whatever size it has now, and the
  // screen drawn again as it was.
  Emit(out_, Capability("smkx"));
  std::fputs(kPasteModeOn, out_);
  std::fflush(out_);
  Resize();
  shown_shape_ = -1;
  Present();
}

void TerminalBackend::MakeGlyphs(bool utf8) {
  utf8_ = utf8;
  for (int b = 0; b < 256; ++b) {
    const char32_t u = Cp437ToUnicode(static_cast<uint8_t>(b));
    Glyph& g = glyphs_[b];
    if (utf8) {
      g = Glyph{static_cast<wchar_t>(u), false};
      continue;
    }
    if (u < 0x7F) {
      g = Glyph{static_cast<wchar_t>(u), false};
      continue;
    }
    // A character of the locale's own set, when it is one byte that no
    // terminal takes for a control.
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    const size_t n = std::wcrtomb(bytes, static_cast<wchar_t>(u), &state);
    if (n == 1 && static_cast<unsigned char>(bytes[0]) >= 0xA0) {
      g = Glyph{static_cast<wchar_t>(u), false};
      continue;
    }
    const NarrowGlyph narrow = Cp437Narrow(static_cast<uint8_t>(b));
    g = narrow.acs ? Glyph{static_cast<wchar_t>(narrow.acs), true} : Glyph{static_cast<wchar_t>(narrow.ascii), false};
  }
}

void TerminalBackend::MakeKeyTable() {
  table_.clear();
  for (const KeyCapability& cap : KeyCapabilities()) {
    const char* seq = Capability(cap.name);
    if (!seq || seq[0] != '\033' || seq[1] == '\0') continue;
    std::string key =
        cap.scan ? std::string(1, '\0') + static_cast<char>(cap.scan) : std::string(1, static_cast<char>(cap.plain));
    table_.push_back(KeySequence{seq, std::move(key)});
  }
}

void TerminalBackend::Resize() {
  winsize ws{};
  if (ioctl(fileno(out_), TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) resize_term(ws.ws_row, ws.ws_col);
  if (follow_size_) internal::RequestScreenSize(COLS, LINES);
  repaint_ = true;
}

// False when the terminal is gone.
bool TerminalBackend::ReadAvailable(long now) {
  for (int rounds = 0; rounds < 64; ++rounds) {
    pollfd p{in_fd_, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return true;
    if (p.revents & POLLIN) {
      char buffer[4096];
      const ssize_t n = read(in_fd_, buffer, sizeof buffer);
      if (n > 0) {
        pending_.append(buffer, static_cast<size_t>(n));
        last_byte_ms_ = now;
        continue;
      }
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
      return false;  // end of input, or EIO from a pty whose other side closed
    }
    return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
  }
  return true;
}

void TerminalBackend::Decode(bool final) {
  if (pending_.empty()) return;
  std::string keys;
  const DecodeResult r = DecodeKeys(pending_, table_, final, &keys, &decoder_);
  pending_.erase(0, r.consumed);
  pending_wait_ = r.wait;
  // While the size notice shows, the operator cannot see what a key would
  // do: it does nothing.
  internal::QueueKeys(keys, LargeEnough());
}

// The grace left before an open paste is taken as ended, in ms; -1 when
// none is open or bytes wait to be decoded.
long TerminalBackend::PasteGraceLeft(long now) const {
  if (!decoder_.in_paste || !pending_.empty()) return -1;
  const long left = last_byte_ms_ + kPasteGraceMs - now;
  return left < 0 ? 0 : left;
}

void TerminalBackend::Service(long now) {
  if (TakeStop() && screen_) Suspend();
  if (TakeResize() && screen_) Resize();
  const size_t before = pending_.size();
  if (!ReadAvailable(now)) {
    raise(SIGHUP);  // the terminal is gone: end as on a hang-up
    return;
  }
  if (pending_.size() != before) Decode(false);
  if (!pending_.empty()) {
    const long grace = pending_wait_ == KeyWait::kSequence ? kSequenceGraceMs : kEscapeGraceMs;
    if (now - last_byte_ms_ >= grace) Decode(true);
  }
  if (PasteGraceLeft(now) == 0) {
    std::string end;
    ClosePaste(&decoder_, &end);
    internal::QueueKeys(end, true);
  }
}

void TerminalBackend::Poll(bool wait) {
  stride_ = countdown_ = 1;  // the next busy poll looks at the input at once
  internal::Machine& m = internal::M();
  Service(NowMs());
  while (wait && m.keys.empty() && PendingSignal() == 0 && !ResizeWakes()) {
    int timeout = -1;
    if (!pending_.empty()) {
      const long grace = pending_wait_ == KeyWait::kSequence ? kSequenceGraceMs : kEscapeGraceMs;
      const long left = last_byte_ms_ + grace - NowMs();
      timeout = left < 1 ? 1 : static_cast<int>(left);
    } else if (const long left = PasteGraceLeft(NowMs()); left >= 0) {
      timeout = left < 1 ? 1 : static_cast<int>(left);
    }
    pollfd fds[2] = {{in_fd_, POLLIN, 0}, {SignalWakeFd(), POLLIN, 0}};
    const int n = poll(fds, fds[1].fd >= 0 ? 2 : 1, timeout);
    if (n < 0 && errno != EINTR) break;
    if (fds[1].fd >= 0 && (fds[1].revents & POLLIN)) {
      char sink[16];
      while (read(fds[1].fd, sink, sizeof sink) > 0) {
      }
    }
    if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) && !(fds[0].revents & POLLIN)) {
      raise(SIGHUP);
      break;
    }
    Service(NowMs());
    // A screen about to be laid out again is drawn once, at its new size.
    if (repaint_ && m.keys.empty() && !ResizeWakes()) Present();
  }
}

void TerminalBackend::Busy() {
  if (--countdown_ > 0) return;
  const long now = NowMs();
  const long since = now - last_check_ms_;
  if (since < 2 && stride_ < kMaxStride) {
    stride_ *= 2;
  } else if (since > 8 && stride_ > 1) {
    stride_ /= 2;
  }
  countdown_ = stride_;
  last_check_ms_ = now;
  Service(now);
  if (now - last_present_ms_ >= busy_update_ms_ && Changed()) Present();
}

bool TerminalBackend::Changed() const {
  if (repaint_) return true;
  if (notice_shown_) return LargeEnough();
  if (CursorCol() != shown_col_ || CursorRow() != shown_row_ || WantedCursor() != shown_shape_) return true;
  if (ScreenCols() != shown_cols_ || ScreenRows() != shown_rows_) return true;
  return std::memcmp(VideoMemory(), shown_.data(), shown_.size() * sizeof(Cell)) != 0;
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
  attr_t a = AttributesFor(cell.attr, &pair);
  wchar_t wch[2] = {0, 0};
  if (cell.glyph) {
    wch[0] = Shown(cell.glyph);
  } else {
    const Glyph& g = glyphs_[cell.ch];
    if (g.acs) a |= A_ALTCHARSET;
    wch[0] = g.ch;
  }
  cchar_t cc;
  setcchar(&cc, wch, a, pair, nullptr);
  mvadd_wch(row, col, &cc);
}

// A character beyond code page 437 as the terminal can show it in one
// cell: itself, or where it cannot (a character of two cells or none, one
// outside the locale's set), a stand-in.
wchar_t TerminalBackend::Shown(char16_t glyph) const {
  const auto c = static_cast<wchar_t>(glyph);
  if (utf8_) return wcwidth(c) == 1 ? c : L'?';
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  if (std::wcrtomb(bytes, c, &state) == 1 && static_cast<unsigned char>(bytes[0]) >= 0xA0 && wcwidth(c) == 1) return c;
  return static_cast<wchar_t>(NarrowStandIn(glyph));
}

void TerminalBackend::ShowSizeNotice() {
  erase();
  const std::string notice[] = {"KORVELT needs a terminal of at least 80 x 25 characters.",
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
  const int want = WantedCursor();
  if (want == shown_shape_) return;
  shown_shape_ = want;
  curs_set(want);
  if (const char* ss = Capability("Ss"); want && ss) {
    // DECSCUSR: 2 = steady block (insert), 4 = steady underline (overwrite).
    std::fputs(tiparm(ss, want == 2 ? 2 : 4), out_);
    style_sent_ = true;
  }
}

void TerminalBackend::Present() {
  if (!screen_) return;
  last_present_ms_ = NowMs();
  if (!LargeEnough()) {
    if (!notice_shown_ || repaint_) ShowSizeNotice();
    repaint_ = false;
    return;
  }
  const int cols = ScreenCols(), rows = ScreenRows();
  const Cell* v = VideoMemory();
  // The part of the screen the terminal holds: all of it, but while a
  // terminal that shrank waits for the program to take its new size.
  const int fit_cols = std::min(cols, COLS), fit_rows = std::min(rows, LINES);
  if (notice_shown_ || repaint_ || cols != shown_cols_ || rows != shown_rows_) {
    clearok(curscr, TRUE);
    erase();
    notice_shown_ = false;
    repaint_ = false;
    shown_.assign(v, v + cols * rows);
    shown_cols_ = cols;
    shown_rows_ = rows;
    for (int y = 0; y < fit_rows; ++y)
      for (int x = 0; x < fit_cols; ++x) DrawCell(x, y, v[y * cols + x]);
  } else {
    for (int y = 0; y < rows; ++y) {
      for (int x = 0; x < cols; ++x) {
        const int i = y * cols + x;
        if (v[i].ch == shown_[i].ch && v[i].attr == shown_[i].attr && v[i].glyph == shown_[i].glyph) continue;
        shown_[i] = v[i];
        if (x < fit_cols && y < fit_rows) DrawCell(x, y, v[i]);
      }
    }
  }
  shown_col_ = CursorCol();
  shown_row_ = CursorRow();
  move(std::min(shown_row_, LINES - 1), std::min(shown_col_, COLS - 1));
  wnoutrefresh(stdscr);
  doupdate();
  ApplyCursor();
  std::fflush(out_);
}

}  // namespace

bool StartTerminal(const TerminalOptions& options, std::string* error) { return Terminal().Start(options, error); }

void EndTerminal() { Terminal().End(); }

bool TerminalActive() { return Terminal().active(); }

}  // namespace korvelt::platform
