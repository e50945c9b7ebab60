/*
 * Drives the message entry form through scripted keys against a real data file, then checks both
 * the screen cells and the file bytes. RunTurns types its keys first. Each Then check runs once
 * the keys before it are used up, and its own keys follow, so the checks and keys run in the order
 * they are registered. The tests cover abandoning and completing edits and adds, field colours and
 * prompts, the F10 pick lists, F1 help, and SIGTERM inside any dialog.
 */
#include "app/entry_form.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "app/help.h"
#include "app_fixture.h"
#include "platform/clock.h"
#include "platform/video.h"
#include "screen/window_stack.h"

namespace korvelt::app {
namespace {

// One stored message whose CITY, STATE and ZIP the screen checks below read back, for example
// HARTFORD at column 13 of row 11.
const Message kHartford = {{"MSG_NBR", "1"}, {"CITY", "HARTFORD"}, {"STATE", "CT"},
                           {"ZIP", "06101"}, {"TEXT_1", "HELLO"},  {"SIGN", "JANE"}};

// Keys that move from field 1 to field n of the form.
std::string ToField(int n) {
  std::string keys;
  // ToField(13) gives twelve {Enter} keys, moving from MSG_NBR to the thirteenth field; ToField(1)
  // gives an empty string.
  for (int i = 1; i < n; ++i) keys += "{Enter}";
  return keys;
}

// Esc keeps the file; the fields left before it keep what was typed on
// the screen and in the buffer, the field Esc was pressed in its value.
TEST_F(AppTest, AbandonedEditKeepsTheFileAndShowsWhatWasTyped) {
  // clang-format off
  MakeMessages("KORVELT.DBF", {kHartford, {{"MSG_NBR", "2"}}});
  // Bytes taken before the run, so the check can show that the abandoned edit wrote nothing, not
  // even a new header date.
  const std::vector<uint8_t> before = FileBytes("KORVELT.DBF");
  Then(
      [&] {
        // CITY is 25 wide: nine typed characters plus sixteen blanks.
        EXPECT_EQ(platform::TextAt(13, 11, 25), "NEW HAVEN" + std::string(16, ' '));
        EXPECT_EQ(platform::TextAt(40, 11, 2), "CT") << "the state as it was: N and Esc";
        EXPECT_EQ(FileBytes("KORVELT.DBF"), before) << "nothing written";
      },
      "np");
  Then([] { EXPECT_EQ(platform::TextAt(13, 11, 8), "HARTFORD") << "the file's city again"; },
       "q");
  // Twelve Enters reach CITY, Ctrl-Y blanks it and NEW HAVEN is typed. Enter moves to STATE, where
  // N is typed and Esc is pressed. The Then checks above follow in order, and 0 is the exit code
  // after q.
  EXPECT_EQ(RunTurns("e" + ToField(13) + "{Ctrl-Y}NEW HAVEN{Enter}N{Esc}"), 0);
  // The stored field keeps its 25-byte width: eight letters plus seventeen blanks.
  EXPECT_EQ(StoredField("KORVELT.DBF", 1, "CITY"), "HARTFORD" + std::string(17, ' '));
  // clang-format on
}

TEST_F(AppTest, CompletedEditIsWrittenBackAndCommittedBeforeTheNextKey) {
  // The file is made under one date and the run happens under another, so any header write shows
  // up as a changed date.
  platform::SetFakeClock({2024, 3, 15}, 0);
  MakeMessages("KORVELT.DBF", {kHartford, {{"MSG_NBR", "2"}}});
  const std::vector<uint8_t> before = FileBytes("KORVELT.DBF");
  platform::SetFakeClock({2025, 6, 1}, 0);
  Then(
      [&] {
        std::vector<uint8_t> now = FileBytes("KORVELT.DBF");
        ASSERT_EQ(now.size(), before.size());
        // Bytes 1 to 3 are the dBASE last-update date, with the year counted from 1900, so 1 June
        // 2025 gives 125, 6, 1.
        EXPECT_EQ(std::vector<int>(now.begin() + 1, now.begin() + 4), (std::vector<int>{125, 6, 1}))
            << "E then PgDn at once runs REPLACE and commits";
        // Copying the old date bytes over the new ones leaves only the rest of the file to
        // compare.
        std::copy(before.begin() + 1, before.begin() + 4, now.begin() + 1);
        EXPECT_EQ(now, before) << "the record written back unchanged";
      },
      "e" + ToField(13) + "{Ctrl-Y}NEW HAVEN{PgDn}");
  Then(
      [] {
        EXPECT_EQ(StoredField("KORVELT.DBF", 1, "CITY"), "NEW HAVEN" + std::string(16, ' '));
        // Still two records: an edit replaces a record in place and never appends.
        EXPECT_EQ(HeaderCount(FileBytes("KORVELT.DBF")), 2u);
        // The help hint back on screen row 24 shows that the menu has returned after PgDn.
        EXPECT_EQ(platform::ScreenRowText(23), std::string(33, ' ') + kHelpHint);
      },
      "q");
  EXPECT_EQ(RunTurns("e{PgDn}"), 0);
}

TEST_F(AppTest, CompletedAddAppendsCommitsAndShowsTheNewRecordAsTheLast) {
  MakeMessages("KORVELT.DBF", {kHartford, {{"MSG_NBR", "2"}}});
  Then(
      [] {
        EXPECT_EQ(Records("KORVELT.DBF"), (std::vector<std::string>{"1", "2", "77"}));
        const std::vector<uint8_t> f = FileBytes("KORVELT.DBF");
        // 865 header bytes, three 481-byte records and the end byte make 2309 bytes.
        EXPECT_EQ(f.size(), 865u + 3 * 481u + 1u) << "header and end byte committed";
        EXPECT_EQ(f.back(), 0x1A);
        // The appended record becomes the current one, numbered past the two made above.
        EXPECT_EQ(platform::TextAt(1, 1, 21), "Record #    3 of    3");
        EXPECT_EQ(StoredField("KORVELT.DBF", 3, "PRECEDENCE"), "P");
        EXPECT_EQ(StoredField("KORVELT.DBF", 3, "STATION"), "W1AW      ") << "upper-cased";
        // Ten digits typed into SIGN_PHN are stored with the brackets and hyphen as shown.
        EXPECT_EQ(StoredField("KORVELT.DBF", 3, "SIGN_PHN"), "(617)555-0000");
        EXPECT_EQ(StoredField("KORVELT.DBF", 3, "PHONE"), std::string(13, ' '))
            << "a field never entered keeps its blanks";
      },
      "q");
  // Leaving the last field by typing past its end completes the form.
  EXPECT_EQ(RunTurns("a77{Enter}p{Enter}{Enter}w1aw{Ctrl-C}6175550000"), 0);
}

TEST_F(AppTest, AbandonedAddReadsTheCurrentRecordAgain) {
  // clang-format off
  MakeMessages("KORVELT.DBF", {kHartford, {{"MSG_NBR", "2"}}});
  const std::vector<uint8_t> before = FileBytes("KORVELT.DBF");
  Then(
      [&] {
        EXPECT_EQ(FileBytes("KORVELT.DBF"), before) << "nothing appended";
        // After Esc the count is still two, and the form shows the record that was current before
        // A.
        EXPECT_EQ(platform::TextAt(1, 1, 21), "Record #    1 of    2");
        EXPECT_EQ(platform::TextAt(7, 6, 4), "1   ") << "the current message, not the typed one";
        EXPECT_EQ(platform::TextAt(13, 11, 8), "HARTFORD");
        EXPECT_EQ(platform::TextAt(66, 20, 3), "  1") << "its word count";
      },
      "d");
  // Record 1 is marked and committed before a second add is abandoned, so the re-read has a
  // deletion mark to pick up.
  Then([] { EXPECT_EQ(Records("KORVELT.DBF"), (std::vector<std::string>{"*1", "2"})); }, "a{Esc}");
  Then([] { EXPECT_EQ(platform::TextAt(9, 2, 7), "DELETED") << "the file's mark is shown"; }, "q");
  // Four Enters take the cursor from MSG_NBR to the fifth field, where K9XX is typed before Esc.
  EXPECT_EQ(RunTurns("a99{Enter}{Enter}{Enter}{Enter}K9XX{Esc}"), 0);
  // clang-format on
}

TEST_F(AppTest, FieldsShowInTheGetColourWhileTheFormRuns) {
  MakeMessages("KORVELT.DBF", {kHartford});
  Then(
      [] {
        // Every cell of every field must carry 0x74 while the form runs, with the 1-based column
        // and row turned 0-based; ASSERT stops at the first wrong cell.
        for (const MessageField& p : kMessageFields)
          for (int i = 0; i < p.width; ++i) ASSERT_EQ(platform::AttrAt(p.column - 1 + i, p.row - 1), 0x74) << p.name;
        EXPECT_EQ(platform::AttrAt(5, 3), 0x1E) << "the frame";
        EXPECT_TRUE(platform::CursorVisible());
        // The cursor waits in the first field, MSG_NBR, whose text the other tests read at column
        // 7 of row 6.
        EXPECT_EQ(platform::CursorCol(), 7);
        EXPECT_EQ(platform::CursorRow(), 6);
      },
      "{Esc}");
  Then(
      [] {
        EXPECT_EQ(platform::AttrAt(7, 6), 0x1E) << "shown in the SAY colour again";
        // Once Esc ends the form the cursor is hidden again, as it is at the menu.
        EXPECT_FALSE(platform::CursorVisible());
      },
      "q");
  EXPECT_EQ(RunTurns("e"), 0);
}

TEST_F(AppTest, EveryFieldShowsItsPromptOnRow24) {
  // clang-format off
  MakeMessages("KORVELT.DBF", {kHartford});
  // One check is queued per field. Each moves on with {Down} and the last leaves with {Esc}, so
  // the checks walk every field in order.
  for (int n = 1; n <= kMessageFieldCount; ++n) {
    Then(
        [n] {
          // ScreenRowText counts rows from 0, so 23 is screen row 24; the prompt follows nine
          // blanks.
          EXPECT_EQ(platform::ScreenRowText(23), std::string(9, ' ') + kMessageFields[n - 1].prompt)
              << "field " << n;
          const MessageField& p = kMessageFields[n - 1];
          // Field rows in kMessageFields are 1-based, while the cursor row is 0-based.
          EXPECT_EQ(platform::CursorRow(), p.row - 1) << p.name;
        },
        n < kMessageFieldCount ? "{Down}" : "{Esc}");
  }
  Then([] { EXPECT_EQ(platform::ScreenRowText(23), std::string(33, ' ') + kHelpHint); }, "q");
  EXPECT_EQ(RunTurns("e"), 0);
  // clang-format on
}

// F10 in each of its four fields, in a field where it does nothing, and in
// the search prompt.
TEST_F(AppTest, F10FillsTheFieldsItServes) {
  // clang-format off
  MakeMessages("KORVELT.DBF", {kHartford});
  // The clock reads 09:05:30. FILE_TIME takes hours and minutes only, so F10 there gives 0905.
  platform::SetFakeClock({2024, 3, 15}, 9 * 3600 + 5 * 60 + 30);
  Then(
      [] {
        EXPECT_EQ(platform::TextAt(14, 9, 13), "╔════════════") << "the handling list";
        EXPECT_EQ(platform::TextAt(27, 9, 27), "Valid Handling Instructions");
        EXPECT_EQ(platform::TextAt(15, 10, 50),
                  "A - Collect landline delivery authorized ... miles");
      },
      "{Down}{Down}{Down}{Enter}");
  Then(
      [] {
        // Three {Down}s from the first entry, A, land on D, and Enter writes it into HANDLING.
        EXPECT_EQ(platform::TextAt(19, 6, 1), "D") << "the chosen letter in the field";
        EXPECT_EQ(platform::TextAt(15, 10, 5), "     ") << "the screen under the list is back";
      },
      ToField(5) + "{F10}{F10}");  // FILE_TIME
  Then([] { EXPECT_EQ(platform::TextAt(60, 6, 4), "0905"); }, ToField(9) + "{F10}");  // ZIP
  Then(
      [] {
        EXPECT_EQ(platform::TextAt(44, 11, 5), "06101") << "F10 does nothing in ZIP";
        // Row 4 holds the state list's title when the list is open, so no "Select" there means F10
        // opened nothing in ZIP.
        EXPECT_EQ(platform::ScreenRowText(3).find("Select"), std::string::npos);
      },
      "{Up}{F10}");  // STATE
  Then(
      [] {
        EXPECT_EQ(platform::TextAt(59, 3, 20), "╔═══Select State═══╗");
        // The list starts at Alabama even though STATE holds CT.
        EXPECT_EQ(platform::TextAt(60, 4, 7), "Alabama");
      },
      "mmmmmmmm{Enter}");  // the eighth name starting with M: Montana
  Then([] { EXPECT_EQ(platform::TextAt(40, 11, 2), "MT"); },
       "{Ctrl-C}{Up}{Up}{F10}pp{Enter}");  // SIGN_ST: Puerto Rico
  Then([] { EXPECT_EQ(platform::TextAt(40, 20, 2), "PR"); }, "{F10}{Esc}");
  Then([] { EXPECT_EQ(platform::TextAt(40, 20, 2), "PR") << "Esc chose nothing"; },
       "{PgUp}{F10}");  // MSG_NBR: nothing
  Then([] { EXPECT_EQ(platform::TextAt(7, 6, 4), "1   "); }, "{PgDn}");
  // PgDn has completed the form, so this check reads all five F10 results back from the file.
  Then(
      [] {
        EXPECT_EQ(StoredField("KORVELT.DBF", 1, "HANDLING"), "D");
        EXPECT_EQ(StoredField("KORVELT.DBF", 1, "FILE_TIME"), "0905");
        EXPECT_EQ(StoredField("KORVELT.DBF", 1, "STATE"), "MT");
        EXPECT_EQ(StoredField("KORVELT.DBF", 1, "SIGN_ST"), "PR");
        EXPECT_EQ(StoredField("KORVELT.DBF", 1, "ZIP"), "06101");
      },
      "s{F10}");
  // At the search prompt F10 adds nothing: the last row shows the bare prompt.
  Then([] { EXPECT_EQ(platform::ScreenRowText(24), " Enter MSG_NBR to locate:") << "no list"; },
       "{Esc}q");
  // Two Enters from MSG_NBR reach HANDLING, where F10 opens the list that the first check
  // inspects.
  EXPECT_EQ(RunTurns("e{Enter}{Enter}{F10}"), 0);
  // clang-format on
}

TEST_F(AppTest, F1InAFieldShowsTheEditingHelpAndReturnsToTheSameField) {
  // clang-format off
  MakeMessages("KORVELT.DBF", {kHartford});
  // Statics carry the saved screen and cursor from the first check to the later captureless check
  // that compares them.
  static screen::ScreenImage before;
  static int col, row;
  static uint16_t shape;
  Then(
      [] {
        screen::SaveScreen(before);
        col = platform::CursorCol();
        row = platform::CursorRow();
        shape = platform::CursorShape();
      },
      "{F1}");
  Then(
      [] {
        EXPECT_EQ(platform::ScreenRowText(2), std::string(4, ' ') + kEditingHelp[0]);
        EXPECT_EQ(platform::ScreenRowText(4), std::string(4, ' ') + kEditingHelp[2]);
        EXPECT_EQ(platform::ScreenRowText(18), std::string(4, ' ') + kEditingHelp[16]);
        EXPECT_EQ(platform::ScreenRowText(20), std::string(4, ' ') + kHelpPrompt);
        EXPECT_EQ(platform::AttrAt(4, 2), 0x70) << "black on light grey";
        EXPECT_EQ(platform::AttrAt(74, 22), 0x70);
        EXPECT_EQ(platform::AttrAt(3, 2), 0x1E) << "outside the window";
        // One key closes the help; the keys typed ahead of it go with it.
        platform::PushKeys("QQQ");
      },
      "");
  Then(
      [] {
        screen::ScreenImage now;
        screen::SaveScreen(now);
        // Every cell, both character and attribute, must match the screen saved just before F1.
        for (int i = 0; i < platform::kScreenCells; ++i) {
          ASSERT_EQ(now[i].ch, before[i].ch) << "cell " << i;
          ASSERT_EQ(now[i].attr, before[i].attr) << "cell " << i;
        }
        EXPECT_EQ(platform::CursorCol(), col);
        EXPECT_EQ(platform::CursorRow(), row);
        EXPECT_EQ(platform::CursorShape(), shape);
      },
      "Z{PgDn}");
  // K1 typed before F1 and Z typed after it meet in STATION, so none of the pushed Qs reached the
  // field.
  Then([] { EXPECT_EQ(StoredField("KORVELT.DBF", 1, "STATION"), "K1Z       "); }, "q");
  EXPECT_EQ(RunTurns("e" + ToField(5) + "K1"), 0);
  // clang-format on
}

// A closed terminal or a SIGTERM while a form, a list, a help screen or a
// prompt is open ends the program through the exit chain: every committed
// change is in the file, nothing half-typed is.
TEST_F(AppTest, SignalInsideAnyDialogEndsCleanlyWithTheCommittedChanges) {
  // clang-format off
  struct Case {
    const char* where;
    std::string keys;  // after "d" has marked record 1
  } cases[] = {
      {"form", "e" + ToField(13) + "{Ctrl-Y}NEW HAVEN"},
      {"state list", "e" + ToField(14) + "{F10}"},
      {"editing help", "e{F1}"},
      {"menu help", "h"},
      {"search prompt", "s12"},
      {"go prompt", "g"},
      {"not found wait", "s99{Enter}"},
  };
  // Each case rebuilds the file, because the previous case's child marked record 1 and committed
  // it.
  for (const Case& c : cases) {
    MakeMessages("KORVELT.DBF", {kHartford});
    // EXPECT_EXIT runs the program in a child. D marks record 1 and commits it, the case's keys
    // open a dialog, and the check raises SIGTERM while that dialog waits, so x is never typed.
    EXPECT_EXIT(
        {
          platform::InstallSignalHandlers();
          Then([] { std::raise(SIGTERM); }, "x");
          RunTurns("d" + c.keys);
        },
        ::testing::ExitedWithCode(128 + SIGTERM), "")
        << c.where;
    const std::vector<uint8_t> f = FileBytes("KORVELT.DBF");
    // Header, one 481-byte record and the end byte make 1347 bytes, so nothing was appended.
    ASSERT_EQ(f.size(), 865u + 481u + 1u) << c.where;
    EXPECT_EQ(Records("KORVELT.DBF"), (std::vector<std::string>{"*1"})) << c.where;
    // In the form case, the half-typed NEW HAVEN never reached the file.
    EXPECT_EQ(StoredField("KORVELT.DBF", 1, "CITY"), "HARTFORD" + std::string(17, ' '))
        << c.where;
  }
  // clang-format on
}

}  // namespace
}  // namespace korvelt::app
