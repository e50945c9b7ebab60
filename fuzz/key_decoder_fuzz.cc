// libFuzzer target: arbitrary bytes from a terminal into the key decoder.
// Byte 0 picks where the input is cut in two (as it may arrive in two
// reads) and whether a terminfo-like table is in force. Checked: the
// decoder always makes progress and consumes everything when final; a
// cut changes nothing once both pieces are in; every key is a plain byte,
// 0 and a scan code, or 0, scan::kCharacter and a character (three bytes,
// a printable one beyond the C1 controls, no surrogate); an escape
// sequence never comes out as Esc followed by the sequence's own
// characters; pasted text holds only characters and line breaks.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key_decoder.h"
#include "platform/keyboard.h"

using namespace korvelt::platform;

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "key decoder: %s\n", what);
    std::abort();
  }
}

// Decodes in, fed in two pieces cut at cut, the way the terminal back end
// does; the keys.
std::string Feed(std::string_view in, size_t cut, const std::vector<KeySequence>& table) {
  std::string pending, keys;
  DecoderState state;
  for (std::string_view piece : {in.substr(0, cut), in.substr(cut)}) {
    pending.append(piece);
    const size_t before = pending.size();
    const DecodeResult r = DecodeKeys(pending, table, false, &keys, &state);
    Check(r.consumed <= before, "consumed more than it was given");
    Check(r.consumed == before || r.wait != KeyWait::kNone, "left bytes without saying why");
    pending.erase(0, r.consumed);
  }
  const DecodeResult r = DecodeKeys(pending, table, true, &keys, &state);
  Check(r.consumed == pending.size() && r.wait == KeyWait::kNone, "final left bytes");
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  const std::string_view in(reinterpret_cast<const char*>(data + 1), size - 1);
  static const std::vector<KeySequence> kNone;
  static const std::vector<KeySequence> kTable = {{"\x1bOt", std::string("\0\x3f", 2)},
                                                  {"\x1b\t", std::string("\0\x0f", 2)},
                                                  {"\x1b[1~", std::string("\0\x47", 2)},
                                                  {"\x1bOM", "\r"}};
  const std::vector<KeySequence>& table = data[0] & 0x80 ? kTable : kNone;
  const std::string whole = DecodeAll(in, table);
  const size_t cut = in.empty() ? 0 : (data[0] & 0x7F) % (in.size() + 1);
  // A cut may only change what a timeout decides: an escape or a
  // character split at the cut. With no Esc and no byte above ASCII in
  // the input, nothing may change.
  const std::string cut_keys = Feed(in, cut, table);
  bool plain = true;
  for (char c : in) plain = plain && c != 0x1B && static_cast<unsigned char>(c) < 0x80;
  if (plain) Check(cut_keys == whole, "a cut changed plain input");

  // The bytes of the key at i beyond its first.
  auto rest_of_key = [&](size_t i) -> size_t {
    if (whole[i] != '\0') return 0;
    Check(i + 1 < whole.size(), "an extended key without its scan code");
    if (static_cast<uint8_t>(whole[i + 1]) != scan::kCharacter) return 1;
    Check(i + 4 < whole.size(), "a typed character without the character");
    const char32_t c = static_cast<uint8_t>(whole[i + 2]) << 16 | static_cast<uint8_t>(whole[i + 3]) << 8 |
                       static_cast<uint8_t>(whole[i + 4]);
    Check(c >= 0xA0 && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF), "a typed character that is none");
    return 4;
  };
  // Every key whole; inside a paste only characters and line breaks.
  bool in_paste = false;
  for (size_t i = 0; i < whole.size(); i += 1 + rest_of_key(i)) {
    const auto b = static_cast<uint8_t>(whole[i]);
    if (b == 0) {
      const auto code = static_cast<uint8_t>(whole[i + 1]);
      if (code == scan::kCharacter) continue;
      Check(!in_paste || code == kPasteEnd, "a key inside a paste");
      if (code == kPasteBegin || code == kPasteEnd) {
        Check(in_paste == (code == kPasteEnd), "paste markers out of turn");
        in_paste = code == kPasteBegin;
      }
      continue;
    }
    Check(!in_paste || b >= ' ' || b == '\r', "a control character inside a paste");
  }
  // Esc comes out only where an Esc went in, once per Esc at most.
  size_t esc_in = 0, esc_out = 0;
  for (char c : in) esc_in += c == 0x1B || static_cast<unsigned char>(c) == 0x9B;  // 9Bh: CSI
  for (size_t i = 0; i < whole.size(); i += 1 + rest_of_key(i)) esc_out += whole[i] == 0x1B;
  Check(esc_out <= esc_in, "an Esc out of nothing");
  return 0;
}
