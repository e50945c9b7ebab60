/*
 * Serves as the in-process back end for tests: PushScript parses a script into a queue of items,
 * each one whole key or one window size. Each blocking Poll hands out exactly one item, so the
 * program only gets script keys while it waits for one. Type-ahead from PushKeys, PushKey and
 * PushPaste goes straight into the machine's key queue instead. The read-back functions turn video
 * cells into code page 437 bytes or UTF-8 text. StartHeadless must run first, since it clears the
 * script and resets every fake the tests rely on.
 */
#include "platform/headless.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/code_page.h"
#include "platform/cp437.h"
#include "platform/file.h"
#include "platform/key_decoder.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/printer.h"

namespace korvelt::platform {

namespace {

// std::_Exit skips atexit handlers and destructors, so a test stuck waiting for a key ends at once
// with code 125.
void DefaultExhausted() {
  std::fputs("headless: key script exhausted\n", stderr);
  std::fflush(stderr);
  std::_Exit(125);
}

// Keys of the script are typed one whole key (one or two bytes) per key
// wait, as a person would; only PushKeys' type-ahead is there before the
// program asks for it. A size in the script is the terminal's window
// changing between two keys: asked for at that key wait, as a terminal the
// program follows asks.
struct ScriptItem {
  std::string keys;
  int cols = 0, rows = 0;  // a size, when keys is empty
};

class HeadlessBackend final : public internal::Backend {
 public:
  void Present() override {}
  // Non-blocking polls consume nothing, which keeps KeyPressed blind to script keys until a real
  // wait. When the script is empty, the handler may append script items or queue type-ahead; if it
  // does neither, the default handler ends the process.
  void Poll(bool wait) override {
    if (!wait) return;
    if (script_.empty()) {
      exhausted_();
      if (script_.empty()) {
        if (!internal::M().keys.empty()) return;  // the handler typed ahead
        DefaultExhausted();
      }
    }
    // The item is copied before pop_front, because a reference to the front would dangle once it
    // is popped.
    const ScriptItem item = script_.front();
    script_.pop_front();
    if (item.keys.empty()) {
      internal::RequestScreenSize(item.cols, item.rows);
    } else {
      PushKeys(item.keys);
    }
  }
  void Busy() override {}
  void Delay(unsigned) override {}

