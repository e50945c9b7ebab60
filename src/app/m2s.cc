/*
 * Converts a message record to and from flmsg's text file format. ParseFlmsg splits a file into
 * header entries, a form name and field entries. RadiogramFromFlmsg turns those into a
 * blank-filled record through an Importer, which decodes UTF-8 to code page 437, splits address
 * blocks, dates and text, and writes a note for everything it changes or drops. The other way,
 * RadiogramToFlmsg builds a FlmsgFile from the record's trimmed fields converted to UTF-8, and
 * FormatFlmsg writes it out as length-prefixed entries.
 */
#include "app/m2s.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "app/message.h"
#include "app/radiogram.h"
#include "base/base.h"
#include "platform/cp437.h"

namespace korvelt::app {

namespace {

// Field numbers start at 1, so field n is entry n - 1 of kMessageFields; n must lie in 1 to
// kMessageFieldCount.
constexpr std::string_view NameOf(int n) { return kMessageFields[n - 1].name; }
constexpr size_t WidthOf(int n) { return static_cast<size_t>(kMessageFields[n - 1].width); }

// The fields of an address block: the addressee's (to) or the sender's (sig).
struct Block {
  // Field numbers for each part of a block, so one piece of code serves both the addressee and the
  // sender.
  int name, line1, line2, city, state, zip, phone;
};
constexpr Block kToBlock{kAddressee, kAddr1, kAddr2, kCity, kState, kZip, kPhone};
constexpr Block kSigBlock{kSign, kSignAdr1, kSignAdr2, kSignCity, kSignSt, kSignZip, kSignPhn};

// Index i means the same precedence here, in kPrecedenceLetters and in flmsg's prec number: 1 is
// WELFARE, letter W.
constexpr const char* kPrecedences[] = {"ROUTINE", "WELFARE", "PRIORITY", "EMERGENCY"};
constexpr char kPrecedenceLetters[] = "RWPE";
// The text fields are taken as consecutive numbers from kText1, as Text's kText1 + i relies on.
constexpr size_t kTextLines = 3;

// Only the blank character is stripped; tabs and line ends stay.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool AllDigits(std::string_view s) {
  // An empty string is not all digits, so Date and the ZIP test never take "" for a number.
  if (s.empty()) return false;
  for (const char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// ASCII letters only; code page 437's accented letters do not count.
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Lines of a value, each without blanks at either end.
std::vector<std::string> Lines(std::string_view value) {
  // Never returns an empty vector: "" gives one empty line, which AddressBlock relies on for
  // lines[0].
  std::vector<std::string> lines;
  for (;;) {
    const size_t end = value.find('\n');
    // When no line end is left, end is npos and substr takes the rest, so "a\nb\n" gives "a", "b",
    // "".
    lines.emplace_back(Trim(value.substr(0, end)));
    if (end == std::string_view::npos) break;
    value.remove_prefix(end + 1);
  }
  return lines;
}

std::string Joined(const std::vector<std::string>& parts, std::string_view between) {
  std::string out;
  for (const std::string& p : parts) {
    // Compares addresses rather than contents, so a later part equal to the first still gets its
    // separator.
    if (&p != &parts.front()) out += between;
    out += p;
  }
  return out;
}

// The parts that are not empty, joined by blanks.
std::string Phrase(std::initializer_list<std::string> parts) {
  // Empty parts are skipped, so no double blanks appear: {"JAN", "", "15"} gives "JAN 15".
  std::vector<std::string> present;
  for (const std::string& p : parts)
    if (!p.empty()) present.push_back(p);
  return Joined(present, " ");
}

// ---- record -> file ----

// Field n without blanks at either end, as UTF-8.
std::string Out(const MessageRecord& r, int n) { return platform::Cp437ToUtf8(Trim(FieldValue(r, n))); }

std::string BlockOut(const MessageRecord& r, const Block& b, bool with_phone) {
  // Lines are name, address lines, place line and optional phone: name "NAME" with city "TOWN",
  // state "ST" and ZIP "12345" gives "NAME\nTOWN ST 12345".
  std::vector<std::string> lines = {Out(r, b.name)};
  // Address lines up to the last one not blank, so each keeps its place.
  const std::string line1 = Out(r, b.line1), line2 = Out(r, b.line2);
  if (!line1.empty() || !line2.empty()) lines.push_back(line1);
  if (!line2.empty()) lines.push_back(line2);
  const std::string place = Phrase({Out(r, b.city), Out(r, b.state), Out(r, b.zip)});
  // After an address line the city line is written even when empty, so
  // that the address line is not read back as the city line.
  if (!place.empty() || lines.size() > 1) lines.push_back(place);
  // The test reads the untrimmed field; the trimmed value is what is written.
  if (with_phone && PhonePresent(FieldValue(r, b.phone))) lines.push_back(Out(r, b.phone));
  // A block holding only an empty name gives "", which FormatFlmsg then leaves out.
  return lines.size() == 1 && lines[0].empty() ? "" : Joined(lines, "\n");
}

// ---- file -> record ----

class Importer {
 public:
  // Holds references, so the record and the notes must outlive the Importer; every method writes
  // into them.
  Importer(MessageRecord& record, std::vector<std::string>& notes) : r_(record), notes_(notes) {}

  // Each note reads "tag: text", where tag is the flmsg entry the change came from.
  void Note(std::string_view tag, const std::string& text) { notes_.push_back(std::string(tag) + ": " + text); }

  // The value in code page 437, its line ends LF: a character the page
  // cannot hold, a control character (a CR alone too) and a byte that is no
  // UTF-8 become "?", all of them named in one note.
  std::string ToCp437(std::string_view tag, std::string_view utf8) {
    std::string out;
    std::vector<std::string> lost;
    auto lose = [&](std::string what) {
      out += '?';
      for (const std::string& l : lost)
        if (l == what) return;
      lost.push_back(std::move(what));
    };
    for (size_t i = 0; i < utf8.size();) {
      const auto b = static_cast<uint8_t>(utf8[i]);
      char32_t c = 0;
      const size_t n = DecodeUtf8(utf8.substr(i), &c);
      if (n == 0) {
        char what[32];
        std::snprintf(what, sizeof what, "byte 0x%02X (no UTF-8)", b);
        lose(what);
        // Only one byte is skipped, so the next byte gets its own chance to start a sequence.
        ++i;
        continue;
      }
      i += n;
      // The CR of a CR LF pair is dropped so the LF makes the line end; a lone CR falls through to
      // the refused characters.
      if (c == '\r' && i < utf8.size() && utf8[i] == '\n') continue;  // CR LF is a line end
      if (c == '\n') {
        out += '\n';
        continue;
      }
      // Code points below 0x20 and 0x7F never reach the table lookup; LF was already handled
      // above.
      const int byte = c < 0x20 || c == 0x7F ? -1 : platform::UnicodeToCp437(c);
      // The PC's symbols for 1..31 and 127 would be control bytes in the file.
      if (byte >= 0x20 && byte != 0x7F) {
        out += static_cast<char>(byte);
        continue;
      }
      char what[48];
      std::snprintf(what, sizeof what, "U+%04X", static_cast<unsigned>(c));
      std::string name = what;
      // From U+00A0 on the character itself follows its number, as "U+4E2D 中".
      if (c >= 0xA0) {
        name += ' ';
        platform::AppendUtf8(name, c);
      }
      lose(name);
    }
    // Gives, for example, "msg: U+4E2D 中 has no place in code page 437: stored as "?"".
    if (!lost.empty())
      Note(tag,
           Joined(lost, ", ") + (lost.size() == 1 ? " has" : " have") + " no place in code page 437: stored as \"?\"");
    return out;
  }

  // Field n := value without blanks at either end, cut to the field's
  // width (and said so).
  void Put(std::string_view tag, int n, std::string_view value) {
    value = Trim(value);
    const size_t width = WidthOf(n);
    // With width 5, "ABCDEFG" is stored as "ABCDE" with a note that "FG" was left out.
    if (value.size() > width) {
      Note(tag, std::string(NameOf(n)) + " cut to its " + std::to_string(width) + " characters (\"" +
                    platform::Cp437ToUtf8(value.substr(width)) + "\" left out)");
      value = value.substr(0, width);
    }
    std::string held(value);
    // Padded with blanks to the field's full width, as every field of the record is held.
    held.resize(width, ' ');
    SetFieldValue(r_, n, held);
  }

  void Precedence(std::string_view tag, std::string_view value) {
    int index = -1;
    // A single digit 0 to 7 is flmsg's number; otherwise a name such as "PRIORITY" or "test
    // welfare" is matched case-blind below.
    if (value.size() == 1 && value[0] >= '0' && value[0] <= '7') index = value[0] - '0';
    for (int i = 0; i < 8 && index < 0; ++i)
      if (base::UpperAscii(value) == PrecedenceName(i)) index = i;
    if (index < 0) {
      Note(tag, "\"" + platform::Cp437ToUtf8(value) + "\" is no precedence (0 to 7): left out");
      return;
    }
    // Only R, W, P and E can be stored, so 6 (TEST PRIORITY) becomes P with a note, since 6 % 4 is
    // 2.
    if (index >= 4)
      Note(tag, PrecedenceName(index) + " kept as " + kPrecedenceLetters[index % 4] + ": the record has no TEST");
    Put(tag, kPrecedence, std::string(1, kPrecedenceLetters[index % 4]));
  }

  // "HXC", "HXA 50", "HXA50", or the same without "HX".
  void Handling(std::string_view tag, std::string_view value) {
    // "HXA 50" leaves "A 50": the letter A, and the extension "50" once Put trims it.
    if (value.size() >= 2 && base::UpperAscii(value.substr(0, 2)) == "HX") value.remove_prefix(2);
    // A leading blank means no letter, and the handling field is left as it was.
    if (!value.empty() && value[0] != ' ') {
      Put(tag, kHandling, std::string(1, base::UpperAscii(value[0])));
      value.remove_prefix(1);
    }
    Put(tag, kHandlExt, value);
  }

  // "JAN 15"; a lone number is the day, and "15 JAN" is taken the other
  // way round.
  void Date(std::string_view tag, std::string_view value) {
    // "15 JAN" swaps to month "JAN", day "15"; a lone "15" swaps to an empty month; "12 15" is not
    // swapped and keeps month "12".
    const size_t gap = value.find(' ');
    std::string_view first = value.substr(0, gap);
    std::string_view rest = gap == std::string_view::npos ? "" : Trim(value.substr(gap));
    if (AllDigits(first) && (rest.empty() || !AllDigits(rest))) std::swap(first, rest);
    Put(tag, kFileMonth, first);
    Put(tag, kFileDay, rest);
  }

  // Ten digits (or eleven with the leading 1 of North America) and seven
  // are laid out in the field's picture; anything else is kept as it came.
  void Phone(std::string_view tag, int n, std::string_view value) {
    std::string digits;
    for (const char c : value)
      if (c >= '0' && c <= '9') digits += c;
    // "1 800 555 0100" has 11 digits starting with 1, leaving 10, which are written as
    // "(800)555-0100".
    if (IsPhone(value) && digits.size() == 11 && digits[0] == '1') digits.erase(0, 1);
    if (IsPhone(value) && digits.size() == 10) {
      Put(tag, n, "(" + digits.substr(0, 3) + ")" + digits.substr(3, 3) + "-" + digits.substr(6));
    } else if (IsPhone(value) && digits.size() == 7) {
      // Seven digits leave the area code blank: "555-0100" becomes "(   )555-0100".
      Put(tag, n, "(   )" + digits.substr(0, 3) + "-" + digits.substr(3));
    } else {
      Put(tag, n, value);
    }
  }

  void AddressBlock(std::string_view tag, const Block& b, bool with_phone, std::string_view value) {
    std::vector<std::string> lines = Lines(value);
    // The phone is taken off only when another line remains, so a name made of digits stays the
    // name.
    if (with_phone && lines.size() > 1 && IsPhone(lines.back())) {
      Phone(tag, b.phone, lines.back());
      lines.pop_back();
    }
    // Line ends after a city line with a ZIP code are no empty city line.
    size_t last = lines.size() - 1;
    while (last > 0 && lines[last].empty()) --last;
    // "NAME\nTOWN ST 12345\n" drops its empty last line because the line before has a ZIP;
    // "NAME\n1 MAIN ST\n" keeps it as the empty city line BlockOut writes.
    if (last > 0 && !SplitPlace(lines[last]).zip.empty()) lines.resize(last + 1);
    Put(tag, b.name, lines[0]);
    // A single line sets only the name; the other fields keep their blanks.
    if (lines.size() < 2) return;
    // The last line is the place, and the lines between the first and the last are address lines.
    const Place place = SplitPlace(lines.back());
    Put(tag, b.city, place.city);
    Put(tag, b.state, place.state);
    Put(tag, b.zip, place.zip);
    const std::vector<std::string> middle(lines.begin() + 1, lines.end() - 1);
    if (!middle.empty()) Put(tag, b.line1, middle[0]);
    if (middle.size() > 1) Put(tag, b.line2, Joined(std::vector<std::string>(middle.begin() + 1, middle.end()), " "));
  }

  // The lines as they are when they fit; otherwise the words laid out
  // again, and what does not fit cut.
  void Text(std::string_view tag, std::string_view value) {
    std::vector<std::string> lines = Lines(value);
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    // Kept as written only when there are at most three lines and each fits kText1's width;
    // otherwise every word is laid out again.
    bool fits = lines.size() <= kTextLines;
    for (const std::string& line : lines) fits = fits && line.size() <= WidthOf(kText1);
    if (!fits) lines = Flowed(tag, lines);
    // Fields after the last line given are left as they were.
    for (size_t i = 0; i < lines.size(); ++i) Put(tag, kText1 + static_cast<int>(i), lines[i]);
  }

 private:
  struct Place {
    std::string city, state, zip;
  };

  // "CITY ST 12345", "CITY 12345", "CITY ST" (the state in capitals when
  // no ZIP code follows); anything else is all city.
  static Place SplitPlace(std::string_view line) {
    Place p;
    std::string_view rest = Trim(line);
    // The last word of rest is taken off when it is what `is` asks for.
    auto take_last = [&rest](auto is) -> std::string {
      const size_t gap = rest.rfind(' ');
      // With no blank left, the whole rest is the word; an empty rest passes neither test.
      const std::string_view word = gap == std::string_view::npos ? rest : rest.substr(gap + 1);
      if (!is(word)) return "";
      // Removes the word, and Trim removes the blank before it.
      rest = Trim(rest.substr(0, rest.size() - word.size()));
      return std::string(word);
    };
    // "TOWN ST 12345" gives ZIP 12345, state ST and city TOWN; "SOME CITY 12345" keeps "CITY" in
    // the city, because it is not two letters.
    p.zip = take_last([](std::string_view w) { return w.size() == 5 && AllDigits(w); });
    // Captures p to see the ZIP taken just before, so a lowercase "ma" counts as a state only when
    // a ZIP follows it; the two calls must stay in this order.
    p.state = take_last([&p](std::string_view w) {
      const bool letters = w.size() == 2 && IsLetter(w[0]) && IsLetter(w[1]);
      return letters && (!p.zip.empty() || base::UpperAscii(w) == w);
    });
    p.city = rest;
    return p;
  }

  // The words of the lines in three lines of at most 65 characters; a
  // word longer than a line is broken. What is left over is said.
  std::vector<std::string> Flowed(std::string_view tag, const std::vector<std::string>& lines) {
    const size_t width = WidthOf(kText1);
    std::vector<std::string> words;
    for (const std::string& line : lines)
      for (size_t at = 0; at < line.size();) {
        // With no blank left, min turns npos into the line's end; runs of blanks make empty spans
        // that are skipped.
        const size_t end = std::min(line.find(' ', at), line.size());
        if (end > at) words.push_back(line.substr(at, end - at));
        at = end + 1;
      }
    std::vector<std::string> out(1);
    size_t placed = 0;
    for (; placed < words.size(); ++placed) {
      std::string word = words[placed];
      while (!word.empty()) {
        std::string& line = out.back();
        // The blank before the word counts: a 60-character line takes 61, so a 5-letter word (66)
        // moves on to a new line.
        const size_t used = line.empty() ? 0 : line.size() + 1;
        if (used + word.size() <= width) {
          line += (line.empty() ? "" : " ") + word;
          word.clear();
        } else if (word.size() > width && used < width) {
          // A word no line can hold fills the rest of this one.
          const size_t room = width - used;
          // Line size, the blank and room add up to exactly width, so the line is full.
          line += (line.empty() ? "" : " ") + word.substr(0, room);
          word.erase(0, room);
        } else if (out.size() < kTextLines) {
          out.emplace_back();
        } else {
          // All three lines are used; the word, partly placed or not, is left over.
          break;
        }
      }
      // placed counts whole words only, so a word broken at the end of the third line is not
      // counted.
      if (!word.empty()) break;
    }
    if (placed < words.size())
      Note(tag, "the text is longer than three lines of " + std::to_string(width) + " characters: cut after " +
                    std::to_string(placed) + " of its " + std::to_string(words.size()) + " words");
    return out;
  }

  static std::string PrecedenceName(int index) {
    // Index 5 gives "TEST WELFARE", index 1 "WELFARE".
    return std::string(index >= 4 ? "TEST " : "") + kPrecedences[index % 4];
  }

  // Digits, blanks and ()+-./ with at least seven digits.
  static bool IsPhone(std::string_view s) {
    int digits = 0;
    for (const char c : s) {
      if (c >= '0' && c <= '9') {
        ++digits;
      } else if (std::string_view(" ()+-./").find(c) == std::string_view::npos) {
        return false;
      }
    }
    return digits >= 7;
  }

  MessageRecord& r_;
  std::vector<std::string>& notes_;
};

// Line ends of a one-line field become blanks.
std::string OneLine(std::string value) {
  for (char& c : value)
    if (c == '\n') c = ' ';
  return value;
}

size_t LineOf(std::string_view bytes, size_t at) {
  size_t line = 1;
  // Counts the line ends before at, from 1, so an offset on the first line gives 1.
  for (size_t i = 0; i < at && i < bytes.size(); ++i) line += bytes[i] == '\n';
  return line;
}

}  // namespace

size_t DecodeUtf8(std::string_view s, char32_t* c) {
  // Returns the sequence length 1 to 4, or 0 for empty input, a bad lead byte, a short or broken
  // sequence, an overlong form, a surrogate or a value above U+10FFFF.
  if (s.empty()) return 0;
  const auto b0 = static_cast<uint8_t>(s[0]);
  if (b0 < 0x80) {
    *c = b0;
    return 1;
  }
  size_t n = 0;
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    // C3 A9 starts with 0x03, then (0x03 << 6) | 0x29 gives U+00E9, at least 0x80, so 2 is
    // returned.
    n = 2, *c = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 3, *c = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 4, *c = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (s.size() < n) return 0;
  for (size_t i = 1; i < n; ++i) {
    const auto b = static_cast<uint8_t>(s[i]);
    if ((b & 0xC0) != 0x80) return 0;
    *c = (*c << 6) | (b & 0x3F);
  }
  // C0 80 decodes to 0, below the minimum 0x80, and is refused; leads F5 to F7 pass the mask but
  // give values above 0x10FFFF.
  if (*c < min || *c > 0x10FFFF || (*c >= 0xD800 && *c <= 0xDFFF)) return 0;
  return n;
}

const std::string* FlmsgFile::Field(std::string_view tag) const {
  const std::string* found = nullptr;
  // Only the field entries are searched, and the last entry with the tag wins; the pointer stays
  // valid while file is unchanged.
  for (const FlmsgEntry& e : fields)
    if (e.tag == tag) found = &e.value;
  return found;
}

std::string FormatFlmsg(const FlmsgFile& file) {
  std::string out = "<flmsg>" + file.version + "\n";
  auto entries = [&out](const std::vector<FlmsgEntry>& list) {
    for (const FlmsgEntry& e : list)
      if (!e.value.empty()) out += ":" + e.tag + ":" + std::to_string(e.value.size()) + " " + e.value + "\n";
  };
  entries(file.header);
  // The form line separates header from fields, as ParseFlmsg reads them back.
  out += "<" + file.form + ">\n";
  entries(file.fields);
  return out;
}

bool ParseFlmsg(std::string_view bytes, FlmsgFile* file, std::string* why) {
  *file = FlmsgFile{};
  auto fail = [&](size_t at, const std::string& text) {
    *why = "line " + std::to_string(LineOf(bytes, at)) + ": " + text;
    return false;
  };
  constexpr std::string_view kMagic = "<flmsg>";
  if (bytes.substr(0, kMagic.size()) != kMagic) {
    *why = "no flmsg file: it does not begin with \"<flmsg>\"";
    return false;
  }
  // The rest of a line from `from`, without its line end (and the CRs
  // before it); `next` after it.
  auto line_from = [&](size_t from, size_t* next) {
    const size_t end = std::min(bytes.find('\n', from), bytes.size());
    *next = end + 1;
    std::string_view line = bytes.substr(from, end - from);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  };
  size_t at = kMagic.size();
  // The version is the rest of the first line after "<flmsg>", which may be empty.
  file->version = line_from(at, &at);
  bool have_form = false;
  while (at < bytes.size()) {
    const char c = bytes[at];
    // Empty lines between entries are skipped, with either line end.
    if (c == '\n' || bytes.substr(at, 2) == "\r\n") {
      at += c == '\n' ? 1 : 2;
      continue;
    }
    if (c == '<') {
      const size_t start = at;
      const std::string_view line = line_from(at, &at);
      if (have_form) return fail(start, "a second form \"" + std::string(line) + "\"");
      // "<radiogram>" passes: at least three characters, ending in ">", with no "<", ">" or blank
      // between.
      if (line.size() < 3 || line.back() != '>' || line.find_first_of("<> ", 1) != line.size() - 1)
        return fail(start, "no form line: \"" + std::string(line) + "\"");
      file->form = line.substr(1, line.size() - 2);
      have_form = true;
      continue;
    }
    if (c != ':') return fail(at, "neither an entry (\":tag:\") nor a form (\"<form>\")");
    const size_t start = at;
    size_t p = at + 1;
    // A tag is ASCII letters, digits and underscores, at least one of them.
    auto tag_char = [](char ch) { return IsLetter(ch) || (ch >= '0' && ch <= '9') || ch == '_'; };
    while (p < bytes.size() && tag_char(bytes[p])) ++p;
    if (p == at + 1 || p >= bytes.size() || bytes[p] != ':') return fail(start, "an entry without a tag");
    const std::string tag(bytes.substr(at + 1, p - at - 1));
    ++p;
    size_t length = 0;
    const size_t digits_at = p;
    // At most nine digits are read, so length stays below 10^9; a tenth digit fails the blank test
    // below.
    while (p < bytes.size() && bytes[p] >= '0' && bytes[p] <= '9' && p - digits_at < 9)
      length = length * 10 + static_cast<size_t>(bytes[p++] - '0');
    if (p == digits_at || p >= bytes.size() || bytes[p] != ' ')
      return fail(start, ":" + tag + ": has no length (a number and a blank)");
    ++p;
    // p is at most the size here, so the subtraction cannot wrap; the value may hold any bytes,
    // line ends included.
    if (length > bytes.size() - p) return fail(start, ":" + tag + ": is longer than the rest of the file");
    FlmsgEntry entry{tag, std::string(bytes.substr(p, length))};
    at = p + length;
    // A value ending the file needs no line end after it.
    if (at < bytes.size()) {
      if (bytes[at] == '\n') {
        at += 1;
      } else if (bytes.substr(at, 2) == "\r\n") {
        at += 2;
      } else {
        return fail(start, ":" + tag + ": its value does not end where its length " + std::to_string(length) + " says");
      }
    }
    (have_form ? file->fields : file->header).push_back(std::move(entry));
  }
  if (!have_form) {
    *why = "no form line (such as \"<radiogram>\")";
    return false;
  }
  return true;
}

std::string FlmsgStamp(const std::tm& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", t.tm_year + 1900, t.tm_mday, t.tm_mon + 1, t.tm_hour,
                t.tm_min, t.tm_sec);
  return text;
}

FlmsgFile RadiogramToFlmsg(const MessageRecord& r, int16_t word_count, std::string_view stamp,
                           std::vector<std::string>* notes) {
  FlmsgFile f;
  f.version = kFlmsgVersion;
  f.form = kRadiogramForm;
  const std::string station = Out(r, kStation);
  // Both header entries are written only when the station is given, each as a line end, the
  // station, a blank and the stamp.
  if (!station.empty())
    for (const char* tag : {"hdr_fm", "hdr_ed"}) f.header.push_back({tag, "\n" + station + " " + std::string(stamp)});

  const std::string letter = base::UpperAscii(Out(r, kPrecedence));
  // Lowercase letters are taken as well: "p" gives 2; no letter leaves prec empty with no note.
  const size_t precedence =
      letter.size() == 1 ? std::string_view(kPrecedenceLetters).find(letter[0]) : std::string::npos;
  if (!letter.empty() && precedence == std::string::npos)
    notes->push_back("prec: PRECEDENCE \"" + letter + "\" is none of R, W, P, E: left out");
  const std::string handling = Out(r, kHandling);
  const std::string extension = Out(r, kHandlExt);
  std::vector<std::string> text;
  for (const int n : {kText1, kText2, kText3}) text.push_back(Out(r, n));
  while (!text.empty() && text.back().empty()) text.pop_back();
  std::string msg;
  for (const std::string& line : text) msg += line + "\n";  // as flmsg ends its text

  f.fields = {
      {"nbr", Out(r, kMsgNbr)},
      {"prec", precedence == std::string::npos ? "" : std::to_string(precedence)},
      {"hx", handling.empty() && extension.empty() ? "" : Phrase({"HX" + handling, extension})},
      {"d1", Phrase({Out(r, kFileMonth), Out(r, kFileDay)})},
      {"t1", Out(r, kFileTime)},
      {"to", BlockOut(r, kToBlock, false)},
      {"tel", PhonePresent(FieldValue(r, kPhone)) ? Out(r, kPhone) : ""},
      {"msg", msg},
      {"sig", BlockOut(r, kSigBlock, true)},
      {"ck", std::to_string(word_count)},
      {"sta", station},
      {"org", Out(r, kOrigin)},
  };
  return f;
}

MessageRecord RadiogramFromFlmsg(const FlmsgFile& file, std::vector<std::string>* notes) {
  MessageRecord r{};
  // Every field starts as blanks, so whatever the file lacks stays blank.
  for (int n = 1; n <= kMessageFieldCount; ++n) SetFieldValue(r, n, std::string(WidthOf(n), ' '));
  Importer in(r, *notes);
  auto value = [&](const char* tag) -> std::string {
    const std::string* v = file.Field(tag);
    // A missing tag gives "" with no note.
    return v ? in.ToCp437(tag, *v) : "";
  };
  // For one-line fields, line ends become blanks and the ends are trimmed.
  auto one_line = [&](const char* tag) { return std::string(Trim(OneLine(value(tag)))); };

  in.Put("nbr", kMsgNbr, one_line("nbr"));
  // An empty or missing prec leaves the field blank without a note.
  if (const std::string p = one_line("prec"); !p.empty()) in.Precedence("prec", p);
  in.Handling("hx", one_line("hx"));
  in.Date("d1", one_line("d1"));
  in.Put("t1", kFileTime, one_line("t1"));
  // The addressee's phone comes only from the separate tel entry; the sender's block carries its
  // own phone line.
  in.AddressBlock("to", kToBlock, false, value("to"));
  if (const std::string t = one_line("tel"); !t.empty()) in.Phone("tel", kPhone, t);
  in.Text("msg", value("msg"));
  in.AddressBlock("sig", kSigBlock, true, value("sig"));
  in.Put("sta", kStation, one_line("sta"));
  in.Put("org", kOrigin, one_line("org"));
  return r;
}

}  // namespace korvelt::app
