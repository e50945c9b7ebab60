/*
 * Tests conversion between the program's fixed-width radiogram records and flmsg's text files, and
 * the korvelt_m2s command that imports and exports them against a DBF data file. FormatFlmsg and
 * ParseFlmsg turn a FlmsgFile of header and field entries into bytes and back. Each entry is
 * written as ":tag:length value", with the length counted in bytes. RadiogramToFlmsg and
 * RadiogramFromFlmsg map record fields to tags, convert between code page 437 and UTF-8, and add a
 * note for each value they change or drop. The program tests call RunM2s in-process with a fixed
 * clock and captured output, then inspect the data file and the .m2s files left behind.
 */
#include "app/m2s.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "app/m2s_command.h"
#include "app/message_screen.h"
#include "app_fixture.h"
#include "db/db_test_util.h"
#include "platform/error_numbers.h"
#include "platform/file.h"
#include "platform/new_file.h"

namespace korvelt::app {
namespace {

// The fields of a record that are not blank, without trailing blanks.
Message Fields(const MessageRecord& r) {
  // kMessageFields is indexed from 0 while FieldValue numbers fields from 1, hence n - 1. Trimming
  // the padding blanks lets a record compare equal to a Message written with plain values such as
  // {"MSG_NBR", "57"}.
  Message m;
  for (int n = 1; n <= kMessageFieldCount; ++n) {
    std::string v = FieldValue(r, n);
    while (!v.empty() && v.back() == ' ') v.pop_back();
    if (!v.empty()) m[kMessageFields[n - 1].name] = v;
  }
  return m;
}

// clang-format off
const Message kFull = {
    {"MSG_NBR", "57"},           {"PRECEDENCE", "P"},        {"HANDLING", "C"},
    {"HANDL_EXT", "24"},         {"STATION", "W1AW"},        {"ORIGIN", "NEWINGTON CT"},
    {"FILE_TIME", "1846"},       {"FILE_MONTH", "JAN"},      {"FILE_DAY", "15"},
    {"ADDRESSEE", "JOHN DOE"},   {"ADDR1", "12 MAIN ST"},    {"ADDR2", "APT 4"},
    {"CITY", "HARTFORD"},        {"STATE", "CT"},            {"ZIP", "06101"},
    {"PHONE", "(860)555-1212"},  {"TEXT_1", "HAPPY BIRTHDAY"}, {"TEXT_2", "FROM ALL OF US"},
    {"TEXT_3", "73"},            {"SIGN", "JANE ROE"},       {"SIGN_ADR1", "1 ELM ST"},
    {"SIGN_CITY", "BOSTON"},     {"SIGN_ST", "MA"},          {"SIGN_ZIP", "02101"},
    {"SIGN_PHN", "(617)555-0000"},
};
// clang-format on

// The radiogram flmsg 4.0.20 saved for this message, byte for byte (its
// own fields svc and std included).
const char kSavedByFlmsg[] =
    "<flmsg>4.0.20\n"
    ":hdr_ed:21 \nK1ABC 20261312083820\n"
    "<radiogram>\n"
    ":nbr:2 57\n:prec:1 2\n:hx:6 HXC 24\n:d1:6 JAN 15\n:t1:4 1846\n"
    ":to:37 JOHN DOE\n12 MAIN ST\nHARTFORD CT 06101\n"
    ":tel:10 8605551212\n"
    ":msg:33 HAPPY BIRTHDAY FROM ALL OF\nUS 73\n\n"
    ":sig:14 JANE ROE ZRICH\n:ck:1 7\n:sta:4 W1AW\n:org:12 NEWINGTON CT\n:svc:1 F\n:std:1 T\n";

// Makes the record for m with Held, counts its words for the ck entry and formats it under a fixed
// stamp, so results can be compared byte for byte. Notes are dropped when the caller passes none.
std::string Exported(const Message& m, std::vector<std::string>* notes = nullptr) {
  std::vector<std::string> ignored;
  const MessageRecord r = Held(m);
  return FormatFlmsg(RadiogramToFlmsg(r, WordCount(r), "20261312083902", notes ? notes : &ignored));
}

// The record a radiogram of these field entries gives.
MessageRecord Imported(const std::vector<FlmsgEntry>& fields, std::vector<std::string>* notes) {
  // Wraps the entries in a file of this program's version and the radiogram form, with no header
  // entries.
  FlmsgFile f;
  f.version = kFlmsgVersion;
  f.form = kRadiogramForm;
  f.fields = fields;
  return RadiogramFromFlmsg(f, notes);
}

// ---- the file ----

TEST(FormatFlmsg, IsFlmsgsLayoutByteForByte) {
  // A length counts only the value, not the line end after it. to:43 is 8 + 1 + 10 + 1 + 5 + 1 +
  // 17 for four lines and three line ends. msg:33 includes a final line end, which shows as the
  // blank line before :ck:. W1AW names both header entries.
  EXPECT_EQ(Exported(kFull),
            "<flmsg>4.0.20\n"
            ":hdr_fm:20 \nW1AW 20261312083902\n"
            ":hdr_ed:20 \nW1AW 20261312083902\n"
            "<radiogram>\n"
            ":nbr:2 57\n:prec:1 2\n:hx:6 HXC 24\n:d1:6 JAN 15\n:t1:4 1846\n"
            ":to:43 JOHN DOE\n12 MAIN ST\nAPT 4\nHARTFORD CT 06101\n"
            ":tel:13 (860)555-1212\n"
            ":msg:33 HAPPY BIRTHDAY\nFROM ALL OF US\n73\n\n"
            ":sig:47 JANE ROE\n1 ELM ST\nBOSTON MA 02101\n(617)555-0000\n"
            ":ck:1 7\n:sta:4 W1AW\n:org:12 NEWINGTON CT\n");
}

TEST(FormatFlmsg, LengthsCountBytesAndEmptyValuesAreLeftOut) {
  FlmsgFile f;
  f.version = "4.0.20";
  f.form = "radiogram";
  // Lengths are bytes, not characters: the org value is Z, a two-byte sequence and RICH, 7 bytes
  // in all, and the sig value is one three-byte sequence. The empty tel entry is not written at
  // all.
  f.fields = {{"org", "Z\xC3\xBCRICH"}, {"tel", ""}, {"to", "A\nB"}, {"sig", "\xE2\x82\xAC"}};
  EXPECT_EQ(FormatFlmsg(f), "<flmsg>4.0.20\n<radiogram>\n:org:7 Z\xC3\xBCRICH\n:to:3 A\nB\n:sig:3 \xE2\x82\xAC\n");
  // An empty record: only the check is left.
  EXPECT_EQ(Exported({}), "<flmsg>4.0.20\n<radiogram>\n:ck:1 0\n");
}

TEST(ParseFlmsg, ReadsWhatFlmsgAndThisProgramWrite) {
  // In flmsg's own file, msg:33 covers "HAPPY BIRTHDAY FROM ALL OF" (26 bytes), a line end, "US
  // 73" (5) and one more line end, so the value keeps a trailing line end. In the second case
  // length 11 takes "A", a line end and ":nbr:2 99", which leaves ":nbr:1 5" as the only real
  // entry after msg.
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::pair<std::string, std::string>> fields;
  } cases[] = {
      {"flmsg's own file",
       kSavedByFlmsg,
       {{"nbr", "57"},
        {"prec", "2"},
        {"hx", "HXC 24"},
        {"d1", "JAN 15"},
        {"t1", "1846"},
        {"to", "JOHN DOE\n12 MAIN ST\nHARTFORD CT 06101"},
        {"tel", "8605551212"},
        {"msg", "HAPPY BIRTHDAY FROM ALL OF\nUS 73\n"},
        {"sig", "JANE ROE ZRICH"},
        {"ck", "7"},
        {"sta", "W1AW"},
        {"org", "NEWINGTON CT"},
        {"svc", "F"},
        {"std", "T"}}},
      // A value that holds what looks like an entry is taken by its length.
      {"an entry inside a value",
       "<flmsg>4.0.20\n<radiogram>\n:msg:11 A\n:nbr:2 99\n:nbr:1 5\n",
       {{"msg", "A\n:nbr:2 99"}, {"nbr", "5"}}},
      {"CR LF line ends, blank lines, no line end at the end",
       "<flmsg>4.0.20\r\n\r\n<radiogram>\r\n:nbr:2 57\r\n\n:t1:4 1846",
       {{"nbr", "57"}, {"t1", "1846"}}},
      {"multibyte values, an empty value, no header",
       "<flmsg>4.0.20\n<radiogram>\n:org:7 Z\xC3\xBCRICH\n:opn:0 \n",
       {{"org", "Z\xC3\xBCRICH"}, {"opn", ""}}},
  };
  // Every case must parse with version 4.0.20 and the radiogram form. Its entries must come back
  // in file order, including svc and std, which no record field uses.
  for (const Case& c : cases) {
    FlmsgFile f;
    std::string why;
    ASSERT_TRUE(ParseFlmsg(c.bytes, &f, &why)) << c.what << ": " << why;
    EXPECT_EQ(f.version, "4.0.20") << c.what;
    EXPECT_EQ(f.form, "radiogram") << c.what;
    std::vector<std::pair<std::string, std::string>> got;
    for (const FlmsgEntry& e : f.fields) got.emplace_back(e.tag, e.value);
    EXPECT_EQ(got, c.fields) << c.what;
  }
  FlmsgFile f;
  std::string why;
  ASSERT_TRUE(ParseFlmsg(kSavedByFlmsg, &f, &why));
  // Entries before the form line go to header, not to fields. hdr_ed:21 counts its leading line
  // end, K1ABC, a blank and the 14-digit stamp.
  ASSERT_EQ(f.header.size(), 1u);
  EXPECT_EQ(f.header[0].tag, "hdr_ed");
  EXPECT_EQ(f.header[0].value, "\nK1ABC 20261312083820");
  // Field gives a pointer to the tag's value, or nullptr when no entry has that tag.
  EXPECT_EQ(*f.Field("nbr"), "57");
  EXPECT_EQ(f.Field("opn"), nullptr);
  // What it writes it reads back unchanged.
  const std::string bytes = Exported(kFull);
  // Parsing what Exported wrote and formatting it again must give the same bytes, so nothing is
  // lost or reordered on the way.
  ASSERT_TRUE(ParseFlmsg(bytes, &f, &why)) << why;
  EXPECT_EQ(FormatFlmsg(f), bytes);
}

TEST(ParseFlmsg, RefusesWhatIsNoFlmsgFileOrDamaged) {
  // Each why names the first problem, and from the third line on it gives that line's number
  // counted from 1. In ":nbr:257" no blank follows the digits. ":nbr:1 57" takes one byte, "5",
  // then finds "7" where the line must end. ":msg:9 AB" asks for nine bytes where only three
  // remain.
  struct Case {
    std::string bytes;
    std::string why;
  } cases[] = {
      {"", "no flmsg file: it does not begin with \"<flmsg>\""},
      {"57  P HXC 24 W1AW\r\n", "no flmsg file: it does not begin with \"<flmsg>\""},
      {"<flmsg>4.0.20\n:nbr:2 57\n", "no form line (such as \"<radiogram>\")"},
      {"<flmsg>4.0.20\n<radiogram>\nnbr:2 57\n", "line 3: neither an entry (\":tag:\") nor a form (\"<form>\")"},
      {"<flmsg>4.0.20\n<radiogram>\n::2 57\n", "line 3: an entry without a tag"},
      {"<flmsg>4.0.20\n<radiogram>\n:nbr 57\n", "line 3: an entry without a tag"},
      {"<flmsg>4.0.20\n<radiogram>\n:nbr:x 57\n", "line 3: :nbr: has no length (a number and a blank)"},
      {"<flmsg>4.0.20\n<radiogram>\n:nbr:257\n", "line 3: :nbr: has no length (a number and a blank)"},
      {"<flmsg>4.0.20\n<radiogram>\n:nbr:1 5\n:msg:9 AB\n", "line 4: :msg: is longer than the rest of the file"},
      {"<flmsg>4.0.20\n<radiogram>\n:nbr:1 57\n", "line 3: :nbr: its value does not end where its length 1 says"},
      {"<flmsg>4.0.20\n<radiogram>\n:to:3 A\nB\n<ics213>\n", "line 5: a second form \"<ics213>\""},
      {"<flmsg>4.0.20\n<radio gram>\n", "line 2: no form line: \"<radio gram>\""},
      {"<flmsg>4.0.20\n<>\n", "line 2: no form line: \"<>\""},
  };
  // A refused file returns false and exactly this reason text, which the import below passes on to
  // the user in brackets.
  for (const Case& c : cases) {
    FlmsgFile f;
    std::string why;
    EXPECT_FALSE(ParseFlmsg(c.bytes, &f, &why)) << c.bytes;
    EXPECT_EQ(why, c.why) << c.bytes;
  }
}

TEST(FlmsgStamp, YearDayMonthThenTheTime) {
  // tm_year counts from 1900 and tm_mon from 0. The stamp gives the year, then day 05, month 01
  // and 080309, so the stamp 20261312083902 used elsewhere is 13 December 2026 at 08:39:02.
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 0;  // January
  t.tm_mday = 5;
  t.tm_hour = 8;
  t.tm_min = 3;
  t.tm_sec = 9;
  EXPECT_EQ(FlmsgStamp(t), "20260501080309");
}

// ---- record -> file ----

TEST(RadiogramToFlmsg, FieldsFillTheirTags) {
  // Each case converts one message and looks at one tag. prec is 0 to 3 for R, W, P, E in either
  // case, hx joins HX, the letter and the extension, and the phone picture with no digits counts
  // as empty.
  struct Case {
    Message m;
    const char* tag;
    std::string value;  // "" = left out
  } cases[] = {
      {{{"PRECEDENCE", "R"}}, "prec", "0"},
      {{{"PRECEDENCE", "W"}}, "prec", "1"},
      {{{"PRECEDENCE", "e"}}, "prec", "3"},
      {{}, "prec", ""},
      {{{"HANDLING", "A"}, {"HANDL_EXT", "50"}}, "hx", "HXA 50"},
      {{{"HANDLING", "G"}}, "hx", "HXG"},
      {{{"HANDL_EXT", "24"}}, "hx", "HX 24"},
      {{{"FILE_DAY", "5"}}, "d1", "5"},
      {{{"FILE_MONTH", "FEB"}}, "d1", "FEB"},
      // The name alone is one line.
      {{{"ADDRESSEE", "JOHN DOE"}}, "to", "JOHN DOE"},
      // After an address line the city line is there even when empty, and
      // a blank first address line keeps the second in its place.
      {{{"ADDRESSEE", "JOHN DOE"}, {"ADDR1", "12 MAIN ST"}}, "to", "JOHN DOE\n12 MAIN ST\n"},
      {{{"ADDRESSEE", "JOHN DOE"}, {"ADDR2", "12 MAIN ST"}}, "to", "JOHN DOE\n\n12 MAIN ST\n"},
      {{{"CITY", "HARTFORD"}, {"ZIP", "06101"}}, "to", "\nHARTFORD 06101"},
      {{{"STATE", "CT"}}, "to", "\nCT"},
      {{{"PHONE", "(   )   -    "}}, "tel", ""},
      {{{"PHONE", "(   )555-1212"}}, "tel", "(   )555-1212"},
      // Text lines keep their places up to the last one that is not blank.
      {{{"TEXT_2", "  HELLO  "}}, "msg", "\nHELLO\n"},
      {{{"TEXT_1", "A"}, {"TEXT_3", "C"}}, "msg", "A\n\nC\n"},
      {{{"SIGN", "JANE ROE"}}, "sig", "JANE ROE"},
      {{{"SIGN", "JANE ROE"}, {"SIGN_PHN", "(617)555-0000"}}, "sig", "JANE ROE\n(617)555-0000"},
      {{{"SIGN_PHN", "(   )   -    "}, {"SIGN", "JANE"}}, "sig", "JANE"},
      {{{"TEXT_1", "X-RAY 1 (2)"}, {"TEXT_2", "A.B C"}}, "ck", "5"},
      {{{"MSG_NBR", " 7"}, {"STATION", "K1ABC"}}, "nbr", "7"},
      // Code page 437 becomes UTF-8: 0x81 is u umlaut, 0xE1 sharp s.
      {{{"ORIGIN",
         "M\x81NCHEN STRA\xE1"
         "E"}},
       "org",
       "M\xC3\xBCNCHEN STRA\xC3\x9F"
       "E"},
  };
  // The stamp "S" does not matter here because only field tags are checked. The ck case expects 5,
  // one for each blank-separated group of X-RAY 1 (2) A.B C, and MSG_NBR loses its leading blank.
  for (const Case& c : cases) {
    std::vector<std::string> notes;
    const MessageRecord r = Held(c.m);
    const FlmsgFile f = RadiogramToFlmsg(r, WordCount(r), "S", &notes);
    const std::string* v = f.Field(c.tag);
    EXPECT_EQ(v ? *v : "(none)", c.value) << c.tag << " of " << ::testing::PrintToString(c.m);
    // gtest streams the message only when the check fails, so notes[0] is read only when a note
    // exists.
    EXPECT_TRUE(notes.empty()) << notes[0];
  }
}

TEST(RadiogramToFlmsg, HeaderNamesTheStationAndAnOddPrecedenceIsSaid) {
  std::vector<std::string> notes;
  // hdr_fm and hdr_ed each carry a line end, the station and the stamp; the word count 0 passed
  // here only feeds ck.
  FlmsgFile f = RadiogramToFlmsg(Held({{"STATION", "K1ABC"}}), 0, "20261312083902", &notes);
  ASSERT_EQ(f.header.size(), 2u);
  EXPECT_EQ(f.header[0].tag, "hdr_fm");
  EXPECT_EQ(f.header[1].tag, "hdr_ed");
  EXPECT_EQ(f.header[1].value, "\nK1ABC 20261312083902");
  // No call: no header, as flmsg writes it without one.
  f = RadiogramToFlmsg(Held({{"PRECEDENCE", "X"}}), 0, "20261312083902", &notes);
  EXPECT_TRUE(f.header.empty());
  // The prec entry is still made, with an empty value that FormatFlmsg then leaves out. The note
  // quotes the value and the four letters allowed.
  EXPECT_EQ(*f.Field("prec"), "");
  EXPECT_EQ(notes, std::vector<std::string>{"prec: PRECEDENCE \"X\" is none of R, W, P, E: left out"});
}

// ---- file -> record ----

TEST(RadiogramFromFlmsg, TagsFillTheirFields) {
  // Each case lists the entries to import and every non-blank field the record must end up with.
  // d1 is read with the month before or after the day, and hx with or without HX, in either case
  // and with or without the blank.
  struct Case {
    std::vector<FlmsgEntry> entries;
    Message fields;
  } cases[] = {
      {{{"prec", "0"}}, {{"PRECEDENCE", "R"}}},
      {{{"prec", "3"}}, {{"PRECEDENCE", "E"}}},
      {{{"prec", "priority"}}, {{"PRECEDENCE", "P"}}},
      {{{"hx", "HXC 24"}}, {{"HANDLING", "C"}, {"HANDL_EXT", "24"}}},
      {{{"hx", "hxa50"}}, {{"HANDLING", "A"}, {"HANDL_EXT", "50"}}},
      {{{"hx", "G"}}, {{"HANDLING", "G"}}},
      {{{"hx", "HX 24"}}, {{"HANDL_EXT", "24"}}},
      {{{"d1", "JAN 15"}}, {{"FILE_MONTH", "JAN"}, {"FILE_DAY", "15"}}},
      {{{"d1", "15 JAN"}}, {{"FILE_MONTH", "JAN"}, {"FILE_DAY", "15"}}},
      {{{"d1", "7"}}, {{"FILE_DAY", "7"}}},
      {{{"d1", "01 15"}}, {{"FILE_MONTH", "01"}, {"FILE_DAY", "15"}}},
      {{{"nbr", "57\n"}, {"t1", " 1846 "}}, {{"MSG_NBR", "57"}, {"FILE_TIME", "1846"}}},
      // The to block: name, address lines, city line.
      {{{"to", "JOHN DOE"}}, {{"ADDRESSEE", "JOHN DOE"}}},
      {{{"to", "JOHN DOE\n12 MAIN ST\nAPT 4\nHARTFORD CT 06101"}},
       {{"ADDRESSEE", "JOHN DOE"},
        {"ADDR1", "12 MAIN ST"},
        {"ADDR2", "APT 4"},
        {"CITY", "HARTFORD"},
        {"STATE", "CT"},
        {"ZIP", "06101"}}},
      {{{"to", "JOHN DOE\r\nNEW YORK NY"}}, {{"ADDRESSEE", "JOHN DOE"}, {"CITY", "NEW YORK"}, {"STATE", "NY"}}},
      // Without a ZIP code a line end after it makes it an address line.
      {{{"to", "JOHN DOE\r\nNEW YORK NY\r\n"}}, {{"ADDRESSEE", "JOHN DOE"}, {"ADDR1", "NEW YORK NY"}}},
      {{{"to", "JOHN DOE\nHartford ct 06101\n\n"}},
       {{"ADDRESSEE", "JOHN DOE"}, {"CITY", "Hartford"}, {"STATE", "ct"}, {"ZIP", "06101"}}},
      {{{"to", "JOHN DOE\nBOSTON 02101"}}, {{"ADDRESSEE", "JOHN DOE"}, {"CITY", "BOSTON"}, {"ZIP", "02101"}}},
      {{{"to", "A\nCT 06101"}}, {{"ADDRESSEE", "A"}, {"STATE", "CT"}, {"ZIP", "06101"}}},
      // No state or ZIP code: the whole line is the city (two lower-case
      // letters are no state).
      {{{"to", "A\nLONDON\n"}}, {{"ADDRESSEE", "A"}, {"ADDR1", "LONDON"}}},
      {{{"to", "A\nSt Ives\nLondon uk"}}, {{"ADDRESSEE", "A"}, {"ADDR1", "St Ives"}, {"CITY", "London uk"}}},
      {{{"to", "A\nHARTFORD CT 06101-1234"}}, {{"ADDRESSEE", "A"}, {"CITY", "HARTFORD CT 06101-1234"}}},
      // The line end after an address line is an empty city line.
      {{{"to", "A\n12 MAIN ST\n"}}, {{"ADDRESSEE", "A"}, {"ADDR1", "12 MAIN ST"}}},
      // A third address line joins the second.
      {{{"to", "A\nL1\nL2\nL3\nX"}}, {{"ADDRESSEE", "A"}, {"ADDR1", "L1"}, {"ADDR2", "L2 L3"}, {"CITY", "X"}}},
      // Phones: ten and seven digits in the field's picture.
      {{{"tel", "8605551212"}}, {{"PHONE", "(860)555-1212"}}},
      {{{"tel", "1-860-555-1212"}}, {{"PHONE", "(860)555-1212"}}},
      {{{"tel", "555 1212"}}, {{"PHONE", "(   )555-1212"}}},
      {{{"tel", "(860)555-1212"}}, {{"PHONE", "(860)555-1212"}}},
      {{{"tel", "+44 20 7946"}}, {{"PHONE", "+44 20 7946"}}},
      {{{"sig", "JANE ROE ZRICH"}}, {{"SIGN", "JANE ROE ZRICH"}}},
      {{{"sig", "JANE\n1 ELM ST\nBOSTON MA 02101\n617 555 0000"}},
       {{"SIGN", "JANE"},
        {"SIGN_ADR1", "1 ELM ST"},
        {"SIGN_CITY", "BOSTON"},
        {"SIGN_ST", "MA"},
        {"SIGN_ZIP", "02101"},
        {"SIGN_PHN", "(617)555-0000"}}},
      {{{"sig", "JANE\n(617)555-0000"}}, {{"SIGN", "JANE"}, {"SIGN_PHN", "(617)555-0000"}}},
      // A to block has its own phone tag: a last line of digits is its city.
      {{{"to", "JOHN\n555-1212"}}, {{"ADDRESSEE", "JOHN"}, {"CITY", "555-1212"}}},
      // Text: lines as they come; blank lines in between keep their place.
      {{{"msg", "A\n\nC\n\n\n"}}, {{"TEXT_1", "A"}, {"TEXT_3", "C"}}},
      // flmsg's five words a line: laid out again in lines of 65.
      {{{"msg", "ONE TWO THREE FOUR FIVE\nSIX SEVEN EIGHT NINE TEN\nA B C D E\nLAST\n"}},
       {{"TEXT_1", "ONE TWO THREE FOUR FIVE SIX SEVEN EIGHT NINE TEN A B C D E LAST"}}},
      // Code page 437: u umlaut 0x81, sharp s 0xE1, one half 0xAB.
      {{{"org",
         "M\xC3\xBCNCHEN STRA\xC3\x9F"
         "E"},
        {"msg", "\xC2\xBD"}},
       {{"ORIGIN",
         "M\x81NCHEN STRA\xE1"
         "E"},
        {"TEXT_1", "\xAB"}}},
      // Tags of no field are passed over; the check is counted anew.
      {{{"ck", "99"}, {"opn", "NOTE"}, {"svc", "T"}, {"dt2", "X"}}, {}},
  };
  // Each import starts from an empty record, so any field not listed must be blank. No case may
  // mark the record deleted or raise a note, because every value fits its field.
  for (const Case& c : cases) {
    std::vector<std::string> notes;
    const MessageRecord r = Imported(c.entries, &notes);
    std::string what;
    // Builds a readable dump of the entries for failure messages, with each value in brackets so
    // its line ends and blanks show.
    for (const FlmsgEntry& e : c.entries) what += ":" + e.tag + ": [" + e.value + "] ";
    EXPECT_EQ(Fields(r), c.fields) << what;
    EXPECT_EQ(r.deleted, 0) << what;
    EXPECT_EQ(notes, std::vector<std::string>{}) << what;
  }
}

TEST(RadiogramFromFlmsg, WhatCannotBeKeptIsCutAndSaid) {
  // Layout of the case with 70 A's and 70 B's: the words join to a 70-A word, a 70-B word, C and
  // D. The first line takes 65 A's, the second the 5 A's left, a blank and 59 B's, and the third
  // the last 11 B's and " C D". It all fits in three lines of 65, so there is no note.
  struct Case {
    std::vector<FlmsgEntry> entries;
    Message fields;
    std::vector<std::string> notes;
  } cases[] = {
      {{{"nbr", "12345"}}, {{"MSG_NBR", "1234"}}, {"nbr: MSG_NBR cut to its 4 characters (\"5\" left out)"}},
      {{{"to", "JOHN JACOB JINGLEHEIMER SCHMIDT"}},
       {{"ADDRESSEE", "JOHN JACOB JINGLEHEIMER S"}},
       {"to: ADDRESSEE cut to its 25 characters (\"CHMIDT\" left out)"}},
      {{{"d1", "JANUARY 15"}},
       {{"FILE_MONTH", "JAN"}, {"FILE_DAY", "15"}},
       {"d1: FILE_MONTH cut to its 3 characters (\"UARY\" left out)"}},
      {{{"prec", "6"}}, {{"PRECEDENCE", "P"}}, {"prec: TEST PRIORITY kept as P: the record has no TEST"}},
      {{{"prec", "8"}}, {}, {"prec: \"8\" is no precedence (0 to 7): left out"}},
      {{{"sig",
         "J\xE2\x82\xAC \xE2\x82\xAC\tX\xE9"
         "Y"}},
       {{"SIGN", "J? ??X?Y"}},
       {"sig: U+20AC \xE2\x82\xAC, U+0009, byte 0xE9 (no UTF-8) have no place in code page 437: stored as \"?\""}},
      // A CR is a line end only before LF.
      {{{"to", std::string("A\r\n12 MA\rIN\0 ST\r\nX", 18)}},
       {{"ADDRESSEE", "A"}, {"ADDR1", "12 MA?IN? ST"}, {"CITY", "X"}},
       {"to: U+000D, U+0000 have no place in code page 437: stored as \"?\""}},
      // The PC's symbols would be control bytes in the file.
      {{{"org", "\xE2\x98\xBA"}},
       {{"ORIGIN", "?"}},
       {"org: U+263A \xE2\x98\xBA has no place in code page 437: stored as \"?\""}},
      {{{"msg", std::string(70, 'A') + "\n" + std::string(70, 'B') + "\nC D"}},
       {{"TEXT_1", std::string(65, 'A')},
        {"TEXT_2", std::string(5, 'A') + " " + std::string(59, 'B')},
        {"TEXT_3", std::string(11, 'B') + " C D"}},
       {}},
      {{{"msg", std::string(100, 'X') + " " + std::string(100, 'Y') + " Z"}},
       {{"TEXT_1", std::string(65, 'X')},
        {"TEXT_2", std::string(35, 'X') + " " + std::string(29, 'Y')},
        {"TEXT_3", std::string(65, 'Y')}},
       {"msg: the text is longer than three lines of 65 characters: cut after 1 of its 3 words"}},
  };
  // In the last case the 100 X's and 100 Y's fill all three lines with 6 Y's over, so Z is dropped
  // as well. The note counts words: of the three, only the run of X's survives whole.
  for (const Case& c : cases) {
    std::vector<std::string> notes;
    const MessageRecord r = Imported(c.entries, &notes);
    // The first entry's value labels a failure; every case here has at least one entry.
    EXPECT_EQ(Fields(r), c.fields) << c.entries[0].value;
    EXPECT_EQ(notes, c.notes) << c.entries[0].value;
  }
}

TEST(RadiogramFromFlmsg, FlmsgsOwnFile) {
  FlmsgFile f;
  std::string why;
  // svc, std and the header's hdr_ed have no record field and are passed over without a note;
  // STATION comes from sta.
  ASSERT_TRUE(ParseFlmsg(kSavedByFlmsg, &f, &why)) << why;
  std::vector<std::string> notes;
  const MessageRecord r = RadiogramFromFlmsg(f, &notes);
  EXPECT_EQ(Fields(r), (Message{{"MSG_NBR", "57"},
                                {"PRECEDENCE", "P"},
                                {"HANDLING", "C"},
                                {"HANDL_EXT", "24"},
                                {"STATION", "W1AW"},
                                {"ORIGIN", "NEWINGTON CT"},
                                {"FILE_TIME", "1846"},
                                {"FILE_MONTH", "JAN"},
                                {"FILE_DAY", "15"},
                                {"ADDRESSEE", "JOHN DOE"},
                                {"ADDR1", "12 MAIN ST"},
                                {"CITY", "HARTFORD"},
                                {"STATE", "CT"},
                                {"ZIP", "06101"},
                                {"PHONE", "(860)555-1212"},
                                {"TEXT_1", "HAPPY BIRTHDAY FROM ALL OF"},
                                {"TEXT_2", "US 73"},
                                {"SIGN", "JANE ROE ZRICH"}}));
  EXPECT_TRUE(notes.empty());
  // ck says 7 for HAPPY BIRTHDAY FROM ALL OF US 73, and the imported record's own count agrees.
  EXPECT_EQ(WordCount(r), 7);
}

// Every field travels: the file written for a message gives it back.
TEST(RadiogramFromFlmsg, RoundTripKeepsEveryField) {
  // Each message is exported, parsed and imported again. The set covers blank and partial
  // addresses, a second signature address line, a phone with only seven digits, a full
  // 65-character text line, a doubled blank inside a line and code page 437 bytes.
  const Message cases[] = {
      kFull,
      {},
      {{"ADDRESSEE", "JOHN DOE"}, {"ADDR1", "12 MAIN ST"}, {"SIGN", "JANE"}, {"SIGN_ADR2", "PO BOX 7"}},
      {{"CITY", "HARTFORD"}, {"SIGN_ST", "MA"}, {"SIGN_PHN", "(   )555-0000"}},
      {{"ADDRESSEE", "A"}, {"ADDR1", "L1"}, {"ADDR2", "L2"}, {"STATE", "CT"}, {"PHONE", "(860)555-1212"}},
      {{"TEXT_2", "MIDDLE"}, {"TEXT_3", "LAST"}, {"HANDL_EXT", "24"}, {"FILE_DAY", "7"}},
      {{"TEXT_1", std::string(65, 'W')}, {"TEXT_2", "A  B"}, {"PRECEDENCE", "E"}, {"HANDLING", "G"}},
      {{"ORIGIN", "Z\x9ARICH \xAB"}, {"SIGN", "Fran\x87ois"}, {"FILE_MONTH", "MAR"}},
  };
  for (const Message& m : cases) {
    FlmsgFile f;
    std::string why;
    ASSERT_TRUE(ParseFlmsg(Exported(m), &f, &why)) << why;
    std::vector<std::string> notes;
    const MessageRecord back = RadiogramFromFlmsg(f, &notes);
    // Comparing trimmed fields first gives a readable failure. The byte comparison after it then
    // covers the padding and every other byte of the record.
    EXPECT_EQ(Fields(back), m);
    // Held(m) is the record the message is stored as, so the round trip must match it in every
    // byte of the struct.
    const MessageRecord held = Held(m);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&back), sizeof back),
              std::string(reinterpret_cast<const char*>(&held), sizeof held));
    EXPECT_TRUE(notes.empty()) << notes[0];
  }
}

