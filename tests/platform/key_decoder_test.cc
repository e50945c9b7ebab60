// The key decoder as a pure function: bytes a terminal sends, PC keys out.
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keyboard.h"

namespace korvelt::platform {
namespace {

std::string X(int scan_code) { return std::string(1, '\0') + static_cast<char>(scan_code); }
std::string P(int byte) { return std::string(1, static_cast<char>(byte)); }
// A typed character code page 437 lacks: its key, and the character behind it.
std::string C(char32_t c) {
  return X(scan::kCharacter) + P(static_cast<int>(c >> 16)) + P(static_cast<int>((c >> 8) & 0xFF)) +
         P(static_cast<int>(c & 0xFF));
}

struct Case {
  std::string typed;
  std::string keys;
};

void ExpectTable(const std::vector<Case>& cases, const std::vector<KeySequence>& table = {}) {
  for (const Case& c : cases)
    EXPECT_EQ(DecodeAll(c.typed, table), c.keys) << "typed " << ::testing::PrintToString(c.typed);
}

TEST(KeyDecoder, PlainKeysAndText) {
  ExpectTable({
      {"a", "a"},
      {"Zz9 ", "Zz9 "},
      {"\r", P(13)},
      {"\t", P(9)},
      {"\x7f", P(8)},  // Backspace as most terminals send it
      {"\b", P(8)},
      {"\x03\x11\x13\x1a", "\x03\x11\x13\x1a"},  // Ctrl-C, -Q, -S, -Z are keys
      {std::string(1, '\0'), X(3)},              // Ctrl-@, as the PC gives it
      {"\xc3\xa9", P(0x82)},                     // é in UTF-8
      {"\xc3\x9f", P(0xE1)},                     // ß
      {"\xe2\x82\xac", C(0x20AC)},               // € has no code page 437 byte
      {"\xc3\xa3", C(0xE3)},                     // ã neither
      {"\xd0\x96", C(0x416)},                    // Cyrillic Zhe
      {"\xf0\x9f\x98\x80", C(0x1F600)},          // beyond 16 bits
      {"\xc2\xa7", C(0xA7)},                     // §: byte 21 of code page 437 is Ctrl-U
      {"\xe2\x98\xba", C(0x263A)},               // ☺ would be Ctrl-A: never that key
      {"\xc2\x85", ""},                          // a C1 control in UTF-8: nothing
      {"\xe9", P(0x82)},                         // é as a Latin-1 byte
      {"\x85", ""},                              // a C1 control: nothing
      {"\xc3(", C(0xC3) + "("},                  // Ã as a Latin-1 byte: no code page 437 letter
  });
}

TEST(KeyDecoder, EscAloneAndAltWithACharacter) {
  ExpectTable({
      {"\x1b", P(27)},
      {"\x1b\x1b", P(27) + P(27)},
      {"\x1bq", X(16)},  // Alt-Q
      {"\x1bQ", X(16)},
      {"\x1bw", X(17)},
      {"\x1b"
       "d",
       X(32)},           // Alt-D
      {"\x1bx", X(45)},  // Alt-X
      {"\x1bm", X(50)},
      {"\x1b"
       "1",
       X(120)},
      {"\x1b!", X(120)},  // a shifted character counts as its key
      {"\x1b"
       "0",
       X(129)},
      {"\x1b-", X(130)},
      {"\x1b=", X(131)},
      {"\x1b\r", X(28)},     // Alt-Enter
      {"\x1b\x7f", X(14)},   // Alt-Backspace
      {"\x1b\t", X(165)},    // Alt-Tab
      {"\x1b ", " "},        // the BIOS gives Alt-Space as a blank
      {"\x1b\x01", ""},      // Alt with a control character: no key
      {"\x1b\xc3\xa9", ""},  // Alt-é: the PC has no code
      {"\x1b[", X(26)},      // typed alone: Alt-[
      {"\x1bO", X(24)},
      {"\x1bP", X(25)},
      {"\x1b]", X(27)},
      {"\x1b\x1bx", P(27) + X(45)},
  });
}

TEST(KeyDecoder, EditingAndFunctionKeysInEveryForm) {
  ExpectTable({
      // CSI n ~
      {"\x1b[1~", X(71)},
      {"\x1b[2~", X(82)},
      {"\x1b[3~", X(83)},
      {"\x1b[4~", X(79)},
      {"\x1b[5~", X(73)},
      {"\x1b[6~", X(81)},
      {"\x1b[7~", X(71)},
      {"\x1b[8~", X(79)},
      {"\x1b[11~", X(59)},
      {"\x1b[12~", X(60)},
      {"\x1b[13~", X(61)},
      {"\x1b[14~", X(62)},
      {"\x1b[15~", X(63)},
      {"\x1b[17~", X(64)},
      {"\x1b[18~", X(65)},
      {"\x1b[19~", X(66)},
      {"\x1b[20~", X(67)},
      {"\x1b[21~", X(68)},
      {"\x1b[23~", X(133)},
      {"\x1b[24~", X(134)},
      {"\x1b[25~", X(86)},
      {"\x1b[26~", X(87)},
      {"\x1b[28~", X(88)},
      {"\x1b[29~", X(89)},
      {"\x1b[31~", X(90)},
      {"\x1b[34~", X(93)},
      // CSI and SS3 letters
      {"\x1b[A", X(72)},
      {"\x1b[B", X(80)},
      {"\x1b[C", X(77)},
      {"\x1b[D", X(75)},
      {"\x1b[H", X(71)},
      {"\x1b[F", X(79)},
      {"\x1bOA", X(72)},
      {"\x1bOB", X(80)},
      {"\x1bOC", X(77)},
      {"\x1bOD", X(75)},
      {"\x1bOH", X(71)},
      {"\x1bOF", X(79)},
      {"\x1bOP", X(59)},
      {"\x1bOQ", X(60)},
      {"\x1bOR", X(61)},
      {"\x1bOS", X(62)},
      {"\x1b[Z", X(15)},
      // The Linux console's F1..F5
      {"\x1b[[A", X(59)},
      {"\x1b[[C", X(61)},
      {"\x1b[[E", X(63)},
      {"\x1b[[Z", ""},
      // The keypad in application mode
      {"\x1bOM", P(13)},
      {"\x1bOp", "0"},
      {"\x1bOy", "9"},
      {"\x1bOk", "+"},
      {"\x1bOn", "."},
      {"\x1bOE", ""},
      {"\x1b[E", ""},
      {"\x1b[G", ""},
  });
}

TEST(KeyDecoder, ModifiersBecomeThePcCodesWhereThePcHasThem) {
  ExpectTable({
      {"\x1b[1;5C", X(116)},  // Ctrl-Right
      {"\x1b[1;5D", X(115)},  // Ctrl-Left
      {"\x1b[1;5F", X(117)},  // Ctrl-End
      {"\x1b[1;5H", X(119)},  // Ctrl-Home
      {"\x1b[1;5A", X(141)},  // Ctrl-Up
      {"\x1b[1;5B", X(145)},
      {"\x1b[5;5~", X(132)},  // Ctrl-PgUp
      {"\x1b[6;5~", X(118)},  // Ctrl-PgDn
      {"\x1b[3;5~", X(147)},  // Ctrl-Del
      {"\x1b[2;5~", X(146)},
      {"\x1b[1;3A", X(152)},  // Alt-Up
      {"\x1b[3;3~", X(163)},  // Alt-Del
      {"\x1b[1;9D", X(155)},  // Meta counts as Alt
      {"\x1b[1;2A", X(72)},   // Shift with a grey key: the key itself, as on the PC
      {"\x1b[6;2~", X(81)},
      {"\x1b[1;2P", X(84)},    // Shift-F1
      {"\x1b[1;5P", X(94)},    // Ctrl-F1
      {"\x1b[1;3P", X(104)},   // Alt-F1
      {"\x1b[1;6P", X(94)},    // Ctrl outranks Shift
      {"\x1b[1;7C", X(157)},   // Alt outranks Ctrl
      {"\x1b[15;2~", X(88)},   // Shift-F5
      {"\x1b[21;5~", X(103)},  // Ctrl-F10
      {"\x1b[17;3~", X(109)},  // Alt-F6
      {"\x1b[23;5~", X(137)},  // Ctrl-F11
      {"\x1b[24;3~", X(140)},  // Alt-F12
      {"\x1bO2P", X(84)},      // the SS3 form of a modifier
      {"\x1bO5C", X(116)},
      {"\x1b[1;3Z", X(15)},
      // rxvt: $ Shift, ^ Ctrl, @ Ctrl-Shift; SS3 a..d Ctrl, CSI a..d Shift
      {"\x1b[7$", X(71)},
      {"\x1b[7^", X(119)},
      {"\x1b[8^", X(117)},
      {"\x1b[5^", X(132)},
      {"\x1b[11^", X(94)},
      {"\x1b[2@", X(146)},
      {"\x1b[3$", X(83)},
      {"\x1bOa", X(141)},
      {"\x1bOd", X(115)},
      {"\x1bOc", X(116)},
      {"\x1b[a", X(72)},
      {"\x1b[d", X(75)},
      // Esc before a key's sequence: Alt with that key
      {"\x1b\x1b[A", X(152)},
      {"\x1b\x1bOP", X(104)},
      {"\x1b\x1b[5~", X(153)},
      {"\x1b\x1b[Z", ""},  // Alt-Shift-Tab: no code
      // The kitty and modifyOtherKeys forms of typed characters
      {"\x1b[97;3u", X(30)},
      {"\x1b[97;5u", P(1)},
      {"\x1b[27;5;97~", P(1)},
      {"\x1b[27u", P(27)},
      {"\x1b[13;3u", X(28)},
      {"\x1b[233u", P(0x82)},
      {"\x1b[8364u", C(0x20AC)},
      {"\x1b[8364;5u", ""},  // Ctrl-€: no key
      {"\x1b[133u", ""},     // a C1 control
  });
}

TEST(KeyDecoder, WhatIsNoKeyIsSwallowedWhole) {
  ExpectTable({
      {"\x1b[?64;1;2;6;9;15;18;21;22c", ""},  // device attributes
      {"\x1b[>41;367;0c", ""},                // secondary device attributes
      {"\x1b[0n", ""},                        // status report
      {"\x1b[12;40R", ""},                    // cursor position report
      {"\x1b[?1;2$y", ""},                    // mode report
      {"\x1b[I", ""},                         // focus in
      {"\x1b[O", ""},                         // focus out
      {"\x1b[<0;10;5M", ""},                  // mouse, SGR form
      {"\x1b[M !!", ""},                      // mouse, old form: three raw bytes
      {"\x1b[201~", ""},                      // a paste end outside a paste
      {"\x1b[200;5~", ""},                    // no paste begin
      {"\x1b[99~", ""},                       // a key the PC has not
      {"\x1b[9;5~", ""},
      {"\x1b[2 q", ""},                          // intermediates: never a key
      {"\x1b]11;rgb:0000/0000/0000\x1b\\", ""},  // colour report, ST
      {"\x1b]10;rgb:ffff/ffff/ffff\x07", ""},    // ..., BEL
      {"\x1bP1$r2 q\x1b\\", ""},                 // DCS reply
      {"\x1b_Gi=1;OK\x1b\\", ""},                // APC
      {"\x1bP>|xterm(367)\x1b\\", ""},
      {"\x9b"
       "A",
       X(72)},  // 8-bit CSI
      {"\x9b?6c", ""},
      {"\x90"
       "abc\x9c",
       ""},  // 8-bit DCS ... ST
      // A broken sequence is dropped up to the byte that broke it; that
      // byte is a key of its own.
      {"\x1b[1\r", P(13)},
      {"\x1b[\r", X(26) + P(13)},
      {"\x1bO\r", X(24) + P(13)},
      {"\x1b[1;", ""},       // cut short, and nothing more came
      {"\x1b]0;title", ""},  // an unended string, nothing more came
      // What follows a sequence is typed text again
      {"\x1b[1~x", X(71) + "x"},
      {"\x1b[?6cab", "ab"},
      {"\x1b]0;t\x07q", "q"},
  });
}

// Every CSI and SS3 with any final byte gives at most one key, an extended
// one or an Enter, a digit or sign of the keypad; never an Esc, never a
// character of the sequence itself.
TEST(KeyDecoder, NoSequenceEverBecomesEscAndCharacters) {
  const char* const params[] = {"", "1", "1;2", "1;5", "5;3", "?1", ">0;1", "12;40", "3:2"};
  for (const char* p : params) {
    for (int f = 0x40; f <= 0x7E; ++f) {
      for (const char* intro : {"\x1b[", "\x1bO"}) {
        const std::string typed = std::string(intro) + p + static_cast<char>(f);
        const std::string keys = DecodeAll(typed);
        SCOPED_TRACE(::testing::PrintToString(typed) + " -> " + ::testing::PrintToString(keys));
        EXPECT_EQ(keys.find('\x1b'), std::string::npos);
        const bool one_key = keys.empty() || (keys.size() == 2 && keys[0] == '\0') ||
                             (keys.size() == 1 &&
                              (keys[0] == '\r' || std::string("0123456789*+,-./=").find(keys[0]) != std::string::npos));
        EXPECT_TRUE(one_key);
      }
    }
  }
  for (int c = 0; c < 0x80; ++c) {  // Esc and any ASCII byte
    const std::string keys = DecodeAll(std::string("\x1b") + static_cast<char>(c));
    if (c == 0x1B) continue;
    EXPECT_TRUE(keys.empty() || keys == " " || (keys.size() == 2 && keys[0] == '\0'))
        << "Esc + " << c << " -> " << ::testing::PrintToString(keys);
  }
}

TEST(KeyDecoder, TheTerminalsOwnSequencesComeFirst) {
  const std::vector<KeySequence> vt100 = {{"\x1bOt", X(63)}, {"\x1bOx", X(68)}};  // kf5, kf10
  const std::vector<KeySequence> linux_console = {{"\x1b\t", X(15)}};             // kcbt
  ExpectTable({{"\x1bOt", X(63)}, {"\x1bOx", X(68)}, {"\x1bOp", "0"}}, vt100);
  ExpectTable({{"\x1bOt", "4"}});
  ExpectTable({{"\x1b\t", X(15)}, {"\x1bx", X(45)}}, linux_console);
  ExpectTable({{"\x1b\t", X(165)}});
}

// Pasted text between its markers is text only: characters, line breaks
// (13) and blanks for tabs; no control character, no Esc, no key.
TEST(KeyDecoder, PastedTextIsTextOnly) {
  const std::string B = X(kPasteBegin), E = X(kPasteEnd);
  ExpectTable({
      {"\x1b[200~abc\x1b[201~", B + "abc" + E},
      {"\x1b[200~a\rb\nc\r\nd\n\re\x1b[201~", B + "a\rb\rc\rd\r\re" + E},
      {"\x1b[200~a\tb\x1b[201~", B + "a b" + E},
      {"\x1b[200~x\x03\x11\x17\x1a\x08\x7f\x01\x0cy\x1b[201~", B + "xy" + E},
      {"\x1b[200~a\x1b[Ab\x1b[6~c\x1bOPd\x1b[31me\x1b\x1b[201~", B + "abcde" + E},
      {"\x1b[200~a\x1bqb\x1b\rc\x1b]0;t\x07"
       "d\x1b[201~",
       B + "abcd" + E},  // Alt keys, a title
      // é, € (no byte of code page 437), é as Latin-1, a C1 control.
      {"\x1b[200~\xc3\xa9\xe2\x82\xac\xe9\x85\x1b[201~", B + P(0x82) + C(U'€') + P(0x82) + E},
      {"\x1b[200~a\x1b[200~b\x1b[201~c\x1b[201~d", B + "ab" + E + "cd"},  // no nesting
      {"\x1b[200~q\x1b[201~q", B + "q" + E + "q"},
      {"\x1b\x1b[200~x\x1b[201~", P(27) + B + "x" + E},  // Esc typed just before
      {"\x9b"
       "200~x\x9b"
       "201~",
       B + "x" + E},  // 8-bit CSI
      // The end has not come (yet): the paste stays open; a broken end
      // marker is dropped.
      {"\x1b[200~abc", B + "abc"},
      {"\x1b[200~abc\x1b[20", B + "abc"},
      {"\x1b[200~abc\x1b[20x~", B + "abc~"},
  });
  // Once the wait is over, the caller closes a paste whose end never came.
  DecoderState state;
  std::string keys;
  DecodeKeys("\x1b[200~ab", {}, true, &keys, &state);
  EXPECT_TRUE(state.in_paste);
  ClosePaste(&state, &keys);
  EXPECT_FALSE(state.in_paste);
  ClosePaste(&state, &keys);  // nothing open: nothing more
  DecodeKeys("\x1b[Ac", {}, true, &keys, &state);
  EXPECT_EQ(keys, B + "ab" + E + X(72) + "c");
}

// What the terminal back end sees: bytes in pieces, the decoder told
// whether more may come.
TEST(KeyDecoder, UnfinishedInputWaitsAndTheRestFollowsLater) {
  struct Pieces {
    std::string input;
    size_t consumed;
    KeyWait wait;
    std::string keys;
  } cases[] = {
      {"\x1b", 0, KeyWait::kEscape, ""},
      {"\x1b[", 0, KeyWait::kEscape, ""},
      {"\x1bO", 0, KeyWait::kEscape, ""},
      {"\x1b\x1b", 0, KeyWait::kEscape, ""},
      {"\x1b[1", 0, KeyWait::kSequence, ""},
      {"\x1b[1;5", 0, KeyWait::kSequence, ""},
      {"\x1b[[", 0, KeyWait::kSequence, ""},
      {"\x1b]11;rgb:00", 0, KeyWait::kSequence, ""},
      {"ab\x1b[2", 2, KeyWait::kSequence, "ab"},
      {"\xc3", 0, KeyWait::kEscape, ""},
      {"x\xe2\x82", 1, KeyWait::kEscape, "x"},
      {"\x1b[A", 3, KeyWait::kNone, X(72)},
      {"\x1bq", 2, KeyWait::kNone, X(16)},
      {"\x1b[200~ab\r", 8, KeyWait::kEscape, X(kPasteBegin) + "ab"},  // LF may follow
      {"\x1b[200~ab\x1b[20", 8, KeyWait::kSequence, X(kPasteBegin) + "ab"},
      {"\x1b[20", 0, KeyWait::kSequence, ""},
  };
  for (const Pieces& c : cases) {
    std::string keys;
    const DecodeResult r = DecodeKeys(c.input, {}, false, &keys);
    SCOPED_TRACE(::testing::PrintToString(c.input));
    EXPECT_EQ(r.consumed, c.consumed);
    EXPECT_EQ(r.wait, c.wait);
    EXPECT_EQ(keys, c.keys);
  }

  // A sequence arriving in pieces is still one key; a paste arriving in
  // pieces, markers cut in two among them, is still one paste.
  const struct {
    std::string whole, keys;
  } pieces[] = {
      {"a\x1b[1;5Cb\x1b[3~\xc3\xa9\x1bOP", "a" + X(116) + "b" + X(83) + P(0x82) + X(59)},
      {"k\x1b[200~ab\r\ncd\xc3\xa9\x1b[Ax\x1b[201~\x1b[A",
       "k" + X(kPasteBegin) + "ab\rcd" + P(0x82) + "x" + X(kPasteEnd) + X(72)},
  };
  for (const auto& p : pieces) {
    for (size_t cut = 0; cut <= p.whole.size(); ++cut) {
      std::string pending, keys;
      DecoderState state;
      for (const std::string& piece : {p.whole.substr(0, cut), p.whole.substr(cut)}) {
        pending += piece;
        pending.erase(0, DecodeKeys(pending, {}, false, &keys, &state).consumed);
      }
      pending.erase(0, DecodeKeys(pending, {}, true, &keys, &state).consumed);
      EXPECT_EQ(keys, p.keys) << ::testing::PrintToString(p.whole) << " cut at " << cut;
      EXPECT_TRUE(pending.empty());
      EXPECT_FALSE(state.in_paste);
    }
  }

  // A terminfo sequence begun: wait for the rest.
  std::string keys;
  const DecodeResult r = DecodeKeys("\x1b\x4f", {{"\x1bOt", X(63)}}, false, &keys);
  EXPECT_EQ(r.consumed, 0u);
  EXPECT_EQ(r.wait, KeyWait::kEscape);
}

}  // namespace
}  // namespace korvelt::platform
