#include "app/search.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

#include "app/korvelt.h"
#include "db/db.h"
#include "forms/forms.h"
#include "platform/keyboard.h"
#include "screen/screen.h"

namespace korvelt::app {

namespace {

constexpr int kKeyWidth = 4;
constexpr int kMinimumGoWidth = 6;

bool KeyMatches(const std::string& key, const MessageRecord& record) {
  return record.MSG_NBR.len == key.size() && std::memcmp(record.MSG_NBR.text, key.data(), key.size()) == 0;
}

// The number in as many digits as it needs. Shown for every record the
// search passes, so it is made without the general number formatting.
std::string_view Digits(int32_t n, char (&buffer)[16]) {
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, n).ptr;
  return std::string_view(buffer, static_cast<size_t>(end - buffer));
}

int ColumnFor(std::string_view digits) { return std::min(75, 81 - static_cast<int>(digits.size())); }

void ShowRunningNumber(int32_t record_number) {
  char buffer[16];
  const std::string_view digits = Digits(record_number, buffer);
  screen::Say(ColumnFor(digits), 25, digits);
}

}  // namespace

int RunningNumberColumn(int32_t record_number) {
  char buffer[16];
  return ColumnFor(Digits(record_number, buffer));
}

void Search(AppState& app) {
  forms::SayGet(1, 25, kSearchPrompt, &app.search_key, forms::kString, kKeyWidth, 0);
  forms::Picture("@!");
  forms::RepaintOff();
  forms::READ();
  forms::RepaintOn();
  if (forms::ReadExit() > 0) {
    screen::ClearEol(1, 25);
    return;
  }
  // READ left the key exactly 4 characters wide, blank-padded.
  const std::string key = app.search_key;
  app.record_number = db::RecNo();
  app.found = false;
  db::GoTop();
  do {
    if (KeyMatches(key, app.record)) {
      app.found = true;
    } else {
      db::SKIP(1);
    }
    ShowRunningNumber(db::RecNo());
    // The look at the keyboard lets the terminal show the running number
    // a few times a second while a long search goes on (keys stay queued).
    platform::KeyPressed();
  } while (!app.found && !db::Eof());
  if (!app.found) {
    db::GO(app.record_number);
    screen::ClearEol(1, 25);
    screen::WaitKey(key + kNotFound);
  }
  screen::ClearEol(1, 25);
}

void GoToRecord(AppState& app) {
  app.record_number = 1;
  const std::string high = screen::LongToStr(db::RecCount(), 0);
  const int width = std::max(kMinimumGoWidth, static_cast<int>(high.size()));
  forms::SayGet(1, 25, kGoPrompt, &app.record_number, forms::kLongInt, static_cast<uint8_t>(width), 0);
  forms::Range("1", high);
  forms::RepaintOff();
  forms::READ();
  forms::RepaintOn();
  if (forms::ReadExit() <= 0) db::GO(app.record_number);
  screen::Say(1, 25, screen::Spaces(78));
}

}  // namespace korvelt::app