// ---- the program ----

class M2sProgramTest : public AppTest {
 protected:
  // Runs korvelt_m2s with the arguments; out and err keep what it said.
  int M2s(std::vector<std::string> args, bool utf8 = true) {
    // argv[0] is the program name, so the caller's first argument arrives as argv[1].
    args.insert(args.begin(), "korvelt_m2s");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::ostringstream o, e;
    M2sOptions options;
    options.utf8 = utf8;
    // A fixed clock makes the stamps in exported files predictable; the export test rebuilds the
    // same stamp from this number with localtime_r.
    options.now = 1797150000;  // 2026-12-13
    const int code = RunM2s(static_cast<int>(argv.size()), argv.data(), options, o, e);
    out = o.str();
    err = e.str();
    // Each run is followed by clearing the exit procedures, as after the direct CREATEDBF further
    // down, so the next run in the same test does not inherit them.
    platform::ClearExitProcs();
    return code;
  }
  static void Write(const std::string& name, const std::string& bytes) {
    // Binary mode writes CR LF pairs and high bytes exactly as given.
    std::ofstream(name, std::ios::binary) << bytes;
  }

  // The message of record n of the data file.
  static MessageRecord Record(const std::string& name, int n) {
    // Starts from a zeroed record and sets each stored field by number, so values keep the padding
    // they have in the file.
    MessageRecord r{};
    for (int i = 0; i < kMessageFieldCount; ++i) {
      const std::string v = StoredField(name, n, kMessageFields[i].name);
      SetFieldValue(r, i + 1, v);
    }
    return r;
  }

