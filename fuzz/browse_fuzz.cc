// BROWSE fed random commands and random keys on a small file of every field
// type, on the headless machine. Byte 0 of the input picks the window (the
// whole screen, the application's box, boxes with and without frame and
// title, a box of two columns) and, from its bit 7, whether the rows run in
// the order of two indexes (the tests' stand-in for the index engine: by
// name as order 1, by quantity as order 2); the bytes up to the first 0 (at most 255)
// are the command, with some keywords spliced in by byte 1; every byte after
// the 0 is one key from a table of the keys that matter to the table.
//
// Checked: nothing crashes or halts; the browse ends; at every key wait
// no cell outside the window differs from what was there before (but the
// range message's row and the rows of the F7 box, which are given back), and
// after the browse none at all; the file on disk is whole (its header count
// and length agree, the end byte follows the last record) and reads record
// by record.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/base.h"
#include "browse/browse.h"
#include "browse/open_any.h"
#include "db/db.h"
#include "forms/forms.h"
#include "platform/clock.h"
#include "platform/exit.h"
#include "platform/headless.h"
#include "fuzz_dir.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "screen/screen.h"
#include "../tests/browse/fake_index.h"

namespace {

using namespace korvelt;

constexpr char kFile[] = "FUZZ.DBF";

struct Box {
  int x1, y1, x2, y2;
  uint8_t frame;
  const char* title;
};
constexpr Box kBoxes[] = {
    {1, 1, 80, 25, 0, ""},  {15, 5, 75, 19, 2, ""},        {30, 5, 34, 14, 1, ""},
    {1, 3, 40, 12, 0, "T"}, {10, 8, 70, 20, 1, "A title"}, {50, 1, 80, 25, 2, ""},
};

constexpr const char* kKeywords[] = {
    "",
    "NOMENU ",
    "NOSTATUS ",
    "NOPROMPT ",
    "NOMODIFY ",
    "NOAPPEND ",
    "NOPACK ",
    "NODELETE ",
    "NOFOLLOW ",
    "COMMAND ",
    "LOCK 1 ",
    "LOCK 3 ",
    "FREEZE NAME ",
    "FIRSTFIELD=QTY ",
    "FIELDS [PRICE \"Price of it all\", -NAME, BORN, LONG] ",
    "FIELDS [LONG, OK \"A long heading here\"] ",
};

constexpr const char* kKeys[] = {
    "{Up}",     "{Down}",   "{Left}",   "{Right}",  "{PgUp}",   "{PgDn}",  "{Home}", "{End}",    "{F2}",     "{F3}",
    "{F4}",     "{F5}",     "{F6}",     "{F7}",     "{Ctrl-U}", "{Enter}", "{Esc}",  "{Ctrl-Y}", "{Ctrl-E}", "{Ctrl-X}",
    "{Ctrl-S}", "{Ctrl-D}", "{Ctrl-Q}", "{Ctrl-W}", "{BS}",     "{Del}",   "{Ins}",  "{Tab}",    "{Ctrl-T}", "{Ctrl-C}",
    "{Ctrl-R}", "{F1}",     "Y",        "N",        "y",        "n",       "0",      "1",        "2",        "5",
    "9",        "a",        "Z",        ".",        "-",        " ",       "/",      "{Ctrl-A}",
};
constexpr size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];

std::vector<std::string> g_keys;
size_t g_next = 0;
int g_spare = 0;
std::vector<platform::Cell> g_before;
Box g_box;

bool OutsideBox(int col, int row) { return col < g_box.x1 || col > g_box.x2 || row < g_box.y1 || row > g_box.y2; }

// Cells outside the box that changed; rows given back later may be spared.
int ChangedOutside(bool spare_given_back) {
  int changed = 0;
  for (int row = 1; row <= 25; ++row) {
    if (spare_given_back && (row == 2 || (row >= 9 && row <= 14))) continue;
    for (int col = 1; col <= 80; ++col) {
      if (!OutsideBox(col, row)) continue;
      const platform::Cell a = g_before[static_cast<size_t>((row - 1) * 80 + col - 1)];
      const platform::Cell b = platform::VideoCell(col - 1, row - 1);
      if (a.ch != b.ch || a.attr != b.attr) ++changed;
    }
  }
  return changed;
}

