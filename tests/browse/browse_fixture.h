// The table view on the headless machine: every unit started, a directory
// of its own per test, files built byte by byte, keys typed in turns with a
// look at the screen (as the operator sees it, at a key wait) between them.
#ifndef KORVELT_TESTS_BROWSE_BROWSE_FIXTURE_H_
#define KORVELT_TESTS_BROWSE_BROWSE_FIXTURE_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/base.h"
#include "browse/browse.h"
#include "browse/open_any.h"
#include "db/db.h"
#include "db/db_test_util.h"
#include "forms/forms.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/exit.h"
#include "platform/headless.h"
#include "platform/key_turns.h"
#include "platform/video.h"
#include "screen/screen.h"

namespace korvelt::browse::testing {

using db::testing::Bytes;
using db::testing::FieldSpec;

// Keys typed in turns. An empty turn, or no turn left, types Esc (it ends
// READ and BROWSE alike); a browse that will not end fails the test instead
// of hanging, and so does a turn left at the end of the test (its probe
// never looked).
using korvelt::testing::Turn;
using korvelt::testing::Turns;

inline int& SpareEscapes() {
  static int n = 0;
  return n;
}

inline void NextTurn() {
  if (korvelt::testing::TakeTurn("{Esc}")) return;
  if (++SpareEscapes() > 40) {
    std::fprintf(stderr, "browse test: the browse does not end on Esc\n");
    std::_Exit(124);
  }
  platform::PushScript("{Esc}");
}

// The text of field n of the current record as the caller's buffer holds
// it, and key makers over it.
inline std::string FieldText(int n) {
  const auto* slot = static_cast<const uint8_t*>(db::FieldAddress(n));
  return std::string(reinterpret_cast<const char*>(slot + 1), slot[0]);
}
inline std::string ByName() { return FieldText(1); }
inline std::string ByCity() { return FieldText(2); }

class BrowseTest : public db::testing::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    forms::StartForms();
    screen::StartScreen();
    StartBrowse();
    SetIndexEngine({});
    forms::AllowEsc();
    // An engine error inside a browse is a fault: it ends the test program
    // with its report.
    base::Shared().HaltOnError = true;
    Turns().clear();
    SpareEscapes() = 0;
    platform::SetScriptExhaustedHandler(NextTurn);
  }

  void TearDown() override {
    EXPECT_TRUE(Turns().empty()) << Turns().size() << " turns never came: the browse ended early";
    DbTest::TearDown();
  }

  // Keys to type first; then, at the key wait after them, probe and more keys.
  static void Type(const std::string& keys) { platform::PushScript(keys); }
  static void Then(std::function<void()> probe, const std::string& keys = "") {
    Turns().push_back({std::move(probe), keys});
  }

  // A dBASE III file of these fields and records (each the full record
  // text, flag byte first), opened in workarea 1.
  void Open(const std::string& name, const std::vector<FieldSpec>& fields, const std::vector<std::string>& records) {
    db::testing::WriteBytes(name, db::testing::Dbase3(fields, records));
    db::SELECT(1);
    ASSERT_TRUE(UseAnyFile(name, &buffer_)) << base::Shared().ErrorText;
  }

  // NAMES.DBF: NAME C8, CITY C8, records 1..5, the ones named in `deleted`
  // marked. By name: Abe 4, Bert 2, Carl 3, Dora 1, Eve 5; by city: Bonn 3,
  // Kiel 4, Nice 5, Oslo 1, Rome 2.
  void OpenNames(const std::vector<int>& deleted = {}) {
    const char* rows[] = {"Dora    Oslo    ", "Bert    Rome    ", "Carl    Bonn    ", "Abe     Kiel    ",
                          "Eve     Nice    "};
    std::vector<std::string> records;
    for (int i = 0; i < 5; ++i) {
      const bool marked = std::find(deleted.begin(), deleted.end(), i + 1) != deleted.end();
      records.push_back((marked ? "*" : " ") + std::string(rows[i]));
    }
    Open("NAMES.DBF", {{"NAME", 'C', 8}, {"CITY", 'C', 8}}, records);
  }

  // Records of one C field of width 4 holding "R1", "R2", ... (and more
  // fields after it when asked).
  static std::vector<std::string> Numbered(int n, int tail = 0) {
    std::vector<std::string> records;
    for (int i = 1; i <= n; ++i) {
      std::string r = " R" + std::to_string(i);
      r.resize(5, ' ');
      r += std::string(static_cast<size_t>(tail), static_cast<char>('a' + (i - 1) % 26));
      records.push_back(r);
    }
    return records;
  }

  // The message database of the application, records numbered 1..n, with
  // "Addressee n" and "Sign n"; the records named in `deleted` marked.
  void OpenMessages(int n, const std::vector<int>& deleted = {}) {
    std::vector<FieldSpec> fields;
    for (const db::FieldDef& f : db::testing::MessageFields()) fields.push_back({f.Name, f.Type, f.Len});
    std::vector<std::string> records;
    for (int i = 1; i <= n; ++i) {
      const bool marked = std::find(deleted.begin(), deleted.end(), i) != deleted.end();
      std::string r = (marked ? "*" : " ") + std::to_string(i);
      r.resize(46, ' ');
      r += "Addressee " + std::to_string(i);
      r.resize(361, ' ');
      r += "Sign " + std::to_string(i);
      records.push_back(r);
    }
    Open("KORVELT.DBF", fields, records);
  }

  // The application's table: its window and colours.
  static void AppWindow() {
    SetBrowseWindow(15, 5, 75, 19, 2, "");
    screen::SetColors(14, 1, 4, 7);
  }

  // The first `width` characters of each row in first..last from column
  // col, trimmed, joined with ",": what a column shows.
  static std::string Shown(int col, int width, int first, int last) {
    std::string out;
    for (int row = first; row <= last; ++row) {
      std::string t = platform::TextAt(col - 1, row - 1, width);
      while (!t.empty() && t.back() == ' ') t.pop_back();
      out += (row == first ? "" : ",") + t;
    }
    return out;
  }

  // Fills the screen with a pattern of characters and attributes that no
  // drawing produces by chance, to see what a browse writes.
  static void FillPattern() {
    for (int i = 0; i < platform::kScreenCells; ++i)
      platform::VideoMemory()[i] = platform::Cell{static_cast<uint8_t>('a' + i % 26), static_cast<uint8_t>(1 + i % 13)};
  }
  using Screen = std::vector<platform::Cell>;
  static Screen Cells() { return Screen(platform::VideoMemory(), platform::VideoMemory() + platform::kScreenCells); }
  // Cells outside the box (x1, y1)..(x2, y2) that differ from `before`.
  static int ChangedOutside(const Screen& before, int x1, int y1, int x2, int y2) {
    int changed = 0;
    for (int row = 1; row <= platform::kScreenRows; ++row)
      for (int col = 1; col <= platform::kScreenCols; ++col) {
        if (col >= x1 && col <= x2 && row >= y1 && row <= y2) continue;
        const platform::Cell a = before[static_cast<size_t>((row - 1) * 80 + col - 1)];
        const platform::Cell b = platform::VideoCell(col - 1, row - 1);
        if (a.ch != b.ch || a.attr != b.attr) ++changed;
      }
    return changed;
  }

  // Row and column (from 1) of the console cursor.
  static int CursorRow() { return platform::CursorRow() + 1; }
  static int CursorCol() { return platform::CursorCol() + 1; }

  static std::string Row(int row1) { return platform::ScreenRowText(row1 - 1); }
  static std::string At(int col1, int row1, int length) { return platform::TextAt(col1 - 1, row1 - 1, length); }
  static uint8_t Attr(int col1, int row1) { return platform::AttrAt(col1 - 1, row1 - 1); }

  // The file's bytes, and one record's text (flag byte first).
  Bytes FileBytes(const std::string& name) const { return db::testing::ReadBytes(name); }
  static std::string RecordText(const Bytes& file, int n) {
    const uint16_t header = static_cast<uint16_t>(file[8] | file[9] << 8);
    const uint16_t len = static_cast<uint16_t>(file[10] | file[11] << 8);
    const size_t at = header + static_cast<size_t>(n - 1) * len;
    return std::string(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at + len));
  }
  static uint32_t HeaderCount(const Bytes& file) {
    return file[4] | file[5] << 8 | file[6] << 16 | static_cast<uint32_t>(file[7]) << 24;
  }

  std::vector<uint8_t> buffer_;
};

}  // namespace korvelt::browse::testing

#endif  // KORVELT_TESTS_BROWSE_BROWSE_FIXTURE_H_