  std::string out, err;
};

TEST_F(M2sProgramTest, ImportCreatesTheDataFileAndCommitsEachMessage) {
  // A.m2s is this program's export of kFull and B.m2s is flmsg's own file. They import in argument
  // order as records 1 and 2 of a newly created file.
  Write("A.m2s", Exported(kFull));
  Write("B.m2s", kSavedByFlmsg);
  EXPECT_EQ(M2s({"import", "A.m2s", "B.m2s"}), 0) << err;
  EXPECT_EQ(out, "Creating KORVELT.DBF...\nA.m2s: record 1 of KORVELT.DBF\nB.m2s: record 2 of KORVELT.DBF\n");
  EXPECT_EQ(err, "");
  const std::vector<uint8_t> f = FileBytes("KORVELT.DBF");
  // Two records of 481 bytes follow the 865 bytes that precede the records, and one end byte
  // closes the file: 865 + 962 + 1 = 1828.
  ASSERT_EQ(f.size(), 865u + 2 * 481 + 1);
  EXPECT_EQ(f[0], 0x03);
  EXPECT_EQ(f[29], 0x01);  // code page 437, as KORVELT creates it
  // The record count in the header must already say 2, matching the records added.
  EXPECT_EQ(HeaderCount(f), 2u);
  EXPECT_EQ(f.back(), 0x1A);
  EXPECT_EQ(Fields(Record("KORVELT.DBF", 1)), kFull);
  // The signature keeps flmsg's extra word and is padded with blanks to 25 characters.
  EXPECT_EQ(StoredField("KORVELT.DBF", 2, "SIGN"), "JANE ROE ZRICH           ");

  // Into the file that is there now: appended after the others.
  EXPECT_EQ(M2s({"import", "B.m2s"}), 0);
  // A second run opens the existing file without the "Creating" line and appends record 3. Records
  // lists each record's message number.
  EXPECT_EQ(out, "B.m2s: record 3 of KORVELT.DBF\n");
  EXPECT_EQ(Records("KORVELT.DBF"), (std::vector<std::string>{"57", "57", "57"}));
}