  // The script is consumed from the front, one item per blocking Poll.
  std::deque<ScriptItem> script_;
  ScriptExhaustedHandler exhausted_ = DefaultExhausted;
};

HeadlessBackend& Headless() {
  static HeadlessBackend backend;
  return backend;
}

struct NamedKey {
  const char* name;
  uint8_t scan;  // 0: plain key `plain`
  uint8_t plain;
};

constexpr NamedKey kNamedKeys[] = {
    {"Enter", 0, 13},
    {"Esc", 0, 27},
    {"Tab", 0, 9},
    {"BS", 0, 8},
    {"Up", scan::kUp, 0},
    {"Down", scan::kDown, 0},
    {"Left", scan::kLeft, 0},
    {"Right", scan::kRight, 0},
    {"Home", scan::kHome, 0},
    {"End", scan::kEnd, 0},
    {"PgUp", scan::kPgUp, 0},
    {"PgDn", scan::kPgDn, 0},
    {"Ins", scan::kIns, 0},
    {"Del", scan::kDel, 0},
    {"Alt-F1", scan::kAltF1, 0},
    {"Ctrl-Left", scan::kCtrlLeft, 0},
    {"Ctrl-Right", scan::kCtrlRight, 0},
    {"Ctrl-End", scan::kCtrlEnd, 0},
    {"Shift-Tab", scan::kShiftTab, 0},
    {"{", 0, '{'},
};

// Returns the key's bytes, or an empty string for an unknown name. Exact table names are tried
// first, then function-key families, then Ctrl-letters, then one UTF-8 character.
std::string KeyFromName(const std::string& name) {
  for (const NamedKey& k : kNamedKeys) {
    if (name != k.name) continue;
    if (k.scan) return std::string(1, '\0') + static_cast<char>(k.scan);
    return std::string(1, static_cast<char>(k.plain));
  }
  // Only 1 to 10 are accepted, and they map onto consecutive scan codes from first: "Shift-F3"
  // gives "\0" followed by kShiftF1 + 2. Limiting the digits to two keeps stoi in range.
  auto fkey = [&](const std::string& prefix, uint8_t first) -> std::string {
    if (name.rfind(prefix, 0) != 0) return {};
    const std::string digits = name.substr(prefix.size());
    if (digits.empty() || digits.size() > 2) return {};
    for (char c : digits)
      if (c < '0' || c > '9') return {};
    const int n = std::stoi(digits);
    if (n < 1 || n > 10) return {};
    return std::string(1, '\0') + static_cast<char>(first + n - 1);
  };
  for (auto [prefix, first] :
       {std::pair<const char*, uint8_t>{"F", scan::kF1}, {"Shift-F", scan::kShiftF1}, {"Ctrl-F", scan::kCtrlF1}}) {
    const std::string k = fkey(prefix, first);
    if (!k.empty()) return k;
  }
  // This matches exactly "Ctrl-" followed by one capital letter, for example "Ctrl-Q".
  if (name.size() == 6 && name.rfind("Ctrl-", 0) == 0 && name[5] >= 'A' && name[5] <= 'Z')
    return std::string(1, static_cast<char>(CtrlKey(name[5])));
  // One character beyond ASCII, in UTF-8: typed as a terminal sends it.
  if (const Utf8Char u = Utf8CharAt(name); u.c >= 0x80 && u.length == name.size()) return DecodeAll(name);
  return {};
}

// "Size 132x43": the columns and rows named.
bool ScreenSizeFromName(const std::string& name, int* cols, int* rows) {
  // The check needs exactly three conversions. "Size 132x43" yields 3, while "Size 132x43z" fills
  // end as well and yields 4, so trailing text is rejected.
  char x = 0, end = 0;
  return name.rfind("Size ", 0) == 0 && std::sscanf(name.c_str() + 5, "%d%c%d%c", cols, &x, rows, &end) == 3 &&
         x == 'x' && *cols > 0 && *rows > 0;
}

}  // namespace

void StartHeadless() {
  HeadlessBackend& h = Headless();
  // Clearing the script and handler here keeps a previous test's leftover keys and handler from
  // reaching the next one.
  h.script_.clear();
  h.exhausted_ = DefaultExhausted;
  internal::ResetMachine(&h, 3);
  ClearFakeClock();
  SetFileFaultHook(nullptr);
  FailAllocationsAfter(-1);
  SetLargestFreeBlock(0);
  SetPrinterDevice("/dev/lp0");
  SetPrinterStatusOverride(-1);
}

void SetHeadlessMonochrome(bool mono) {
  // Mode 7 goes with the monochrome cursor shape, so both follow the same flag.
  internal::M().video_mode = mono ? 7 : 3;
  SetCursorShape(mono ? cursor_shape::kMonoOverwrite : cursor_shape::kOverwrite);
}

void PushKeys(std::string_view bytes) { internal::QueueKeys(bytes, true); }

// The byte is appended raw, without the processing QueueKeys applies.
void PushKey(uint8_t byte) { internal::M().keys.push_back(internal::QueuedKey{byte, 0}); }

void PushExtended(uint8_t scan_code) {
  PushKey(0);
  PushKey(scan_code);
}

void PushPaste(std::string_view text) {
  // The text is framed by the paste begin and end extended keys, the same markers a terminal's
  // bracketed paste decodes to.
  const std::string begin{'\0', static_cast<char>(kPasteBegin)};
  const std::string end{'\0', static_cast<char>(kPasteEnd)};
  internal::QueueKeys(begin + std::string(text) + end, true);
}

void PushScript(std::string_view script) {
  HeadlessBackend& h = Headless();
  for (size_t i = 0; i < script.size(); ++i) {
    if (script[i] != '{') {
      h.script_.push_back(ScriptItem{std::string(1, script[i])});
      continue;
    }
    // "{{}" is a literal brace; otherwise a name up to the closing brace.
    const size_t close = script.find('}', i + 2);
    const std::string name(
        script.substr(i + 1, close == std::string_view::npos ? std::string_view::npos : close - i - 1));
    i = close;
    if (int cols = 0, rows = 0; ScreenSizeFromName(name, &cols, &rows)) {
      // A size item carries an empty key string, which is how Poll tells it apart from a key.
      h.script_.push_back(ScriptItem{"", cols, rows});
      continue;
    }
    // An unclosed brace counts as unknown and aborts.
    const std::string key = close == std::string_view::npos ? "" : KeyFromName(name);
    if (key.empty()) {
      std::fprintf(stderr, "headless: unknown key {%s} in script\n", name.c_str());
      std::abort();
    }
    h.script_.push_back(ScriptItem{key});
  }
}

// This counts bytes, not keys: an extended key in the script adds 2, and a size item adds 0.
size_t PendingKeyCount() {
  size_t n = internal::M().keys.size();
  for (const ScriptItem& k : Headless().script_) n += k.keys.size();
  return n;
}

void SetScriptExhaustedHandler(ScriptExhaustedHandler handler) {
  // Passing null restores the default handler.
  Headless().exhausted_ = handler ? handler : DefaultExhausted;
}

unsigned long KeyWaitCount() { return internal::M().key_waits; }

std::string ScreenRow(int row0) {
  std::string row(static_cast<size_t>(ScreenCols()), ' ');
  for (int x = 0; x < ScreenCols(); ++x) row[x] = static_cast<char>(VideoCell(x, row0).ch);
  return row;
}

namespace {

// count cells of row0 from col0 as UTF-8: each cell's character beyond
// code page 437, or its byte's.
std::string CellsUtf8(int col0, int row0, int count) {
  std::string out;
  // The loop stops at the screen edge, so a request reaching past the last column returns fewer
  // cells.
  for (int x = col0; x < col0 + count && x < ScreenCols(); ++x) {
    const Cell& c = VideoCell(x, row0);
    // A cell's own glyph wins over its code page 437 byte.
    AppendUtf8(out, c.glyph ? c.glyph : Cp437ToUnicode(c.ch));
  }
  return out;
}

}  // namespace

std::string ScreenRowUtf8(int row0) { return CellsUtf8(0, row0, ScreenCols()); }

std::string ScreenRowText(int row0) {
  int end = ScreenCols();
  // Trailing cells count as blank only when they carry no glyph and hold a space or NUL.
  while (end > 0) {
    const Cell& c = VideoCell(end - 1, row0);
    if (c.glyph || (c.ch != ' ' && c.ch != '\0')) break;
    --end;
  }
  return CellsUtf8(0, row0, end);
}

std::string ScreenText() {
  std::string text;
  for (int y = 0; y < ScreenRows(); ++y) text += ScreenRowText(y) + "\n";
  return text;
}

uint8_t AttrAt(int col0, int row0) { return VideoCell(col0, row0).attr; }
uint8_t CharAt(int col0, int row0) { return VideoCell(col0, row0).ch; }

std::string TextAt(int col0, int row0, int length) { return CellsUtf8(col0, row0, length); }

}  // namespace korvelt::platform