std::string SlotText(int field) {
  const auto* slot = static_cast<const uint8_t*>(db::FieldAddress(field));
  return std::string(reinterpret_cast<const char*>(slot + 1), slot[0]);
}
std::string ByName() { return SlotText(1); }
std::string ByQuantity() {
  int32_t n;
  std::memcpy(&n, db::FieldAddress(4), sizeof n);
  return std::to_string(n + 1000000000);
}

// One key per key wait; when they run out, Esc until the browse ends.
void NextKey() {
  if (ChangedOutside(true) != 0) {
    std::fprintf(stderr, "a cell outside the window changed\n");
    std::abort();
  }
  if (g_next < g_keys.size()) {
    platform::PushScript(g_keys[g_next++]);
    return;
  }
  if (++g_spare > 200) {
    std::fprintf(stderr, "the browse does not end\n");
    std::abort();
  }
  platform::PushScript("{Esc}");
}

void WriteFile() {
  // NAME C8, BORN D8, OK L1, QTY N5, PRICE N8.2, LONG C90.
  struct Field {
    const char* name;
    char type;
    uint8_t len, dec;
  } fields[] = {{"NAME", 'C', 8, 0}, {"BORN", 'D', 8, 0},  {"OK", 'L', 1, 0},
                {"QTY", 'N', 5, 0},  {"PRICE", 'N', 8, 2}, {"LONG", 'C', 90, 0}};
  const int n = 6, rec_len = 1 + 8 + 8 + 1 + 5 + 8 + 90, header = 32 * (n + 1) + 1;
  const char* rows[] = {
      " Alice   20240105T   42    3.50", "*Bob             F-1234  -12.25", " Carol   19991231T    7    0.01",
      " Dan     20000229F    0    0.00", "*Eve     20240301T99999 9999.99", " Fay     20240401F    1    1.00",
      " Gus     20240501T    2    2.00", "*Hal     20240601F    3    3.00", " Ida     20240701T    4    4.00",
      " Jo      20240801F    5    5.00", " Kim     20240901T    6    6.00", " Lu      20241001F    7    7.00"};
  constexpr int kRows = sizeof rows / sizeof rows[0];
  std::string f(static_cast<size_t>(header), '\0');
  f[0] = 3;
  f[1] = 124;
  f[2] = 3;
  f[3] = 15;
  const auto put = [&](size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) f[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
  };
  put(4, kRows, 4);
  put(8, static_cast<uint32_t>(header), 2);
  put(10, static_cast<uint32_t>(rec_len), 2);
  for (int i = 0; i < n; ++i) {
    const size_t d = 32 * static_cast<size_t>(i + 1);
    std::memcpy(&f[d], fields[i].name, std::strlen(fields[i].name));
    f[d + 11] = fields[i].type;
    f[d + 16] = static_cast<char>(fields[i].len);
    f[d + 17] = static_cast<char>(fields[i].dec);
  }
  f[static_cast<size_t>(header) - 1] = 0x0D;
  for (int r = 0; r < kRows; ++r) {
    std::string rec = rows[r];
    rec.resize(static_cast<size_t>(rec_len), static_cast<char>('a' + r));
    f += rec;
  }
  f += '\x1A';
  FILE* out = std::fopen(kFile, "wb");
  std::fwrite(f.data(), 1, f.size(), out);
  std::fclose(out);
}

// Every open order names each record once, under the key it carries.
void CheckOrders() {
  browse::testing::FakeIndex& f = browse::testing::FakeIndex::Get();
  for (uint8_t o = 1; o <= 7; ++o) {
    const auto& order = f.orders[o];
    if (order.name.empty()) continue;
    if (order.keys.size() != static_cast<size_t>(db::RecCount())) {
      std::fprintf(stderr, "%s holds %zu keys for %d records\n", order.name.c_str(), order.keys.size(), db::RecCount());
      std::abort();
    }
    for (const auto& [key, rec] : order.keys) {
      db::GO(rec);
      if (order.maker() != key) {
        std::fprintf(stderr, "%s: record %d is not under its key\n", order.name.c_str(), rec);
        std::abort();
      }
    }
  }
}

