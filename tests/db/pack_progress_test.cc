// PACK of a large file on the terminal back end: the operator sees the
// progress while PACK works, not only when it is over. Nothing here waits
// for a key, so whatever reached the terminal during PACK came from the
// updates the back end makes while the program polls the keyboard.
#include <gtest/gtest.h>

#include <mutex>
#include <regex>
#include <set>
#include <string>

#include "db/db.h"
#include "db/db_test_util.h"
#include "platform/console.h"
#include "platform/pty_fixture.h"

namespace korvelt::db::testing {
namespace {

using korvelt::testing::PtyTerminal;
using korvelt::testing::ScopedLocale;
using korvelt::testing::TerminalModel;

class PackProgressTest : public DbTest {};

TEST_F(PackProgressTest, TerminalShowsThePercentageWhilePackWorks) {
  // 300,000 records of ten characters, every third one deleted.
  constexpr int kRecords = 300000;
  Bytes file = Dbase3({{"NAME", 'C', 10}}, {}, kRecords);
  file.pop_back();  // the end byte goes after the records
  file.reserve(file.size() + kRecords * 11u + 1);
  for (int i = 0; i < kRecords; ++i) {
    char rec[12];
    std::snprintf(rec, sizeof rec, "%c%010d", i % 3 == 1 ? '*' : ' ', i);
    file.insert(file.end(), rec, rec + 11);
  }
  file.push_back(0x1A);
  WriteBytes("BIG.DBF", file);

  ScopedLocale utf8("C.UTF-8");
  std::mutex mu;
  TerminalModel model;
  std::set<std::string> progress;  // row 3 as the operator saw it, with row 1 above it
  PtyTerminal pty;
  pty.OnOutput([&](std::string_view bytes) {
    std::lock_guard<std::mutex> lock(mu);
    model.Feed(bytes);
    if (model.Row(0) == "Removing deleted records...") progress.insert(model.Row(2));
  });
  std::string error;
  ASSERT_TRUE(pty.Open(80, 25, platform::TerminalOptions{.term = "xterm-256color", .busy_update_ms = 20}, &error))
      << error;

  CBuffer b({10});
  USE("BIG.DBF", b.data(), b.size());
  ASSERT_EQ(Code(), 0) << Text();
  platform::ClrScr();
  platform::WriteLn("Removing deleted records...");
  PackProgressOn();
  PACK();
  ASSERT_EQ(Code(), 0) << Text();
  EXPECT_EQ(RecCount(), kRecords - kRecords / 3);
  pty.TakeOutput(100);

  std::lock_guard<std::mutex> lock(mu);
  const std::regex percent("([0-9]+)% complete\\.");
  int between = 0;
  std::string seen;
  for (const std::string& row : progress) {
    seen += "[" + row + "] ";
    std::smatch m;
    if (!std::regex_match(row, m, percent)) continue;
    const int value = std::stoi(m[1]);
    if (value > 0 && value < 100) ++between;
  }
  EXPECT_GE(between, 1) << "no percentage seen while PACK worked; rows: " << seen;
}

}  // namespace
}  // namespace korvelt::db::testing