TEST_F(M2sProgramTest, ImportSkipsWhatIsNoRadiogramAndSaysWhatWasCut) {
  // ics.m2s is an flmsg file of another form and text.m2s is no flmsg file at all. long.m2s has a
  // five-digit number and a euro sign in org.
  Write("ics.m2s", "<flmsg>4.0.20\n<ics213>\n:to:3 BOB\n");
  Write("text.m2s", "57 P HXC W1AW\r\n");
  Write("long.m2s",
        "<flmsg>4.0.20\n<radiogram>\n:nbr:5 12345\n:org:5 \xE2\x82\xAC"
        "AB\n");
  mkdir("dir.m2s", 0755);
  mkfifo("fifo.m2s", 0644);
  // The msg value alone is 1048576 bytes, so with its other lines the file is larger than the 1 MB
  // the program will read.
  Write("big.m2s", "<flmsg>4.0.20\n<radiogram>\n:msg:1048576 " + std::string(1 << 20, 'A') + "\n");
  // Every bad input is reported and skipped while the others go on. Notes alone leave the exit
  // code at 0, as the last test shows; here it is 1 because files were skipped.
  EXPECT_EQ(M2s({"import", "ics.m2s", "missing.m2s", "long.m2s", "text.m2s", "dir.m2s", "fifo.m2s", "big.m2s"}), 1);
  EXPECT_EQ(out, "Creating KORVELT.DBF...\nlong.m2s: record 1 of KORVELT.DBF\n");
  // Reports follow the argument order. Each change to long.m2s is reported once, in the note text
  // that RadiogramFromFlmsg produces.
  EXPECT_EQ(err,
            "korvelt_m2s: ics.m2s: not a radiogram: flmsg's <ics213> form; skipped\n"
            "korvelt_m2s: missing.m2s: cannot be read: Error # 2 (File not found); skipped\n"
            "korvelt_m2s: long.m2s: nbr: MSG_NBR cut to its 4 characters (\"5\" left out)\n"
            "korvelt_m2s: long.m2s: org: U+20AC \xE2\x82\xAC has no place in code page 437: stored as \"?\"\n"
            "korvelt_m2s: text.m2s: not a radiogram file (no flmsg file: it does not begin with "
            "\"<flmsg>\"); skipped\n"
            "korvelt_m2s: dir.m2s: cannot be read: Error # 5 (File access denied); skipped\n"
            "korvelt_m2s: fifo.m2s: not a regular file; skipped\n"
            "korvelt_m2s: big.m2s: not a radiogram file (larger than 1 MB); skipped\n");
  EXPECT_EQ(Records("KORVELT.DBF"), std::vector<std::string>{"1234"});
  // ORIGIN holds "?" for the euro sign and then AB, padded to 15 characters.
  EXPECT_EQ(StoredField("KORVELT.DBF", 1, "ORIGIN"), "?AB            ");

  // Nothing that is a radiogram: no data file is made.
  ASSERT_EQ(std::remove("KORVELT.DBF"), 0);
  // With nothing importable the program exits 1 without creating a data file.
  EXPECT_EQ(M2s({"import", "ics.m2s"}), 1);
  EXPECT_FALSE(Exists("KORVELT.DBF"));
}

