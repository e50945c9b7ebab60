/*
 * Checks that menu help (H or F1) and editing help (F1 at the search prompt) draw their window,
 * discard keys typed ahead, and then restore the screen, cursor, colour and window exactly as they
 * were. Keys run through the same RunTurns and Then chain as the other app tests.
 */
#include "app/help.h"

#include <gtest/gtest.h>

#include <string>

#include "app_fixture.h"
#include "platform/console.h"
#include "platform/video.h"
#include "screen/window_stack.h"

namespace korvelt::app {
namespace {

// Hands over the screen as the operator sees it while a help waits.
struct Seen {
  // Kept in a static instance, because the check lambdas capture nothing.
  screen::ScreenImage cells;
  int col, row;
};

TEST_F(AppTest, MenuHelpOnHAndF1GivesTheScreenBackCellForCell) {
  MakeDatabase("KORVELT.DBF", {"1", "2"});
  static Seen before;
  auto save = [] {
    screen::SaveScreen(before.cells);
    before.col = platform::CursorCol();
    before.row = platform::CursorRow();
  };
  auto help_shown = [] {
    // Help line i sits on row 3+i, and empty help lines leave empty rows.
    for (int i = 0; i < kMenuHelpLines; ++i)
      EXPECT_EQ(platform::ScreenRowText(3 + i), kMenuHelp[i][0] ? std::string(4, ' ') + kMenuHelp[i] : "")
          << "line " << i + 1;
    EXPECT_EQ(platform::ScreenRowText(19), std::string(4, ' ') + kHelpPrompt);
    EXPECT_EQ(platform::ScreenRowText(20), "") << "the window is cleared to row 23";
    EXPECT_EQ(platform::AttrAt(4, 3), 0x70);
    EXPECT_EQ(platform::AttrAt(74, 22), 0x70);
    EXPECT_EQ(platform::AttrAt(75, 22), 0x1E);
    EXPECT_EQ(platform::TextAt(0, 1, 14), " Record #    2") << "rows above the window stay";
    platform::PushKeys("dd");  // typed ahead: they go with the help, D never runs
  };
  auto given_back = [] {
    screen::ScreenImage now;
    screen::SaveScreen(now);
    for (int i = 0; i < platform::kScreenCells; ++i) {
      ASSERT_EQ(now[i].ch, before.cells[i].ch) << "cell " << i;
      ASSERT_EQ(now[i].attr, before.cells[i].attr) << "cell " << i;
    }
    EXPECT_EQ(platform::CursorCol(), before.col);
    EXPECT_EQ(platform::CursorRow(), before.row);
    EXPECT_EQ(platform::TextAttr(), 0x1E);
    const platform::WindowRect w = platform::CurrentWindow();
    // The active window must be the whole 80 by 25 screen again.
    EXPECT_TRUE(w.x1 == 1 && w.y1 == 1 && w.x2 == 80 && w.y2 == 25) << "the whole screen";
  };
  Then(save, "h");
  Then(help_shown, "");
  Then(given_back, "{F1}");
  Then(help_shown, "");
  Then(given_back, "q");
  // N first moves to record 2, whose header line must stay visible above the help window.
  EXPECT_EQ(RunTurns("n"), 0);
  // Unchanged records show that the pushed "dd" never marked anything.
  EXPECT_EQ(Records("KORVELT.DBF"), (std::vector<std::string>{"1", "2"}));
}

TEST_F(AppTest, EditingHelpFromTheSearchPromptReturnsToThePrompt) {
  // clang-format off
  MakeDatabase("KORVELT.DBF", {"1", "AB"});
  Then([] { EXPECT_EQ(platform::ScreenRowText(2), std::string(4, ' ') + kEditingHelp[0]); },
       "x");
  // One key closes the help and is discarded, so x is not added; the a typed before F1 is still in
  // the prompt, upper-cased.
  Then([] { EXPECT_EQ(platform::ScreenRowText(24), " Enter MSG_NBR to locate: A"); },
       "b{Enter}");
  Then([] { EXPECT_EQ(platform::TextAt(7, 6, 4), "AB  ") << "found"; }, "q");
  EXPECT_EQ(RunTurns("sa{F1}"), 0);
  // clang-format on
}

}  // namespace
}  // namespace korvelt::app
