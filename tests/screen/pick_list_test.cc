#include "screen/pick_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/states.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "screen/cursor.h"
#include "screen/headless_fixture.h"
#include "screen/say.h"
#include "screen/window_stack.h"

namespace korvelt::screen {
namespace {

using korvelt::testing::HeadlessTest;
using platform::TextAt;

// The items: the application's list of states (names of many lengths,
// several with the same first letter).
std::string State(int n) { return app::kStates[n - 1].name; }
void StateName(std::string& text, int16_t n) {
  if (n >= 1 && n <= app::kStateCount) text = State(n);
}

// What the screen showed at the key wait where the script ran dry; the list
// is then given the keys of `after`.
struct Snapshot {
  std::vector<std::string> rows;
  std::vector<uint8_t> attrs;  // 2,000 attributes
  uint16_t cursor_shape = 0;
};
Snapshot g_snapshot;
std::string g_after;

void TakeSnapshot() {
  g_snapshot.rows.clear();
  for (int r = 0; r < 25; ++r) g_snapshot.rows.push_back(platform::ScreenRowUtf8(r));
  g_snapshot.attrs.clear();
  for (int i = 0; i < platform::kScreenCells; ++i) g_snapshot.attrs.push_back(platform::VideoMemory()[i].attr);
  g_snapshot.cursor_shape = platform::CursorShape();
  const std::string after = g_after.empty() ? "{Esc}" : g_after;
  g_after = "{Esc}";
  platform::PushScript(after);
}

class PickListTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    SetColors(14, 1, 4, 7);
    SetPickWindow(60, 4, 79, 22, 2, "Select State");
    platform::SetScriptExhaustedHandler(TakeSnapshot);
    g_after.clear();
  }

  // Runs the state list: keys `before`, a look at the screen, then `after`.
  static int32_t Run(const std::string& before, const std::string& after, int32_t start = 1) {
    g_after = after;
    platform::PushScript(before);
    return PickList(StateName, 1, 52, start);
  }

  // The text of inner row `slot` (0..16) of the box.
  static std::string Slot(int slot) {
    const std::string& row = g_snapshot.rows[4 + slot];
    return TrimRightUtf8(Utf8Columns(row, 60, 18));
  }
  // 0-based slot the bar is on, or -1.
  static int BarSlot() {
    int found = -1;
    for (int slot = 0; slot < 17; ++slot) {
      const int at = (4 + slot) * 80 + 60;
      bool bar = true;
      for (int i = 0; i < 18; ++i) bar = bar && g_snapshot.attrs[at + i] == 4 + 7 * 16;
      if (bar) found = slot;
    }
    return found;
  }
  static std::string Mark() { return Utf8Columns(g_snapshot.rows[21], 75, 2); }