// While another program (KORVELT) holds the data file, nothing is added.
TEST_F(M2sProgramTest, ImportIsRefusedWhileTheDataFileIsHeld) {
  // A read-write open with a lock stands for another program holding the file for writing. Import
  // then stops with error 214 and prints nothing to out.
  MakeDatabase("KORVELT.DBF", {"1"});
  Write("A.m2s", Exported(kFull));
  const std::vector<uint8_t> before = FileBytes("KORVELT.DBF");
  int fd = -1;
  ASSERT_EQ(platform::OpenFile("KORVELT.DBF", platform::OpenMode::kReadWrite, &fd), 0);
  ASSERT_EQ(platform::LockFile(fd), 0);
  EXPECT_EQ(M2s({"import", "A.m2s"}), 214);
  EXPECT_EQ(out, "");
  EXPECT_EQ(err,
            "korvelt_m2s: KORVELT.DBF: Error # 214 (Database already in use): File: KORVELT.DBF is "
            "in use by another program. (USE)\n");
  // Export is refused too while the file is held this way, and no message file appears.
  EXPECT_EQ(M2s({"export"}), 214);
  EXPECT_FALSE(Exists("MSG1.m2s"));
  platform::CloseFile(fd);
  // Once the lock is released the file is still byte for byte what it was, and import succeeds,
  // appending after record 1.
  EXPECT_EQ(FileBytes("KORVELT.DBF"), before);
  EXPECT_EQ(M2s({"import", "A.m2s"}), 0);
  EXPECT_EQ(Records("KORVELT.DBF"), (std::vector<std::string>{"1", "57"}));
}

