// Bytes from a terminal into PC keys. Pure: no terminal, no clock, no
// locale; the terminal back end feeds it what it read and keeps what is
// left over for the next call.
//
// The result is type-ahead for ReadKey: a plain key is its byte, an
// extended key is 0 and its scan code, a typed character code page 437
// lacks is 0, scan::kCharacter and the character in three bytes, high to
// low (keyboard.h). What the decoder promises:
//   - an escape sequence never arrives as Esc followed by characters: a
//     sequence that is no key (a terminal report, a mouse event, a key the
//     PC has no code for) is swallowed whole;
//   - Esc followed at once by a character is the Alt key of that character
//     (Alt-Q 0/16, Alt-X 0/45, ...), or nothing where the PC has none;
//   - the sequences of the terminal's own description come first, then the
//     forms most terminals send whatever their description says: CSI n ~
//     (Home, Ins, Del, End, PgUp, PgDn, F1..F12), CSI [A..E (the Linux
//     console's F1..F5), SS3 P..S, the xterm modifier forms (CSI 1;5C is
//     Ctrl-Right), rxvt's $ ^ @ forms and SS3 a..d;
//   - modifiers become the PC's Alt, Ctrl or Shift codes, in the BIOS's
//     order of precedence (Alt, then Ctrl, then Shift); where the PC has no
//     code for the combination the key comes without the modifier (Shift
//     with the grey cursor keys, as on the PC) or not at all;
//   - typed text is UTF-8, taken to its code page 437 byte, or where there
//     is none to the key scan::kCharacter followed by the character
//     (keyboard.h); a byte that is no valid UTF-8 is read as Latin-1, and
//     C1 controls are no keys;
//   - pasted text (between the bracketed-paste markers ESC [ 200 ~ and
//     ESC [ 201 ~) comes between the two markers below and holds only
//     text: characters (as typed text is) and line breaks (13, for CR, LF
//     and CR LF alike); a tab is a blank; control characters and escape
//     sequences inside it are dropped, so nothing of a paste is ever a key.
#ifndef KORVELT_PLATFORM_KEY_DECODER_H_
#define KORVELT_PLATFORM_KEY_DECODER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvelt::platform {

// One key sequence a terminal's description names, and the PC key it
// stands for (one byte, or 0 and a scan code).
struct KeySequence {
  std::string bytes;
  std::string key;
};

// The terminal description's key capabilities the decoder takes, with the
// PC key each stands for: kcuu1 Up, khome Home, kf1 F1, kcbt Shift-Tab ...
struct KeyCapability {
  const char* name;
  uint8_t scan;   // extended key, or 0
  uint8_t plain;  // plain key when scan is 0
};
const std::vector<KeyCapability>& KeyCapabilities();

// How long the caller should wait for more bytes before it decodes what is
// left over as final.
enum class KeyWait {
  kNone,      // nothing left over
  kEscape,    // Esc, or Esc and one character: the escape delay
  kSequence,  // an escape sequence begun and not ended: a longer grace
};

struct DecodeResult {
  size_t consumed = 0;  // bytes of input used; the rest starts a key not yet complete
  KeyWait wait = KeyWait::kNone;
};

// Pasted text stands between "\0" kPasteBegin and "\0" kPasteEnd in the
// keys: scan codes that no key has. A paste never holds a 0 byte, so the
// markers cannot be mistaken inside it.
inline constexpr uint8_t kPasteBegin = 0xFE;
inline constexpr uint8_t kPasteEnd = 0xFF;

// What the decoder carries from one call to the next: whether the input
// goes on inside a paste.
struct DecoderState {
  bool in_paste = false;
};

// Decodes the keys at the start of input and appends them to *keys. With
// final false, a key that more bytes could still change (a lone Esc, an
// unfinished sequence or character) is left unconsumed and named in wait;
// with final true (the wait is over) everything is consumed: a lone Esc is
// Esc, Esc and a character is that Alt key, an unfinished sequence is
// dropped. A paste may span calls: state carries it over (null: input that
// starts outside a paste, nothing carried). A paste end that never comes
// is the caller's to close, with ClosePaste, once no byte came for a while.
DecodeResult DecodeKeys(std::string_view input, const std::vector<KeySequence>& table, bool final, std::string* keys,
                        DecoderState* state = nullptr);

// Ends an open paste: appends its end marker to *keys. Nothing when none is
// open.
void ClosePaste(DecoderState* state, std::string* keys);

// All of input as final, for tables of cases.
std::string DecodeAll(std::string_view input, const std::vector<KeySequence>& table = {});

}  // namespace korvelt::platform

#endif  // KORVELT_PLATFORM_KEY_DECODER_H_