  static std::string Utf8Columns(const std::string& row, int col0, int n) {
    // Walks UTF-8 characters: one per screen column.
    std::string out;
    int col = 0;
    for (size_t i = 0; i < row.size();) {
      size_t len = 1;
      const auto b = static_cast<uint8_t>(row[i]);
      if (b >= 0xF0)
        len = 4;
      else if (b >= 0xE0)
        len = 3;
      else if (b >= 0xC0)
        len = 2;
      if (col >= col0 && col < col0 + n) out += row.substr(i, len);
      i += len;
      ++col;
    }
    return out;
  }
  static std::string TrimRightUtf8(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
};

TEST_F(PickListTest, BoxOf17RowsWithTitleBarAndScrollMark) {
  EXPECT_EQ(Run("", "{Esc}"), 0);
  EXPECT_EQ(Utf8Columns(g_snapshot.rows[3], 59, 20), "╔═══Select State═══╗");
  EXPECT_EQ(Utf8Columns(g_snapshot.rows[21], 59, 1), "╚");
  for (int slot = 0; slot < 17; ++slot) EXPECT_EQ(Slot(slot), State(slot + 1));
  EXPECT_EQ(Utf8Columns(g_snapshot.rows[4], 59, 1), "║");
  EXPECT_EQ(Utf8Columns(g_snapshot.rows[4], 78, 1), "║");
  EXPECT_EQ(BarSlot(), 0);
  EXPECT_EQ(g_snapshot.attrs[5 * 80 + 60], 14 + 16);  // item 2 in the SAY colour
  EXPECT_EQ(Mark(), "═↓");                            // on the first item
  EXPECT_EQ(g_snapshot.cursor_shape, platform::cursor_shape::kHidden);
}

TEST_F(PickListTest, ScrollingDownAndBackUp) {
  std::string seventeen_down;
  for (int i = 0; i < 17; ++i) seventeen_down += "{Down}";
  EXPECT_EQ(Run(seventeen_down, "{Enter}"), 18);
  EXPECT_EQ(Slot(0), "Alaska");
  EXPECT_EQ(Slot(16), "Kentucky");
  EXPECT_EQ(BarSlot(), 16);
  EXPECT_EQ(Mark(), "↑↓");

  EXPECT_EQ(Run(seventeen_down + "{Up}" + "{Up}", "{Enter}"), 16);
  EXPECT_EQ(BarSlot(), 14);

  // Up past the top of the page (22..38 from start 30) scrolls the other way.
  std::string nine_up;
  for (int i = 0; i < 9; ++i) nine_up += "{Up}";
  EXPECT_EQ(Run(nine_up, "{Enter}", 30), 21);
  EXPECT_EQ(Slot(0), "Maryland");
  EXPECT_EQ(Slot(1), "Mass.");
  EXPECT_EQ(BarSlot(), 0);
}

TEST_F(PickListTest, StartInTheMiddleCentresTheBar) {
  EXPECT_EQ(Run("", "{Enter}", 30), 30);
  EXPECT_EQ(Slot(0), State(22));  // 30 - 17 div 2 = 22
  EXPECT_EQ(BarSlot(), 8);
}

TEST_F(PickListTest, EndsOfTheListHold) {
  EXPECT_EQ(Run("{Up}{Ctrl-E}", "{Enter}"), 1);
  EXPECT_EQ(BarSlot(), 0);
  EXPECT_EQ(Run("{PgDn}{PgDn}{PgDn}{PgDn}{Down}{Ctrl-X}", "{Enter}"), 52);
  EXPECT_EQ(Slot(16), "Puerto Rico");
  EXPECT_EQ(Mark(), "↑═");
  EXPECT_EQ(Run("{PgDn}{Ctrl-C}{PgUp}", "{Enter}"), 18);  // Ctrl-C is PgDn
  EXPECT_EQ(Run("{PgDn}{Ctrl-R}{Ctrl-R}{Ctrl-R}{Ctrl-R}", "{Enter}"), 1);
}

TEST_F(PickListTest, HomeAndBackspaceShowTheFirstPageCleanly) {
  EXPECT_EQ(Run("{PgDn}{PgDn}{Home}", "{Enter}"), 1);
  for (int slot = 0; slot < 17; ++slot) EXPECT_EQ(Slot(slot), State(slot + 1)) << slot;
  EXPECT_EQ(Run("{PgDn}{BS}", "{Enter}"), 1);
}

// Home goes to the first item, End to the last; the other extended keys
// do nothing (their scan codes are no letters: End is no "O", F7 no "A").
TEST_F(PickListTest, HomeEndAndOtherExtendedKeys) {
  struct Case {
    const char* keys;
    int32_t start, result;
    const char* top;  // the first item shown
    int bar;
  } cases[] = {
      {"{End}", 1, 52, "Ohio", 16},
      {"{End}{Up}", 1, 51, "Ohio", 15},
      {"{End}{Home}", 20, 1, "Alabama", 0},
      {"{Home}", 30, 1, "Alabama", 0},
      {"{End}", 52, 52, "Ohio", 16},
      {"{F7}{F9}{Del}{Ins}{Ctrl-Left}{Ctrl-Right}{F1}{Alt-F1}", 5, 5, "Alabama", 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.keys, "{Enter}", c.start), c.result) << c.keys;
    EXPECT_EQ(Slot(0), c.top) << c.keys;
    EXPECT_EQ(BarSlot(), c.bar) << c.keys;
  }
  Run("{End}", "{Esc}");
  EXPECT_EQ(Slot(16), "Puerto Rico");
  EXPECT_EQ(Mark(), "↑═");
}

TEST_F(PickListTest, FirstLetterSearchWithWrapAround) {
  EXPECT_EQ(Run("W", "{Enter}"), 48);      // Washington
  EXPECT_EQ(Run("WW", "{Enter}"), 49);     // West Virginia
  EXPECT_EQ(Run("w", "{Enter}"), 48);      // lower case finds the upper-case names
  EXPECT_EQ(Run("W", "{Enter}", 51), 48);  // from Wyoming: wraps to the top
  EXPECT_EQ(Run("A", "{Enter}", 5), 1);    // wraps and finds the first item itself
  EXPECT_EQ(Run("Z", "{Enter}", 5), 5);    // no match: back where it was
  EXPECT_EQ(Run("P", "{Enter}"), 39);      // Pennsylvania before Puerto Rico
  EXPECT_EQ(Slot(16), State(39));
}

void Fruit(std::string& text, int16_t n) {
  static const char* const kFruit[] = {"  Cherry", "apple", "Banana", "avocado", "Apricot"};
  if (n >= 1 && n <= 5) text = kFruit[n - 1];
}

TEST_F(PickListTest, SearchComparesExactlyAfterLeadingBlanks) {
  g_after = "{Enter}";
  platform::PushScript("a");
  EXPECT_EQ(PickList(Fruit, 1, 5, 1), 5);  // "Apricot"; never "apple" or "avocado"
  g_after = "{Enter}";
  platform::PushScript("c");
  EXPECT_EQ(PickList(Fruit, 1, 5, 3), 1);  // "  Cherry"
}

TEST_F(PickListTest, TypeAheadStopsTheSearch) {
  // A key waiting after the first step ends the search there and is dropped.
  platform::PushKeys(std::string("Z") + "x");
  g_after = "{Enter}";
  EXPECT_EQ(PickList(StateName, 1, 52, 1), 2);
  EXPECT_FALSE(platform::KeyPressed());
}