// Export only reads: beside another program that reads the file it runs
// (where import, which writes, is refused), and it leaves nothing beside
// the file, not even a leftover a killed pack left there.
TEST_F(M2sProgramTest, ExportReadsBesideOtherReaders) {
  MakeMessages("KORVELT.DBF", {kFull});
  Write("A.m2s", Exported(kFull));
  // A temporary name made for a process that is no longer running stands for the leftover of an
  // interrupted pack; export must leave it where it is.
  const std::string leftover = platform::TemporaryName("KORVELT.DBF", db::testing::DeadPid());
  Write(leftover, "left");
  const std::vector<uint8_t> before = FileBytes("KORVELT.DBF");
  int fd = -1;
  ASSERT_EQ(platform::OpenFile("KORVELT.DBF", platform::OpenMode::kRead, &fd), 0);
  ASSERT_EQ(platform::LockFile(fd), 0);  // shared: a reader
  // With only a shared read lock held elsewhere, export runs and writes MSG57.m2s, while the
  // import just after it is refused with 214.
  EXPECT_EQ(M2s({"export"}), 0) << err;
  EXPECT_EQ(out, "MSG57.m2s (record 1)\n");
  EXPECT_TRUE(Exists("MSG57.m2s"));
  EXPECT_TRUE(Exists(leftover));
  EXPECT_EQ(M2s({"import", "A.m2s"}), 214);
  platform::CloseFile(fd);
  // Export changed no byte of the data file.
  EXPECT_EQ(FileBytes("KORVELT.DBF"), before);
}

