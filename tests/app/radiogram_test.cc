#include "app/radiogram.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "app_fixture.h"
#include "platform/file.h"

namespace korvelt::app {
namespace {

std::string Pad(const std::string& s, size_t width) { return s + std::string(width - s.size(), ' '); }

const Message kPlain = {
    {"MSG_NBR", "12"},          {"PRECEDENCE", "R"},       {"STATION", "W1AW"},  {"ORIGIN", "NEWINGTON CT"},
    {"FILE_TIME", "1846"},      {"FILE_MONTH", "JAN"},     {"FILE_DAY", "15"},   {"ADDRESSEE", "JOHN DOE"},
    {"ADDR1", "12 MAIN ST"},    {"CITY", "HARTFORD"},      {"STATE", "CT"},      {"ZIP", "06101"},
    {"PHONE", "(860)555-1212"}, {"TEXT_1", "HELLO THERE"}, {"SIGN", "JANE ROE"},
};

TEST(RadiogramText, IsTheRadiogramLayoutByteForByte) {
  const std::string want =
      // number, precedence, station, words, origin, time, month, day
      "12  "
      " R"
      " W1AW      "
      "   2"
      " NEWINGTON CT   "
      " 1846"
      " JAN"
      " 15"
      "\r\n"
      "\r\n" +
      Pad("JOHN DOE", 25) + "\r\n" + Pad("12 MAIN ST", 25) + "\r\n" +  // no ADDR2 line
      Pad("HARTFORD", 25) +
      " CT 06101\r\n"
      "(860)555-1212\r\n"
      "\r\n" +
      Pad("HELLO THERE", 65) +
      "\r\n"  // no lines for the blank TEXT_2 and TEXT_3
      "\r\n" +
      Pad("JANE ROE", 25) +
      "\r\n"
      "\r\n";  // blank city, state and zip: still the line
  EXPECT_EQ(RadiogramText(Held(kPlain), 2), want);
}

TEST(RadiogramText, PreambleGroupsAndThePlaceLine) {
  struct Case {
    Message m;
    std::string preamble;
    std::string place;  // the address block's city line
  } cases[] = {
      {{{"HANDLING", "C"}, {"STATION", "K1ABC"}, {"CITY", "BOSTON"}},
       // a blank number and precedence, " HX" and the letter, no extension
       Pad("", 4) + "  " + " HXC" + " K1ABC     " + "   0" + Pad("", 16 + 5 + 4 + 3),
       "BOSTON                   "},
      {{{"HANDLING", "A"}, {"HANDL_EXT", "50"}, {"STATE", "MA"}},
       Pad("", 4) + "  " + " HXA" + " 50   " + Pad("", 11) + "   0" + Pad("", 28),
       " MA"},
      {{{"HANDL_EXT", "3"}, {"ZIP", "02101"}, {"MSG_NBR", "1234"}, {"PRECEDENCE", "P"}},
       "1234" + std::string(" P") + " 3    " + Pad("", 11) + "   0" + Pad("", 28),
       " 02101"},
      {{{"STATE", "  "}, {"ZIP", "     "}}, Pad("", 4 + 2 + 11) + "   0" + Pad("", 28), ""},
  };
  for (const Case& c : cases) {
    const std::string text = RadiogramText(Held(c.m), 0);
    const size_t end = text.find("\r\n");
    EXPECT_EQ(text.substr(0, end), c.preamble);
    const size_t place = text.find("\r\n", end + 2 + 2 + 25) + 2;
    EXPECT_EQ(text.substr(place, text.find("\r\n", place) - place), c.place) << c.preamble;
  }
}

// A phone field the form passed through empty holds its picture's
// literals: no phone line then; any digit makes one.
TEST(RadiogramText, APhoneLineOnlyForAPhoneNumber) {
  struct Case {
    const char* phone;
    bool line;
  } cases[] = {
      {"(   )   -    ", false}, {"             ", false}, {"(   )", false}, {"(860)555-1212", true},
      {"(   )555-1212", true},  {"555-1212", true},       {"ext 4", true},
  };
  for (const Case& c : cases) {
    const std::string text = RadiogramText(Held({{"ADDRESSEE", "A"}, {"PHONE", c.phone}, {"SIGN_PHN", c.phone}}), 0);
    std::string phone = c.phone;
    phone.resize(13, ' ');  // as held: full width
    int lines = 0;
    for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
      lines += text.compare(at, end - at, phone) == 0;
    EXPECT_EQ(lines, c.line ? 2 : 0) << "address and signature: " << c.phone;
  }
}

TEST(RadiogramText, LongerValuesAreWrittenWhole) {
  MessageRecord r = Held({{"STATION", "W1AW"}});
  r.PRECEDENCE.len = 0;  // a value shorter than its field, as a buffer may hold
  r.MSG_NBR.assign("1");
  const std::string text = RadiogramText(r, 12345);
  EXPECT_EQ(text.substr(0, 4 + 2 + 11 + 5),
            "   1"
            "  "
            " W1AW      "
            "12345");
}

TEST(RadiogramFileName, NumberWithoutTrailingBlanksAndTheExtension) {
  EXPECT_EQ(RadiogramFileName(Held({{"MSG_NBR", "12"}}), "DBF"), "MSG12.DBF");
  EXPECT_EQ(RadiogramFileName(Held({{"MSG_NBR", "12"}}), "TFC"), "MSG12.TFC");
  EXPECT_EQ(RadiogramFileName(Held({{"MSG_NBR", " 12"}}), "DBF"), "MSG 12.DBF");
  EXPECT_EQ(RadiogramFileName(Held({}), "DBF"), "MSG.DBF");
}

TEST_F(AppTest, WriteTakesTheShownMessageAndReplacesAnEarlierFile) {
  // clang-format off
  MakeMessages("KORVELT.TFC", {kPlain, {{"MSG_NBR", "  7"}}});
  {
    std::ofstream old("MSG12.TFC", std::ios::binary);
    old << "an earlier, longer copy of the message that W must replace completely\n";
  }
  ASSERT_EQ(chmod("MSG12.TFC", 0640), 0);
  Then(
      [] {
        EXPECT_EQ(FileText("MSG12.TFC"), RadiogramText(Held(kPlain), 2));
        struct stat st{};
        ASSERT_EQ(stat("MSG12.TFC", &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u) << "the earlier file's access rights kept";
        EXPECT_TRUE(EntriesBeside("MSG12.TFC").empty()) << "nothing left beside it";
      },
      "nw");
  Then([] { EXPECT_TRUE(Exists("MSG  7.TFC")); },
       // An abandoned edit leaves what was typed in the fields left before
       // Esc in the buffer; W writes it.
       "e{Ctrl-Y}88{Enter}{Esc}w");
  Then([] { EXPECT_EQ(FileText("MSG88.TFC").substr(0, 21), "88" + Pad("", 18) + "0"); }, "q");
  EXPECT_EQ(RunTurns("w", "tfc"), 0);
  EXPECT_EQ(Records("KORVELT.TFC"), (std::vector<std::string>{"12", "  7"})) << "file untouched";
  // clang-format on
}

// A refused or failed W ends the program with the run-time report and the
// error number; nothing is written outside the current directory, no half
// file is left, an earlier copy stays whole.
TEST_F(AppTest, WriteFailuresHaltWithTheirErrorNumber) {
  // clang-format off
  struct Case {
    std::string number;
    platform::FileFaultHook fault;
    int code;
    const char* report;
  } cases[] = {
      {"1/2", nullptr, 3, "Error #   3 \\(Path not found\\)\n\\(MSG1/2\\.DBF\\)\n"},
      {"../x", nullptr, 3, "Error #   3 \\(Path not found\\)\n\\(MSG\\.\\./x\\.DBF\\)\n"},
      {std::string("4\0", 2), nullptr, 3, "\\(MSG4\\?\\.DBF\\)\n"},
      {"DIR", nullptr, 5, "Error #   5 \\(File access denied\\)\n\\(MSGDIR\\.DBF\\)\n"},
      {"12",
       [](platform::FileOp op) { return op == platform::FileOp::kWrite ? 101 : 0; }, 101,
       "Error # 101 \\(Disk write error\\)\n\\(MSG12\\.DBF\\)\n"},
      {"12",
       [](platform::FileOp op) { return op == platform::FileOp::kRename ? 5 : 0; }, 5,
       "\\(MSG12\\.DBF\\)\n"},
  };
  for (const Case& c : cases) {
    MakeMessages("KORVELT.DBF", {{{"MSG_NBR", c.number}}});
    ASSERT_EQ(mkdir("MSGDIR.DBF", 0755) == 0 || errno == EEXIST, true);
    {
      std::ofstream old("MSG12.DBF", std::ios::binary);
      old << "the earlier copy\r\n";
    }
    static platform::FileFaultHook fault;
    fault = c.fault;
    EXPECT_EXIT(
        {
          dup2(2, 1);
          Then([] { platform::SetFileFaultHook(fault); }, "w");
          RunTurns("");
        },
        ::testing::ExitedWithCode(c.code), c.report)
        << c.number;
    EXPECT_EQ(FileText("MSG12.DBF"), "the earlier copy\r\n") << c.number;
    for (const char* stray : {"MSG1", "MSG..", "MSG4"}) EXPECT_FALSE(Exists(stray)) << stray << " after " << c.number;
    for (const char* name : {"MSG12.DBF", "MSGDIR.DBF"})
      EXPECT_TRUE(EntriesBeside(name).empty()) << name << " after " << c.number;
    EXPECT_FALSE(Exists("../x.DBF"));
  }
  // clang-format on
}

}  // namespace
}  // namespace korvelt::app
