// Radiograms exchanged with flmsg: its radiogram file (.m2s), and the
// mapping between that file and the message record.
//
// The file, as flmsg 4.0.20 writes it (lines end with LF alone):
//
//   <flmsg>4.0.20                      the program and its version
//   :hdr_fm:21 \nK1ABC 20261312083902  header entries: the call and time of
//   :hdr_ed:21 \nK1ABC 20261312083846  the sender and of the last edit
//   <radiogram>                        the form
//   :nbr:2 57                          one entry per field: ":" + tag + ":" +
//   :to:27 JOHN DOE\n12 MAIN ST\n...   the value's length in bytes + one
//   ...                                blank + the value (UTF-8, may hold
//                                      line ends) + LF
//
// An empty value is left out. The stamp of a header entry is the year, day,
// month, hour, minute and second, in that order.
//
// Which field fills which tag (record -> file; the way back below):
//
//   nbr   MSG_NBR
//   prec  PRECEDENCE R W P E as 0 1 2 3 (ROUTINE WELFARE PRIORITY
//         EMERGENCY; 4..7 are the same with TEST, taken back without it)
//   hx    "HX" + HANDLING, then a blank and HANDL_EXT when there is one
//         ("HXC", "HXA 50")
//   d1    FILE_MONTH + " " + FILE_DAY ("JAN 15")
//   t1    FILE_TIME
//   to    ADDRESSEE; ADDR1 and ADDR2 up to the last one not blank; the
//         city line CITY + " " + STATE + " " + ZIP (the parts not blank),
//         even when empty after an address line; the name alone when
//         nothing else is there
//   tel   PHONE, unless it holds only blanks and its picture's literals
//   msg   TEXT_1..TEXT_3, one line each, up to the last one not blank
//   sig   as to, from SIGN..SIGN_ZIP, then SIGN_PHN as a last line when it
//         is a phone number
//   ck    the word count of the message screen
//   sta   STATION
//   org   ORIGIN
//
// Values travel without blanks at either end. The record's code page 437
// text becomes UTF-8 in the file and back.
#ifndef KORVELT_APP_M2S_H_
#define KORVELT_APP_M2S_H_

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "app/message.h"

namespace korvelt::app {

// The flmsg release whose file layout this is; written after "<flmsg>".
inline constexpr char kFlmsgVersion[] = "4.0.20";
inline constexpr char kRadiogramForm[] = "radiogram";

struct FlmsgEntry {
  std::string tag;
  std::string value;  // the file's bytes (UTF-8)
};

struct FlmsgFile {
  std::string version;             // after "<flmsg>"
  std::vector<FlmsgEntry> header;  // entries before the form line
  std::string form;                // between "<" and ">": "radiogram"
  std::vector<FlmsgEntry> fields;  // entries after it, in file order

  // The value of the last field entry with the tag; nullptr when none.
  const std::string* Field(std::string_view tag) const;
};

// The file's bytes. Entries with an empty value are left out.
std::string FormatFlmsg(const FlmsgFile& file);

// Reads the file's bytes. False, with why set to one line saying what is
// wrong, when they are no flmsg file (no "<flmsg>" first line), no form
// line follows, an entry is damaged (no tag, a length that is no number or
// runs past the end, its value not followed by a line end), or a line is
// neither an entry nor the form. Lines may end with CR LF; blank lines
// between entries are passed over. Whether the form is a radiogram is the
// caller's question.
bool ParseFlmsg(std::string_view bytes, FlmsgFile* file, std::string* why);

// The stamp of a header entry: "YYYYDDMMhhmmss", as flmsg writes it.
std::string FlmsgStamp(const std::tm& time);

// The message as a radiogram file: the fields as the table above, the word
// count as the check, and, when STATION is not blank, header entries
// "hdr_fm" and "hdr_ed" naming it (the only call the record holds) with
// the stamp; flmsg itself writes none when it knows no call. A PRECEDENCE
// that is none of R, W, P, E is left out and said in a note ("prec: ...").
FlmsgFile RadiogramToFlmsg(const MessageRecord& record, int16_t word_count, std::string_view stamp,
                           std::vector<std::string>* notes);

// The message a radiogram file holds, the way back of the table above: a
// new record (not deleted) with every field not given blank. What cannot
// be kept as it came is kept as far as it goes and said in notes, one line
// each, starting with the tag:
//   - a value longer than its field is cut to the field's width;
//   - a character code page 437 cannot hold (or a control character, or a
//     byte that is no UTF-8) becomes "?";
//   - a TEST precedence loses TEST; one that is no precedence is left out.
// to and sig are split into lines: the first is the name, the last the
// city line (a last line ending in a ZIP code is the city line even when
// line ends follow it), the lines between the address lines (a third or
// later one joins the second). A city line "CITY ST 12345" is split into
// CITY, STATE and ZIP where it has those parts ("CITY 12345", and "CITY ST"
// with the state in capitals); otherwise the whole line is CITY. The last line of sig is
// SIGN_PHN when it is a phone number (digits, blanks and "()+-./", at least
// seven digits). A phone of ten (seven) digits is laid out in the field's
// picture, "(860)555-1212" ("(   )555-1212"). msg lines go to TEXT_1..3 as
// they are when they fit; otherwise its words are laid out again in three
// lines of 65, and what does not fit is cut. ck is not read: the message
// screen counts the words itself. Tags not in the table are passed over.
MessageRecord RadiogramFromFlmsg(const FlmsgFile& file, std::vector<std::string>* notes);

// The length of the UTF-8 sequence at the start of s, its code point in
// *c; 0 when it is none (a stray byte, overlong, a surrogate, past
// U+10FFFF, cut short).
size_t DecodeUtf8(std::string_view s, char32_t* c);

}  // namespace korvelt::app

#endif  // KORVELT_APP_M2S_H_