// A message that cannot be written stops the import there: the file keeps
// the messages it had.
TEST_F(M2sProgramTest, ImportStopsWhenTheDataFileFails) {
  MakeDatabase("KORVELT.DBF", {"1"});
  Write("A.m2s", Exported(kFull));
  Write("B.m2s", kSavedByFlmsg);
  // The hook captures nothing, so it counts through a static. Resetting the count before the run
  // makes only this run's first write fail, with the disk write error.
  static int writes;
  writes = 0;
  platform::SetFileFaultHook([](platform::FileOp op) {
    return op == platform::FileOp::kWrite && ++writes == 1 ? int{platform::kErrDiskWrite} : 0;
  });
  const int code = M2s({"import", "A.m2s", "B.m2s"});
  platform::SetFileFaultHook(nullptr);
  // The failed write ends the run with that error's code, 101. The report names the message not
  // added, and the file keeps its one record at 865 + 481 + 1 bytes.
  EXPECT_EQ(code, 101);
  EXPECT_EQ(out, "");
  EXPECT_EQ(err,
            "korvelt_m2s: KORVELT.DBF: Error # 101 (Disk write error): (KORVELT.DBF)\n"
            "korvelt_m2s: A.m2s: not added\n");
  EXPECT_EQ(Records("KORVELT.DBF"), std::vector<std::string>{"1"});
  EXPECT_EQ(FileBytes("KORVELT.DBF").size(), 865u + 481 + 1);
}

TEST_F(M2sProgramTest, ImportIntoAFileThatIsNoMessageDatabase) {
  base::StartBase();
  db::StartDb();
  // A data file whose only field is a 10-character NAME, so its records differ in size from a
  // message record.
  std::vector<db::FieldDef> fields = {{"NAME", 'C', 10, 0, 0}};
  db::WorkArea scratch;
  db::CREATEDBF(scratch, "KORVELT.DBF", 1, fields.data());
  platform::ClearExitProcs();
  const std::vector<uint8_t> before = FileBytes("KORVELT.DBF");
  Write("A.m2s", Exported(kFull));
  // Opening it is refused with 216 before anything is written, so its bytes stay as they were.
  EXPECT_EQ(M2s({"import", "A.m2s"}), 216);
  EXPECT_EQ(err,
            "korvelt_m2s: KORVELT.DBF: Error # 216 (Invalid size): Database record/buffer "
            "size mismatch: KORVELT.DBF (USE)\n");
  EXPECT_EQ(FileBytes("KORVELT.DBF"), before);
}

TEST_F(M2sProgramTest, ExportWritesEachMessageAndLooksOnly) {
  Message deleted = kFull;
  deleted["MSG_NBR"] = "99";
  // Four records: a blank one, kFull, message 8, and a copy of kFull numbered 99 that is listed
  // for deletion as record 4.
  MakeMessages("KORVELT.DBF", {{}, kFull, {{"MSG_NBR", "8"}, {"TEXT_1", "HI"}}, deleted}, {4});
  const std::vector<uint8_t> before = FileBytes("KORVELT.DBF");
  // Export with no numbers writes each record that has a number and is not deleted, as MSG
  // followed by its number and .m2s.
  EXPECT_EQ(M2s({"export"}), 0) << err;
  // The blank first message and the one marked for deletion are not written.
  EXPECT_EQ(out, "MSG57.m2s (record 2)\nMSG8.m2s (record 3)\n");
  EXPECT_EQ(err, "");
  EXPECT_FALSE(Exists("MSG99.m2s"));
  EXPECT_FALSE(Exists("MSG.m2s"));
  std::tm now{};
  const std::time_t t = 1797150000;
  // The file must carry the stamp of the fixed clock read in local time.
  localtime_r(&t, &now);
  std::vector<std::string> notes;
  const MessageRecord full = Held(kFull);
  EXPECT_EQ(FileText("MSG57.m2s"), FormatFlmsg(RadiogramToFlmsg(full, WordCount(full), FlmsgStamp(now), &notes)));
  // Without a station there is no header. The msg value, HI and its line end, is 3 bytes, and ck
  // counts one word.
  EXPECT_EQ(FileText("MSG8.m2s"), "<flmsg>4.0.20\n<radiogram>\n:nbr:1 8\n:msg:3 HI\n\n:ck:1 1\n");
  EXPECT_EQ(FileBytes("KORVELT.DBF"), before);
  // No temporary or other entries are left beside the written file.
  EXPECT_TRUE(EntriesBeside("MSG57.m2s").empty());

  // By number, in any case and with its blanks: only those; one no
  // message has is said. An earlier file is replaced.
  Write("MSG8.m2s", "old");
  chmod("MSG8.m2s", 0640);
  // Only the messages named by number are written. The missing 12 is reported and makes the exit
  // code 1.
  EXPECT_EQ(M2s({"export", "8", "12"}), 1);
  EXPECT_EQ(out, "MSG8.m2s (record 3)\n");
  EXPECT_EQ(err, "korvelt_m2s: KORVELT.DBF: no message numbered 12\n");
  EXPECT_EQ(FileText("MSG8.m2s"), "<flmsg>4.0.20\n<radiogram>\n:nbr:1 8\n:msg:3 HI\n\n:ck:1 1\n");
  struct stat st {};
  ASSERT_EQ(stat("MSG8.m2s", &st), 0);
  // Replacing the old MSG8.m2s keeps its permission bits, 0640.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // A number held only by a deleted record counts as missing.
  EXPECT_EQ(M2s({"export", "99"}), 1);  // marked for deletion
  EXPECT_EQ(FileBytes("KORVELT.DBF"), before);
}

