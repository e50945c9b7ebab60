#include "platform/key_decoder.h"

#include <vector>

#include "platform/code_page.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"

namespace korvelt::platform {

namespace {

constexpr char kEsc = 0x1B;

std::string Ext(uint8_t scan_code) {
  std::string k(1, '\0');
  k += static_cast<char>(scan_code);
  return k;
}

std::string Plain(uint8_t byte) { return std::string(1, static_cast<char>(byte)); }

// Typed text beyond ASCII: its code page 437 byte where it has one above
// ASCII, else the key scan::kCharacter with the character behind it.
std::string Typed(char32_t c) {
  const int b = UnicodeToCp437(c);
  if (b >= 0x80) return Plain(static_cast<uint8_t>(b));
  std::string k = Ext(scan::kCharacter);
  for (int shift = 16; shift >= 0; shift -= 8) k += static_cast<char>((c >> shift) & 0xFF);
  return k;
}

// The PC's codes of an extended key with Shift, Ctrl or Alt held; 0 where
// the PC has none.
struct Variants {
  uint8_t base, shift, ctrl, alt;
};

constexpr Variants kVariants[] = {
    {scan::kHome, scan::kHome, 119, 151},
    {scan::kUp, scan::kUp, 141, 152},
    {scan::kPgUp, scan::kPgUp, 132, 153},
    {scan::kLeft, scan::kLeft, 115, 155},
    {scan::kRight, scan::kRight, 116, 157},
    {scan::kEnd, scan::kEnd, 117, 159},
    {scan::kDown, scan::kDown, 145, 160},
    {scan::kPgDn, scan::kPgDn, 118, 161},
    {scan::kIns, scan::kIns, 146, 162},
    {scan::kDel, scan::kDel, 147, 163},
    {133, 135, 137, 139},
    {134, 136, 138, 140},  // F11, F12
    {scan::kShiftTab, scan::kShiftTab, 0, 0},
};

// xterm's modifier parameter: 1 + (1 shift, 2 alt, 4 ctrl, 8 meta).
struct Mods {
  bool shift = false, alt = false, ctrl = false;
};

Mods ModsFromParameter(int m) {
  Mods mods;
  if (m < 2) return mods;
  const int bits = m - 1;
  mods.shift = bits & 1;
  mods.alt = (bits & 2) || (bits & 8);
  mods.ctrl = bits & 4;
  return mods;
}

// An extended key with modifiers, Alt before Ctrl before Shift.
std::string WithMods(uint8_t scan_code, Mods mods) {
  if (scan_code >= scan::kF1 && scan_code <= scan::kF10) {
    const int n = scan_code - scan::kF1;
    if (mods.alt) return Ext(static_cast<uint8_t>(scan::kAltF1 + n));
    if (mods.ctrl) return Ext(static_cast<uint8_t>(scan::kCtrlF1 + n));
    if (mods.shift) return Ext(static_cast<uint8_t>(scan::kShiftF1 + n));
    return Ext(scan_code);
  }
  for (const Variants& v : kVariants) {
    if (v.base != scan_code) continue;
    const uint8_t code = mods.alt ? v.alt : mods.ctrl ? v.ctrl : mods.shift ? v.shift : v.base;
    return code ? Ext(code) : std::string();
  }
  return mods.alt || mods.ctrl ? std::string() : Ext(scan_code);
}

// The Alt scan codes of the PC keyboard by the character on the key (US
// layout; a shifted character counts as its key).
uint8_t AltScan(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  static constexpr struct {
    char c;
    uint8_t scan;
  } kTable[] = {
      {'Q', 16},  {'W', 17},  {'E', 18},  {'R', 19},  {'T', 20},  {'Y', 21},  {'U', 22},  {'I', 23},  {'O', 24},
      {'P', 25},  {'[', 26},  {'{', 26},  {']', 27},  {'}', 27},  {'A', 30},  {'S', 31},  {'D', 32},  {'F', 33},
      {'G', 34},  {'H', 35},  {'J', 36},  {'K', 37},  {'L', 38},  {';', 39},  {':', 39},  {'\'', 40}, {'"', 40},
      {'`', 41},  {'~', 41},  {'\\', 43}, {'|', 43},  {'Z', 44},  {'X', 45},  {'C', 46},  {'V', 47},  {'B', 48},
      {'N', 49},  {'M', 50},  {',', 51},  {'<', 51},  {'.', 52},  {'>', 52},  {'/', 53},  {'?', 53},  {'1', 120},
      {'!', 120}, {'2', 121}, {'@', 121}, {'3', 122}, {'#', 122}, {'4', 123}, {'$', 123}, {'5', 124}, {'%', 124},
      {'6', 125}, {'^', 125}, {'7', 126}, {'&', 126}, {'8', 127}, {'*', 127}, {'9', 128}, {'(', 128}, {'0', 129},
      {')', 129}, {'-', 130}, {'_', 130}, {'=', 131}, {'+', 131},
  };
  for (const auto& e : kTable)
    if (e.c == c) return e.scan;
  return 0;
}

// Alt with a plain byte: the PC's code, or nothing.
std::string AltKey(uint8_t c) {
  if (c == ' ') return Plain(' ');  // the BIOS gives Alt-Space as a blank
  if (c == '\r') return Ext(28);
  if (c == 8 || c == 127) return Ext(14);
  if (c == '\t') return Ext(165);
  if (c == kEsc) return Ext(1);
  if (c > ' ' && c < 127) {
    if (const uint8_t s = AltScan(static_cast<char>(c))) return Ext(s);
  }
  return {};
}

// A typed character (code point) with modifiers, as the kitty and
// modifyOtherKeys forms report it.
std::string CharWithMods(long code, Mods mods) {
  if (code < 0 || code > 0x10FFFF) return {};
  if (code == '\t' && mods.shift && !mods.alt && !mods.ctrl) return Ext(scan::kShiftTab);
  if (code >= 0x80) {
    // No key with Alt or Ctrl, for a C1 control or for a surrogate.
    if (mods.alt || mods.ctrl || code < 0xA0 || (code >= 0xD800 && code <= 0xDFFF)) return {};
    return Typed(static_cast<char32_t>(code));
  }
  const auto c = static_cast<uint8_t>(code);
  if (c < ' ' && c != 8 && c != '\t' && c != '\r' && c != kEsc) return {};
  if (mods.alt) return AltKey(c);
  if (mods.ctrl) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return Plain(c & 0x1F);
    if (c == '\r') return Plain('\n');
    if (c == '\t') return Ext(148);
    if (c == 8 || c == 127) return Plain(127);
    if (c == '@' || c == ' ' || c == '2') return Ext(3);
    if (c == '[' || c == ']' || c == '\\') return Plain(c & 0x1F);
    return {};
  }
  if (c == 127) return Plain(kKeyBackspace);
  return Plain(c);
}

// CSI n ~ (and rxvt's n $, n ^, n @): the key numbered n.
uint8_t TildeKey(int n) {
  switch (n) {
    case 1:
    case 7: return scan::kHome;
    case 2: return scan::kIns;
    case 3: return scan::kDel;
    case 4:
    case 8: return scan::kEnd;
    case 5: return scan::kPgUp;
    case 6: return scan::kPgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return static_cast<uint8_t>(scan::kF1 + n - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return static_cast<uint8_t>(scan::kF1 + n - 12);
    case 23: return 133;  // F11
    case 24:
      return 134;  // F12
    // The Linux console and rxvt: Shift-F3..F10 (Shift-F1 and F2 share
    // F11's and F12's numbers and read as those).
    case 25:
    case 26: return static_cast<uint8_t>(scan::kShiftF1 + 2 + n - 25);
    case 28:
    case 29: return static_cast<uint8_t>(scan::kShiftF1 + 4 + n - 28);
    case 31:
    case 32:
    case 33:
    case 34: return static_cast<uint8_t>(scan::kShiftF1 + 6 + n - 31);
    default: return 0;
  }
}

// The cursor-key finals shared by CSI and SS3.
uint8_t LetterKey(char f) {
  switch (f) {
    case 'A': return scan::kUp;
    case 'B': return scan::kDown;
    case 'C': return scan::kRight;
    case 'D': return scan::kLeft;
    case 'H': return scan::kHome;
    case 'F': return scan::kEnd;
    case 'P':
    case 'Q':
    case 'R':
    case 'S': return static_cast<uint8_t>(scan::kF1 + f - 'P');
    default: return 0;
  }
}

// Numeric parameters separated by ";" (sub-parameters after ":" dropped);
// an empty one is -1.
std::vector<long> Parameters(std::string_view p) {
  std::vector<long> out;
  long value = -1;
  bool sub = false;
  for (char c : p) {
    if (c == ';') {
      out.push_back(value);
      value = -1;
      sub = false;
    } else if (c == ':') {
      sub = true;
    } else if (c >= '0' && c <= '9' && !sub) {
      value = (value < 0 ? 0 : value) * 10 + (c - '0');
      if (value > 0x10FFFF) value = 0x10FFFF + 1;
    }
  }
  out.push_back(value);
  return out;
}

long Param(const std::vector<long>& p, size_t i, long fallback) { return i < p.size() && p[i] >= 0 ? p[i] : fallback; }

std::string CsiKey(std::string_view params, char final) {
  if (!params.empty() && (params[0] == '<' || params[0] == '=' || params[0] == '>' || params[0] == '?'))
    return {};  // reports and mouse events
  const std::vector<long> p = Parameters(params);
  switch (final) {
    case '~':
    case '^':
    case '$':
    case '@': {
      const long n = Param(p, 0, 0);
      if (final == '~' && p.size() == 1 && (n == 200 || n == 201))  // bracketed paste
        return Ext(n == 200 ? kPasteBegin : kPasteEnd);
      if (final == '~' && n == 27 && p.size() >= 3)  // xterm modifyOtherKeys
        return CharWithMods(Param(p, 2, -1), ModsFromParameter(static_cast<int>(Param(p, 1, 1))));
      const uint8_t key = TildeKey(static_cast<int>(n));
      if (!key) return {};
      Mods mods = ModsFromParameter(static_cast<int>(Param(p, 1, 1)));
      if (final == '^' || final == '@') mods.ctrl = true;
      if (final == '$' || final == '@') mods.shift = true;
      return WithMods(key, mods);
    }
    case 'A':
    case 'B':
    case 'C':
    case 'D':
    case 'H':
    case 'F':
    case 'P':
    case 'Q':
    case 'R':
    case 'S': {
      // With two parameters the first is 1; anything else (a cursor
      // position report ends in "R") is no key.
      if (p.size() >= 2 && Param(p, 0, 1) != 1) return {};
      const long m = p.size() >= 2 ? Param(p, 1, 1) : Param(p, 0, 1);
      return WithMods(LetterKey(final), ModsFromParameter(static_cast<int>(m)));
    }
    case 'Z': return Ext(scan::kShiftTab);
    case 'a':
    case 'b':
    case 'c':
    case 'd': {  // rxvt: Shift with the cursor keys
      Mods shift;
      shift.shift = true;
      return WithMods(LetterKey(static_cast<char>(final - 'a' + 'A')), shift);
    }
    case 'u':  // the kitty keyboard form
      return CharWithMods(Param(p, 0, -1), ModsFromParameter(static_cast<int>(Param(p, 1, 1))));
    default: return {};
  }
}

std::string Ss3Key(std::string_view params, char final) {
  const std::vector<long> p = Parameters(params);
  const Mods mods = ModsFromParameter(static_cast<int>(p.back() < 0 ? 1 : p.back()));
  if (const uint8_t key = LetterKey(final)) return WithMods(key, mods);
  if (final >= 'a' && final <= 'd') {  // rxvt: Ctrl with the cursor keys
    Mods ctrl = mods;
    ctrl.ctrl = true;
    return WithMods(LetterKey(static_cast<char>(final - 'a' + 'A')), ctrl);
  }
  if (final == 'M') return Plain(kKeyEnter);
  if (final >= 'j' && final <= 'y') return Plain(static_cast<uint8_t>("*+,-./0123456789"[final - 'j']));
  if (final == 'X') return Plain('=');
  return {};
}

// One step of decoding: a key (possibly none) taken from the first length
// bytes, or a request for more bytes.
struct Step {
  size_t length = 0;
  std::string key;
  bool more = false;
  KeyWait wait = KeyWait::kNone;
};

Step Key(size_t length, std::string key = {}) { return Step{length, std::move(key), false, KeyWait::kNone}; }
Step More(KeyWait wait) { return Step{0, {}, true, wait}; }

bool IsPasteMarker(std::string_view key) {
  return key.size() == 2 && key[0] == '\0' &&
         (static_cast<uint8_t>(key[1]) == kPasteBegin || static_cast<uint8_t>(key[1]) == kPasteEnd);
}

// A UTF-8 character at the start of in; a byte that begins none is taken as
// Latin-1. The key is the character typed (Typed); a C1 control is none.
Step Character(std::string_view in, bool final) {
  const Utf8Char u = Utf8CharAt(in);
  if (u.incomplete && !final) return More(KeyWait::kEscape);
  if (u.length == 0) {
    const auto lead = static_cast<uint8_t>(in[0]);
    if (lead < 0xA0) return Key(1);  // a C1 control: no key
    return Key(1, Typed(lead));
  }
  if (u.c < 0xA0) return Key(u.length);  // a C1 control written in UTF-8
  return Key(u.length, Typed(u.c));
}

// A control string (DCS, OSC, SOS, PM, APC) from its body at start to its
// end: ST, BEL, or CAN/SUB that cancel it. Nothing of it is a key.
Step ControlString(std::string_view in, size_t start, bool final, bool eight_bit) {
  constexpr size_t kLongest = 4096;
  for (size_t i = start; i < in.size(); ++i) {
    const auto b = static_cast<uint8_t>(in[i]);
    if (b == 0x07 || b == 0x18 || b == 0x1A) return Key(i + 1);
    if (eight_bit && b == 0x9C) return Key(i + 1);
    if (b == 0x1B) {
      if (i + 1 == in.size()) return final ? Key(in.size()) : More(KeyWait::kSequence);
      return Key(in[i + 1] == '\\' ? i + 2 : i);  // any other escape ends it too
    }
    if (i - start >= kLongest) return Key(i);
  }
  return final ? Key(in.size()) : More(KeyWait::kSequence);
}

// After CSI (ESC [ or the 8-bit 9Bh) at start.
Step Csi(std::string_view in, size_t start, bool final, bool esc_form) {
  const size_t n = in.size();
  if (start == n) {
    if (!final) return More(KeyWait::kEscape);
    return Key(n, esc_form ? AltKey('[') : std::string());
  }
  if (in[start] == '[') {  // the Linux console's F1..F5
    if (start + 1 == n) return final ? Key(n) : More(KeyWait::kSequence);
    const char f = in[start + 1];
    return Key(start + 2, f >= 'A' && f <= 'E' ? Ext(static_cast<uint8_t>(scan::kF1 + f - 'A')) : std::string());
  }
  if (in[start] == 'M') {  // a mouse report in the old form: three raw bytes follow
    if (n < start + 4) return final ? Key(n) : More(KeyWait::kSequence);
    return Key(start + 4);
  }
  size_t i = start;
  while (i < n && in[i] >= 0x30 && in[i] <= 0x3F) ++i;
  const std::string_view params = in.substr(start, i - start);
  // rxvt ends Shift with the editing keys in "$", which is otherwise an
  // intermediate byte: a single number and "$" is such a key.
  if (i < n && in[i] == '$' && !params.empty() && params.find_first_not_of("0123456789") == std::string_view::npos)
    return Key(i + 1, CsiKey(params, '$'));
  const size_t inter = i;
  while (i < n && in[i] >= 0x20 && in[i] <= 0x2F) ++i;
  if (i == n) return final ? Key(n) : More(i == start ? KeyWait::kEscape : KeyWait::kSequence);
  const auto f = static_cast<uint8_t>(in[i]);
  if (f < 0x40 || f > 0x7E) {
    // Not a sequence after all: Esc and "[" were Alt-[; a broken one is
    // dropped up to the byte that broke it.
    if (i == start) return Key(start, esc_form ? AltKey('[') : std::string());
    return Key(i);
  }
  if (i != inter) return Key(i + 1);  // intermediates: no key has them
  return Key(i + 1, CsiKey(params, static_cast<char>(f)));
}

// After SS3 (ESC O or the 8-bit 8Fh) at start.
Step Ss3(std::string_view in, size_t start, bool final, bool esc_form) {
  const size_t n = in.size();
  if (start == n) {
    if (!final) return More(KeyWait::kEscape);
    return Key(n, esc_form ? AltKey('O') : std::string());
  }
  size_t i = start;
  while (i < n && in[i] >= 0x30 && in[i] <= 0x3F) ++i;
  if (i == n) return final ? Key(n) : More(KeyWait::kSequence);
  const auto f = static_cast<uint8_t>(in[i]);
  if (f < 0x40 || f > 0x7E) {
    if (i == start) return Key(start, esc_form ? AltKey('O') : std::string());
    return Key(i);
  }
  return Key(i + 1, Ss3Key(in.substr(start, i - start), static_cast<char>(f)));
}

// The key of a sequence the terminal's description names, longest first;
// More when in is the beginning of one and bytes may still come.
bool TableMatch(std::string_view in, const std::vector<KeySequence>& table, bool final, Step* step) {
  size_t best = 0;
  const KeySequence* found = nullptr;
  bool prefix = false;
  for (const KeySequence& e : table) {
    if (e.bytes.empty()) continue;
    if (in.substr(0, e.bytes.size()) == e.bytes) {
      if (e.bytes.size() > best) {
        best = e.bytes.size();
        found = &e;
      }
    } else if (e.bytes.size() > in.size() && std::string_view(e.bytes).substr(0, in.size()) == in) {
      prefix = true;
    }
  }
  if (found) {
    *step = Key(best, found->key);
    return true;
  }
  if (prefix && !final) {
    *step = More(in.size() <= 2 ? KeyWait::kEscape : KeyWait::kSequence);
    return true;
  }
  return false;
}

Step Escape(std::string_view in, const std::vector<KeySequence>& table, bool final) {
  Step step;
  if (TableMatch(in, table, final, &step)) return step;
  const size_t n = in.size();
  if (n == 1) return final ? Key(1, Plain(kKeyEsc)) : More(KeyWait::kEscape);
  const auto c = static_cast<uint8_t>(in[1]);
  switch (c) {
    case '[': return Csi(in, 2, final, true);
    case 'O': return Ss3(in, 2, final, true);
    case 'P':
    case ']':
    case '_':
    case '^':
    case 'X':
      // A control string when more follows at once; typed alone, the Alt key.
      if (n == 2) return final ? Key(2, AltKey(c)) : More(KeyWait::kEscape);
      return ControlString(in, 2, final, false);
    case kEsc: {
      if (n == 2) return final ? Key(1, Plain(kKeyEsc)) : More(KeyWait::kEscape);
      if (in[2] != '[' && in[2] != 'O') return Key(1, Plain(kKeyEsc));
      // Esc before a key's sequence: that key with Alt.
      const Step inner = Escape(in.substr(1), table, final);
      if (inner.more) return inner;
      // Esc before a paste marker: Esc typed just before the paste.
      if (IsPasteMarker(inner.key)) return Key(1, Plain(kKeyEsc));
      std::string key;
      if (inner.key.size() == 2 && inner.key[0] == '\0') {
        Mods alt;
        alt.alt = true;
        key = WithMods(static_cast<uint8_t>(inner.key[1]), alt);
      }
      return Key(1 + inner.length, key);
    }
    default: break;
  }
  if (c >= 0x80) {  // Alt with a non-ASCII character: the PC has no code
    const Step ch = Character(in.substr(1), final);
    if (ch.more) return ch;
    return Key(1 + ch.length);
  }
  return Key(2, AltKey(c));
}

Step One(std::string_view in, const std::vector<KeySequence>& table, bool final) {
  const auto b = static_cast<uint8_t>(in[0]);
  if (b == 0x1B) return Escape(in, table, final);
  if (b == 0) return Key(1, Ext(3));  // Ctrl-@, as the PC gives it
  if (b == 127) return Key(1, Plain(kKeyBackspace));
  if (b < 0x80) return Key(1, Plain(b));
  switch (b) {  // 8-bit controls from a terminal set to send them
    case 0x9B: return Csi(in, 1, final, false);
    case 0x8F: return Ss3(in, 1, final, false);
    case 0x90:
    case 0x9D:
    case 0x98:
    case 0x9E:
    case 0x9F: return ControlString(in, 1, final, true);
    default: break;
  }
  return Character(in, final);
}

// One step inside a paste: a character, a line break, the end marker, or
// nothing. Whatever else a sequence inside the paste would be (Esc, a
// key, a report) is dropped whole.
Step PasteStep(std::string_view in, const std::vector<KeySequence>& table, bool final) {
  const auto b = static_cast<uint8_t>(in[0]);
  if (b == 0x1B || b == 0x9B) {
    const Step step = One(in, table, final);
    if (step.more || step.key == Ext(kPasteEnd)) return step;
    return Key(step.length);
  }
  if (b == '\r') {
    if (in.size() == 1 && !final) return More(KeyWait::kEscape);  // LF may follow
    return Key(in.size() > 1 && in[1] == '\n' ? 2 : 1, Plain(kKeyEnter));
  }
  if (b == '\n') return Key(1, Plain(kKeyEnter));
  if (b == '\t') return Key(1, Plain(' '));
  if (b < 0x20 || b == 0x7F) return Key(1);
  if (b < 0x80) return Key(1, Plain(b));
  return Character(in, final);
}

}  // namespace

const std::vector<KeyCapability>& KeyCapabilities() {
  static const std::vector<KeyCapability> caps = [] {
    std::vector<KeyCapability> c = {
        {"kcuu1", scan::kUp, 0},
        {"kcud1", scan::kDown, 0},
        {"kcub1", scan::kLeft, 0},
        {"kcuf1", scan::kRight, 0},
        {"khome", scan::kHome, 0},
        {"kend", scan::kEnd, 0},
        {"kich1", scan::kIns, 0},
        {"kdch1", scan::kDel, 0},
        {"kpp", scan::kPgUp, 0},
        {"knp", scan::kPgDn, 0},
        {"kcbt", scan::kShiftTab, 0},
        {"kfnd", scan::kHome, 0},
        {"kslt", scan::kEnd, 0},
        {"kent", 0, kKeyEnter},
        // Shift with the grey keys gives the plain key, as on the PC.
        {"kri", scan::kUp, 0},
        {"kind", scan::kDown, 0},
        {"kLFT", scan::kLeft, 0},
        {"kRIT", scan::kRight, 0},
        {"kHOM", scan::kHome, 0},
        {"kEND", scan::kEnd, 0},
        {"kIC", scan::kIns, 0},
        {"kDC", scan::kDel, 0},
        {"kPRV", scan::kPgUp, 0},
        {"kNXT", scan::kPgDn, 0},
    };
    static const char* const kF[] = {"kf1", "kf2", "kf3", "kf4",  "kf5",  "kf6",
                                     "kf7", "kf8", "kf9", "kf10", "kf11", "kf12"};
    for (int i = 0; i < 10; ++i) c.push_back({kF[i], static_cast<uint8_t>(scan::kF1 + i), 0});
    c.push_back({kF[10], 133, 0});
    c.push_back({kF[11], 134, 0});
    return c;
  }();
  return caps;
}

DecodeResult DecodeKeys(std::string_view input, const std::vector<KeySequence>& table, bool final, std::string* keys,
                        DecoderState* state) {
  DecoderState own;
  DecoderState& st = state ? *state : own;
  size_t i = 0;
  while (i < input.size()) {
    const std::string_view rest = input.substr(i);
    const Step step = st.in_paste ? PasteStep(rest, table, final) : One(rest, table, final);
    if (step.more) return DecodeResult{i, step.wait};
    i += step.length;
    if (IsPasteMarker(step.key)) {
      // A marker counts only where it changes something: a second begin
      // inside a paste and an end outside one are dropped.
      const bool begin = static_cast<uint8_t>(step.key[1]) == kPasteBegin;
      if (begin == st.in_paste) continue;
      st.in_paste = begin;
    }
    keys->append(step.key);
  }
  return DecodeResult{i, KeyWait::kNone};
}

void ClosePaste(DecoderState* state, std::string* keys) {
  if (!state->in_paste) return;
  state->in_paste = false;
  keys->append(Ext(kPasteEnd));
}

std::string DecodeAll(std::string_view input, const std::vector<KeySequence>& table) {
  std::string keys;
  DecoderState state;
  DecodeKeys(input, table, true, &keys, &state);
  return keys;
}

}  // namespace korvelt::platform