TEST_F(PickListTest, ExitKeysAndTheScreenGivenBack) {
  struct Case {
    const char* key;
    int32_t result;
  } cases[] = {{"{Esc}", 0}, {"{Left}", -1}, {"{Right}", -2}, {"{Ctrl-S}", -1}, {"{Ctrl-D}", -2}, {"{Down}{Enter}", 2}};
  for (const Case& c : cases) {
    FillPattern();
    ScreenImage before;
    SaveScreen(before);
    platform::Window(3, 3, 50, 20);
    platform::GotoXY(7, 4);
    base::Shared().RowColMode = false;
    CursorOff();
    g_after = c.key;
    EXPECT_EQ(PickList(StateName, 1, 52, 1), c.result) << c.key;
    for (int i = 0; i < platform::kScreenCells; ++i) {
      ASSERT_EQ(platform::VideoMemory()[i].ch, before[i].ch) << c.key << " cell " << i;
      ASSERT_EQ(platform::VideoMemory()[i].attr, before[i].attr) << c.key << " cell " << i;
    }
    EXPECT_TRUE(platform::CursorVisible()) << c.key;
    EXPECT_EQ(platform::CurrentWindow().x1, 3);
    EXPECT_EQ(platform::WhereX(), 7);
    EXPECT_EQ(platform::WhereY(), 4);
    EXPECT_FALSE(base::Shared().RowColMode);
  }
}

TEST_F(PickListTest, SevenItemsInSevenRowsShowNoMark) {
  SetPickWindow(15, 10, 67, 18, 2, "Valid Handling Instructions");
  g_after = "{Esc}";
  PickList(StateName, 1, 7, 1);
  EXPECT_EQ(Utf8Columns(g_snapshot.rows[17], 63, 2), "══");
  EXPECT_EQ(Utf8Columns(g_snapshot.rows[16], 15, 8), "Connecti");
}

TEST_F(PickListTest, NoMemoryGivesMinus3AndShowsNothing) {
  FillPattern();
  ScreenImage before;
  SaveScreen(before);
  platform::Window(3, 3, 50, 20);
  platform::GotoXY(7, 4);
  base::Shared().RowColMode = false;
  platform::FailAllocationsAfter(0);
  EXPECT_EQ(PickList(StateName, 1, 52, 1), kPickNoMemory);
  platform::FailAllocationsAfter(-1);
  for (int i = 0; i < platform::kScreenCells; ++i) ASSERT_EQ(platform::VideoMemory()[i].ch, before[i].ch);
  EXPECT_TRUE(platform::CursorVisible());
  // The way out without the box gives back as much as any other.
  EXPECT_EQ(platform::CurrentWindow().x1, 3);
  EXPECT_EQ(platform::CurrentWindow().y2, 20);
  EXPECT_EQ(platform::WhereX(), 7);
  EXPECT_EQ(platform::WhereY(), 4);
  EXPECT_FALSE(base::Shared().RowColMode);
}

TEST_F(PickListTest, LowAndHighExchangedAndStartLimited) {
  g_after = "{Enter}";
  EXPECT_EQ(PickList(StateName, 52, 50, 99), 52);
  g_after = "{Enter}";
  EXPECT_EQ(PickList(StateName, 52, 50, 0), 50);
}

TEST_F(PickListTest, EqualColoursMakeAnInverseBar) {
  SetColors(7, 1, 7, 1);
  g_after = "{Esc}";
  PickList(StateName, 1, 52, 1);
  EXPECT_EQ(g_snapshot.attrs[4 * 80 + 60], 1 + 16 * 7);
}

TEST_F(PickListTest, SetPickWindowClamps) {
  struct Case {
    int x1, y1, x2, y2, frame;
    int top, bottom, left, right, stored_frame;
  } cases[] = {
      {60, 4, 79, 22, 2, 3, 21, 59, 78, 2},
      {0, 5, 90, 3, 9, 2, 4, 0, 79, 1},
      {30, 10, 10, 20, 0, 9, 19, 9, 29, 0},
  };
  for (const Case& c : cases) {
    SetPickWindow(c.x1, c.y1, c.x2, c.y2, static_cast<uint8_t>(c.frame), "t");
    const PickWindow& w = PickWindowSettings();
    EXPECT_EQ(w.top, c.top);
    EXPECT_EQ(w.bottom, c.bottom);
    EXPECT_EQ(w.left, c.left);
    EXPECT_EQ(w.right, c.right);
    EXPECT_EQ(w.frame, c.stored_frame);
  }
  base::Shared().RowColMode = true;
  SetPickWindow(3, 85, 21, 90, 2, "");  // first column above 79: 0; second: 79
  EXPECT_EQ(PickWindowSettings().left, 0);
  EXPECT_EQ(PickWindowSettings().right, 79);
  EXPECT_EQ(PickWindowSettings().top, 3);
  StartPickList();
  EXPECT_EQ(PickWindowSettings().left, 9);
  EXPECT_EQ(PickWindowSettings().bottom, 19);
  EXPECT_EQ(PickWindowSettings().frame, 1);
}

}  // namespace
}  // namespace korvelt::screen