TEST_F(M2sProgramTest, ExportSaysWhatItCannotWrite) {
  // Number 1/2 gives a name inside a directory MSG1 that does not exist. Two records share number
  // 5, and record 4 has a precedence outside R, W, P, E.
  MakeMessages("KORVELT.DBF", {{{"MSG_NBR", "1/2"}},
                               {{"MSG_NBR", "5"}},
                               {{"MSG_NBR", "5"}, {"TEXT_1", "B"}},
                               {{"MSG_NBR", "6"}, {"PRECEDENCE", "Q"}}});
  // The unwritten and duplicate messages make the code 1. Record 4 is still written with prec left
  // out, and its note is reported.
  EXPECT_EQ(M2s({"export"}), 1);
  EXPECT_EQ(out, "MSG5.m2s (record 2)\nMSG6.m2s (record 4)\n");
  EXPECT_EQ(err,
            "korvelt_m2s: MSG1/2.m2s: not written: Error # 3 (Path not found)\n"
            "korvelt_m2s: MSG5.m2s: not written for record 3: record 2 has the same number\n"
            "korvelt_m2s: MSG6.m2s: prec: PRECEDENCE \"Q\" is none of R, W, P, E: left out\n");
  // MSG5.m2s holds the first record numbered 5, without the TEXT_1 of the second.
  EXPECT_EQ(FileText("MSG5.m2s"), "<flmsg>4.0.20\n<radiogram>\n:nbr:1 5\n:ck:1 0\n");

  // No data file: nothing to export, and none is made.
  EXPECT_EQ(M2s({"export", "DBX"}), 2);
  EXPECT_EQ(err, "korvelt_m2s: KORVELT.DBX: Error # 2 (File not found): Failure to open KORVELT.DBX\n");
  EXPECT_FALSE(Exists("KORVELT.DBX"));
}

// Export from one directory, import into another: every field travels.
TEST_F(M2sProgramTest, ExportThenImportKeepsTheMessages) {
  const std::vector<Message> messages = {
      kFull,
      {{"MSG_NBR", "2"}, {"ORIGIN", "Z\x9ARICH"}, {"TEXT_2", "SECOND LINE"}, {"SIGN_PHN", "(   )555-0000"}},
  };
  MakeMessages("KORVELT.TFC", messages);
  // EXT is taken in any case: tfc opens KORVELT.TFC.
  EXPECT_EQ(M2s({"export", "tfc"}), 0) << err;
  ASSERT_EQ(mkdir("other", 0755), 0);
  ASSERT_EQ(chdir("other"), 0);
  // The new directory has no KORVELT.TFC yet, so import creates it and adds the two exported files
  // in order.
  EXPECT_EQ(M2s({"import", "TFC", "../MSG57.m2s", "../MSG2.m2s"}), 0) << err;
  EXPECT_EQ(err, "");
  for (size_t i = 0; i < messages.size(); ++i)
    EXPECT_EQ(Fields(Record("KORVELT.TFC", static_cast<int>(i) + 1)), messages[i]);
  // Returns to the starting directory so the working directory is as the test found it.
  ASSERT_EQ(chdir(".."), 0);
}

TEST_F(M2sProgramTest, CommandLine) {
  struct Case {
    std::vector<std::string> args;
    int code;
  } cases[] = {
      {{}, 2}, {{"import"}, 2}, {{"import", "DBF"}, 2}, {{"send", "A.m2s"}, 2}, {{"--help"}, 0},
  };
  // No command, a command without files, an EXT without files and an unknown command all give 2.
  // --help gives 0 and prints the usage to out; the others print it to err.
  for (const Case& c : cases) {
    EXPECT_EQ(M2s(c.args), c.code) << ::testing::PrintToString(c.args);
    EXPECT_NE((c.code == 0 ? out : err).find("usage: korvelt_m2s export [EXT] [NUMBER...]"), std::string::npos);
  }
  // A first argument of digits is a message number for export, EXT for import.
  MakeMessages("KORVELT.57", {{{"MSG_NBR", "1"}}});
  MakeMessages("KORVELT.DBF", {{{"MSG_NBR", "57"}}});
  // With both KORVELT.57 and KORVELT.DBF present, export reads 57 as a message number and uses
  // KORVELT.DBF.
  EXPECT_EQ(M2s({"export", "57"}), 0) << err;
  EXPECT_EQ(out, "MSG57.m2s (record 1)\n");
  Write("A.m2s", Exported(kFull));
  // For import the same 57 is the EXT, so the message goes into KORVELT.57 after its record 1.
  EXPECT_EQ(M2s({"import", "57", "A.m2s"}), 0) << err;
  EXPECT_EQ(out, "A.m2s: record 2 of KORVELT.57\n");
}

// Names and notes reach the terminal without control characters, and as
// ASCII where it takes no UTF-8.
TEST_F(M2sProgramTest, ReportsAreSafeOnAnyTerminal) {
  // The file name begins with an escape character, and the nbr value is a three-byte euro sign
  // that becomes "?" on import.
  Write("\x1b[2J\xC3\xA9.m2s",
        "<flmsg>4.0.20\n<radiogram>\n:nbr:3 \xE2\x82\xAC"
        "\n");
  // On a UTF-8 terminal the escape becomes "?", while the multibyte letter and the euro sign are
  // shown as they are.
  EXPECT_EQ(M2s({"import", "\x1b[2J\xC3\xA9.m2s"}, true), 0);
  EXPECT_EQ(err,
            "korvelt_m2s: ?[2J\xC3\xA9.m2s: nbr: U+20AC \xE2\x82\xAC has no place in code page 437: stored as \"?\"\n");
  // Without UTF-8 every non-ASCII character also shows as "?". The record goes in as record 2 of
  // the file the first run made, and exit 0 shows that a note alone is no failure.
  EXPECT_EQ(M2s({"import", "\x1b[2J\xC3\xA9.m2s"}, false), 0);
  EXPECT_EQ(err, "korvelt_m2s: ?[2J?.m2s: nbr: U+20AC ? has no place in code page 437: stored as \"?\"\n");
  EXPECT_EQ(out, "?[2J?.m2s: record 2 of KORVELT.DBF\n");
}

}  // namespace
}  // namespace korvelt::app