// The file is whole and reads record by record.
void CheckFile() {
  FILE* in = std::fopen(kFile, "rb");
  std::string f;
  char buf[4096];
  size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, in)) > 0) f.append(buf, got);
  std::fclose(in);
  const auto u = [&](size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
      v |= static_cast<uint32_t>(static_cast<uint8_t>(f[at + static_cast<size_t>(i)])) << (8 * i);
    return v;
  };
  const uint32_t count = u(4, 4), header = u(8, 2), rec_len = u(10, 2);
  if (f.size() != header + static_cast<size_t>(count) * rec_len + 1 || f.back() != '\x1A') {
    std::fprintf(stderr, "the file is not whole: %zu bytes for %u records\n", f.size(), count);
    std::abort();
  }
  for (uint32_t r = 0; r < count; ++r) {
    const char flag = f[header + static_cast<size_t>(r) * rec_len];
    if (flag != ' ' && flag != '*') {
      std::fprintf(stderr, "record %u has flag %d\n", r + 1, flag);
      std::abort();
    }
  }
  std::vector<uint8_t> buffer;
  db::SELECT(1);
  if (!browse::UseAnyFile(kFile, &buffer)) std::abort();
  int32_t seen = 0;
  for (db::GoTop(); !db::Eof() && db::RecCount() > 0; db::SKIP(1)) ++seen;
  if (seen != static_cast<int32_t>(count)) std::abort();
  db::CLOSEALL();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  fuzz::EnterScratchDirectoryOnce("browse");
  platform::StartHeadless();
  platform::ClearExitProcs();
  platform::SetFakeClock({2024, 3, 15}, 36000.0);
  base::StartBase();
  db::StartDb();
  forms::StartForms();
  screen::StartScreen();
  browse::StartBrowse();
  forms::AllowEsc();
  screen::SetColors(14, 1, 4, 7);
  WriteFile();

  g_box = kBoxes[(data[0] & 0x7F) % (sizeof kBoxes / sizeof kBoxes[0])];
  browse::SetBrowseWindow(g_box.x1, g_box.y1, g_box.x2, g_box.y2, g_box.frame, g_box.title);
  std::string command = kKeywords[data[1] % (sizeof kKeywords / sizeof kKeywords[0])];
  size_t i = 2;
  for (; i < size && data[i] != 0 && command.size() < 300; ++i) command += static_cast<char>(data[i]);
  g_keys.clear();
  for (++i; i < size && g_keys.size() < 400; ++i) g_keys.push_back(kKeys[data[i] % kKeyCount]);
  g_next = 0;
  g_spare = 0;
  platform::SetScriptExhaustedHandler(NextKey);

  std::vector<uint8_t> buffer;
  db::SELECT(1);
  if (!browse::UseAnyFile(kFile, &buffer)) std::abort();
  const bool indexed = (data[0] & 0x80) != 0;
  if (indexed) {
    browse::testing::FakeIndex::Install();
    browse::testing::FakeIndex::OpenOrder(1, ByName, "NAME.IND");
    browse::testing::FakeIndex::OpenOrder(2, ByQuantity, "QTY.IND");
    db::GoTop();
  } else {
    browse::SetIndexEngine({});
  }
  for (int c = 0; c < platform::kScreenCells; ++c)
    platform::VideoMemory()[c] = platform::Cell{static_cast<uint8_t>('a' + c % 26), static_cast<uint8_t>(1 + c % 13)};
  g_before.assign(platform::VideoMemory(), platform::VideoMemory() + platform::kScreenCells);

  browse::BROWSE(command);
  if (ChangedOutside(false) != 0) {
    std::fprintf(stderr, "a cell outside the window changed\n");
    std::abort();
  }
  if (indexed) CheckOrders();
  db::CLOSEALL();
  base::Shared().IndexPresent = false;
  CheckFile();
  platform::ClearExitProcs();
  return 0;
}
