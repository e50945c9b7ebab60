/*
 * Checks ParseCommand, which turns a BROWSE command string into BrowseSettings. It covers the
 * FIELDS column list with its headings, the keyword flags, LOCK, FREEZE and FIRSTFIELD=, as well
 * as HeadingOf. The fixture opens MSG.DBF with the application's message fields so that field
 * names can be looked up in it. The helpers render the settings as short strings, so each case
 * fits in one row of the table.
 */
#include "browse/command.h"

#include <gtest/gtest.h>

#include "browse_fixture.h"

namespace korvelt::browse::testing {
namespace {

class CommandTest : public BrowseTest {
 protected:
  void SetUp() override {
    BrowseTest::SetUp();
    std::vector<FieldSpec> fields;
    for (const db::FieldDef& f : db::testing::MessageFields()) fields.push_back({f.Name, f.Type, f.Len});
    Open("MSG.DBF", fields, {" 1"});
  }

  // "MSG_NBR,-CITY": the columns, "-" before one that refuses editing.
  static std::string Columns(const BrowseSettings& s) {
    std::string out;
    for (const BrowseColumn& c : s.columns)
      out += (out.empty() ? "" : ",") + std::string(c.editable ? "" : "-") + db::Field(c.field);
    return out;
  }
  static std::string Headings(const BrowseSettings& s) {
    std::string out;
    for (const BrowseHeading& h : s.headings) out += (out.empty() ? "" : "|") + db::Field(h.field) + "=" + h.text;
    return out;
  }
  // Flag names come out in this fixed order whatever order the command used, so each case lists
  // them in this order.
  static std::string Flags(const BrowseSettings& s) {
    std::string out;
    auto add = [&](bool on, const char* name) {
      if (on) out += (out.empty() ? "" : " ") + std::string(name);
    };
    add(s.no_menu, "NOMENU");
    add(s.no_status, "NOSTATUS");
    add(s.no_prompt, "NOPROMPT");
    add(s.no_modify, "NOMODIFY");
    add(s.no_append, "NOAPPEND");
    add(s.no_pack, "NOPACK");
    add(s.no_delete, "NODELETE");
    add(s.no_follow, "NOFOLLOW");
    add(s.command, "COMMAND");
    return out;
  }
};

// Names are checked against the open file: unknown names and repeats are dropped, and a leading
// "-" makes a column read-only. A heading binds to the name before it and is lost with that name.
// A comma inside a heading becomes a blank, and a heading without its closing quote is dropped. A
// list with no closing bracket takes the rest of the string, so its NOMENU is neither a column nor
// a flag. FIELDS needs a blank and a bracket after it. A keyword is found even at the start of a
// longer word: "NOPACKAGE" sets NOPACK. LOCK 26 is accepted, while 99, -1 or no number give 0.
TEST_F(CommandTest, CommandStringsAndTheSettingsTheyGive) {
  struct Case {
    const char* command;
    const char* columns;
    const char* headings;
    const char* flags;
    // The defaults let most cases list only their columns, headings and flags.
    int lock = 0;
    const char* frozen = "";
    const char* first = "";
  } cases[] = {
      // The application's command.
      {R"(FIELDS [MSG_NBR "Nbr", ADDRESSEE "To", SIGN "From"] NOMODIFY)", "MSG_NBR,ADDRESSEE,SIGN",
       "MSG_NBR=Nbr|ADDRESSEE=To|SIGN=From", "NOMODIFY"},
      {"", "", "", ""},
      {"fields [msg_nbr, city]", "MSG_NBR,CITY", "", ""},
      {"FIELDS [CITY, CITY, NOSUCH]", "CITY", "", ""},
      {"FIELDS [-CITY, -NOSUCH, -]", "-CITY", "", ""},
      // The words of a heading are never names, and keep case and blanks.
      {R"(FIELDS [ADDRESSEE "Send to  CITY now", SIGN])", "ADDRESSEE,SIGN", "ADDRESSEE=Send to  CITY now", ""},
      {R"(FIELDS ["Lost CITY", SIGN "x"])", "SIGN", "SIGN=x", ""},
      {R"(FIELDS [NOSUCH "Gone", CITY])", "CITY", "", ""},
      {R"(FIELDS [CITY "A,B", SIGN ""])", "CITY,SIGN", "CITY=A B|SIGN=", ""},
      {R"(FIELDS [CITY "unclosed, SIGN])", "CITY,SIGN", "", ""},  // no heading without its end
      {"FIELDS [NOSUCH, OTHER]", "", "", ""},
      // Keywords: any case, anywhere, not inside the list or a heading.
      {"nomenu nostatus noprompt nomodify noappend nopack nodelete nofollow command", "", "",
       "NOMENU NOSTATUS NOPROMPT NOMODIFY NOAPPEND NOPACK NODELETE NOFOLLOW COMMAND"},
      {"FIELDS [NOMENU, CITY] NOPACK", "CITY", "", "NOPACK"},
      {R"(FIELDS [CITY "nomenu"] "nostatus" NODELETE)", "CITY", "CITY=nomenu", "NODELETE"},
      {"FIRSTFIELD=NOPACKAGE", "", "", "NOPACK"},
      {"FIELDS [CITY, SIGN NOMENU", "CITY,SIGN", "", ""},
      {"FIELDS CITY NOMENU", "", "", "NOMENU"},
      {"FIELDS[CITY]", "", "", ""},
      // LOCK, FREEZE, FIRSTFIELD=.
      {"LOCK 2", "", "", "", 2},
      {"lock 26", "", "", "", 26},
      {"LOCK -1", "", "", "", 0},
      {"LOCK 99", "", "", "", 0},
      {"LOCK", "", "", "", 0},
      {"FREEZE NOSUCH", "", "", ""},
      {"freeze city", "", "", "", 0, "CITY"},
      {"FIRSTFIELD=sign LOCK 1", "", "", "", 1, "", "SIGN"},
      {"FIRSTFIELD=NOSUCH", "", "", ""},
      {R"(FIELDS [CITY "Town", SIGN] FREEZE SIGN LOCK 1 FIRSTFIELD=SIGN COMMAND)", "CITY,SIGN", "CITY=Town", "COMMAND",
       1, "SIGN", "SIGN"},
  };
  for (const Case& c : cases) {
    const BrowseSettings s = ParseCommand(c.command);
    EXPECT_EQ(Columns(s), c.columns) << c.command;
    EXPECT_EQ(Headings(s), c.headings) << c.command;
    EXPECT_EQ(Flags(s), c.flags) << c.command;
    EXPECT_EQ(s.lock, c.lock) << c.command;
    // freeze must be on exactly when the case names a frozen field.
    EXPECT_EQ(s.freeze, *c.frozen != '\0') << c.command;
    EXPECT_EQ(s.freeze ? db::Field(s.frozen_field) : "", c.frozen) << c.command;
    EXPECT_EQ(s.first_field ? db::Field(s.first_field) : "", c.first) << c.command;
  }
}

TEST_F(CommandTest, HeadingOfAFieldWithoutOneIsItsName) {
  const BrowseSettings s = ParseCommand(R"(FIELDS [CITY "Town", SIGN])");
  EXPECT_EQ(HeadingOf(s, db::FieldNo("CITY")), "Town");
  EXPECT_EQ(HeadingOf(s, db::FieldNo("SIGN")), "SIGN");
}

// At 261 characters, NOMENU lies at 256 to 261, past the 255 read, and is lost. Erasing six blanks
// brings it within the limit, and it is then found.
TEST_F(CommandTest, AtMost255CharactersAreRead) {
  std::string command = "FIELDS [CITY]" + std::string(242, ' ') + "NOMENU";
  EXPECT_EQ(command.size(), 261u);
  EXPECT_FALSE(ParseCommand(command).no_menu);
  command.erase(13, 6);  // NOMENU now ends at 255
  EXPECT_TRUE(ParseCommand(command).no_menu);
}

}  // namespace
}  // namespace korvelt::browse::testing
