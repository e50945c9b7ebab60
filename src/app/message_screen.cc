#include "app/message_screen.h"

#include <array>
#include <cstddef>
#include <cstring>

#include "app/entry_form.h"
#include "app/korvelt.h"
#include "db/db.h"
#include "forms/forms.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "screen/screen.h"

namespace korvelt::app {

const FieldPlace kFieldPlaces[kFormFieldCount] = {
    {"MSG_NBR", 8, 7, 4, nullptr},
    {"PRECEDENCE", 14, 7, 1, "!"},
    {"HANDLING", 20, 7, 1, "!"},
    {"HANDL_EXT", 23, 7, 5, nullptr},
    {"STATION", 30, 7, 10, "@!"},
    {"ORIGIN", 42, 7, 15, nullptr},
    {"FILE_TIME", 61, 7, 4, nullptr},
    {"FILE_MONTH", 66, 7, 3, "@!"},
    {"FILE_DAY", 70, 7, 2, nullptr},
    {"ADDRESSEE", 14, 9, 25, nullptr},
    {"ADDR1", 14, 10, 25, nullptr},
    {"ADDR2", 14, 11, 25, nullptr},
    {"CITY", 14, 12, 25, nullptr},
    {"STATE", 41, 12, 2, "AA"},
    {"ZIP", 45, 12, 5, "99999"},
    {"PHONE", 53, 9, 13, kPhonePicture},
    {"TEXT_1", 8, 14, 65, nullptr},
    {"TEXT_2", 8, 15, 65, nullptr},
    {"TEXT_3", 8, 16, 65, nullptr},
    {"SIGN", 14, 18, 25, nullptr},
    {"SIGN_ADR1", 14, 19, 25, nullptr},
    {"SIGN_ADR2", 14, 20, 25, nullptr},
    {"SIGN_CITY", 14, 21, 25, nullptr},
    {"SIGN_ST", 41, 21, 2, "AA"},
    {"SIGN_ZIP", 45, 21, 5, "99999"},
    {"SIGN_PHN", 53, 18, 13, kPhonePicture},
};

namespace {

// Offsets of the fields' slots in the record buffer: the deleted flag,
// then a length byte and the characters of each field in turn.
constexpr std::array<int, kFormFieldCount> SlotOffsets() {
  constexpr int kWidths[kFormFieldCount] = {4,  1,  1,  5,  10, 15, 4,  3,  2,  25, 25, 25, 25,
                                            2,  5,  13, 65, 65, 65, 25, 25, 25, 25, 2,  5,  13};
  std::array<int, kFormFieldCount> offsets{};
  int at = 1;
  for (int i = 0; i < kFormFieldCount; ++i) {
    offsets[i] = at;
    at += kWidths[i] + 1;
  }
  return offsets;
}
constexpr std::array<int, kFormFieldCount> kSlotOffsets = SlotOffsets();
static_assert(kSlotOffsets[kFormFieldCount - 1] + 13 + 1 == kMessageBufferSize);
static_assert(offsetof(MessageRecord, MSG_NBR) == kSlotOffsets[0]);
static_assert(offsetof(MessageRecord, PHONE) == kSlotOffsets[15]);
static_assert(offsetof(MessageRecord, TEXT_1) == kSlotOffsets[16]);
static_assert(offsetof(MessageRecord, SIGN_PHN) == kSlotOffsets[25]);

// Code page 437 line characters of the frame.
constexpr char kDoubleTopLeft = '\xC9';      // ╔
constexpr char kDoubleHorizontal = '\xCD';   // ═
constexpr char kDoubleTopRight = '\xBB';     // ╗
constexpr char kDoubleVertical = '\xBA';     // ║
constexpr char kDoubleBottomLeft = '\xC8';   // ╚
constexpr char kDoubleBottomRight = '\xBC';  // ╝
constexpr char kDoubleTeeRight = '\xCC';     // ╠
constexpr char kDoubleTeeLeft = '\xB9';      // ╣
constexpr char kTitleLeft = '\xB5';          // ╡
constexpr char kTitleRight = '\xC6';         // ╞
constexpr char kSingleTeeRight = '\xC7';     // ╟
constexpr char kSingleTeeLeft = '\xB6';      // ╢
constexpr char kSingleHorizontal = '\xC4';   // ─
constexpr char kSingleVertical = '\xB3';     // │
constexpr char kSingleTopLeft = '\xDA';      // ┌
constexpr char kBottomTee = '\xCF';          // ╧

std::string Run(char c, int n) { return std::string(static_cast<size_t>(n), c); }

// A row of the frame between its double side lines.
std::string Inside(std::string_view text) {
  std::string line(1, kDoubleVertical);
  line += text;
  line.resize(68, ' ');
  line += kDoubleVertical;
  return line;
}

std::string SingleRule() {
  return kSingleTeeRight + Run(kSingleHorizontal, 67) + kSingleTeeLeft;
}

// The status line's numbers: right-aligned in 4 columns, wider ones whole.
std::string Number4(int32_t n) { return screen::LongToStr(n, 4); }

void SayStatusLine(bool add_request) {
  // The line stays on row 2: a name or numbers too long for it are cut at
  // column 80 rather than running on into the row below.
  std::string line = StatusLine(add_request);
  if (line.size() > 79) line.resize(79);
  screen::Say(2, 2, line);
}

// A template's literals shown over the field, as editing will show them:
// "(999)999-9999" stands over the frame's "(   )   -".
void ShowLiterals(const FieldPlace& place, const std::string& value) {
  const std::string_view picture = place.picture;
  if (picture.empty() || picture[0] == '@') return;
  std::string text = value;
  text.resize(static_cast<size_t>(place.width), ' ');
  bool any = false;
  for (size_t i = 0; i < picture.size() && i < text.size(); ++i) {
    if (!forms::IsTemplateChar(picture[i])) {
      text[i] = picture[i];
      any = true;
    }
  }
  if (any) screen::Say(place.column, place.row, text);
}

void PlaceFields(AppState& app) {
  for (int i = 0; i < kFormFieldCount; ++i) {
    const FieldPlace& place = kFieldPlaces[i];
    std::string& text = app.form_text[static_cast<size_t>(i)];
    text = FieldValue(app.record, i + 1);
    forms::SayGet(place.column, place.row, "", &text, forms::kString,
                  static_cast<uint8_t>(place.width), 0);
    if (place.picture) {
      forms::Picture(place.picture);
      ShowLiterals(place, text);
    }
    forms::SetGetProc(PromptRoutine);
  }
}

}  // namespace

std::string FrameLine(int row) {
  switch (row) {
    case 4:
      return kDoubleTopLeft + Run(kDoubleHorizontal, 24) + kTitleLeft + " KORVELT VER 1.02 " +
             kTitleRight + Run(kDoubleHorizontal, 23) + kDoubleTopRight;
    case 5: return Inside("  Nbr  P  Handling Inst  OrigSta   Place of Origin    Time Mon Day ");
    case 6:
    case 13:
    case 17: return SingleRule();
    case 7: return Inside(Run(' ', 11) + "HX");
    case 8: return kDoubleTeeRight + Run(kDoubleHorizontal, 67) + kDoubleTeeLeft;
    case 9: return Inside("   To:                                Phone # (   )   -");
    case 18: return Inside(" From:                                Phone # (   )   -");
    case 20:
      return kDoubleVertical + Run(' ', 46) + kSingleTopLeft + Run(kSingleHorizontal, 20) +
             kSingleTeeLeft;
    case 21: return Inside(Run(' ', 46) + kSingleVertical + "Word Count :");
    case 22:
      return kDoubleBottomLeft + Run(kDoubleHorizontal, 46) + kBottomTee +
             Run(kDoubleHorizontal, 20) + kDoubleBottomRight;
    default: return Inside("");  // 10 to 12, 14 to 16, 19
  }
}

std::string FieldValue(const MessageRecord& record, int n) {
  const auto* slot = reinterpret_cast<const uint8_t*>(&record) + kSlotOffsets[n - 1];
  const int width = kFieldPlaces[n - 1].width;
  const int len = slot[0] <= width ? slot[0] : width;
  return std::string(reinterpret_cast<const char*>(slot + 1), static_cast<size_t>(len));
}

void SetFieldValue(MessageRecord& record, int n, std::string_view value) {
  auto* slot = reinterpret_cast<uint8_t*>(&record) + kSlotOffsets[n - 1];
  const size_t width = static_cast<size_t>(kFieldPlaces[n - 1].width);
  if (value.size() > width) value = value.substr(0, width);
  slot[0] = static_cast<uint8_t>(value.size());
  std::memcpy(slot + 1, value.data(), value.size());
}

int16_t WordCount(const MessageRecord& record) {
  int16_t count = 0;
  for (const std::string& line : {record.TEXT_1.str(), record.TEXT_2.str(), record.TEXT_3.str()}) {
    bool in_word = false;
    for (const char ch : line) {
      const auto c = static_cast<uint8_t>(ch);
      if (!in_word && ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'z'))) {
        ++count;
        in_word = true;
      }
      if (c == ' ') in_word = false;
    }
  }
  return count;
}

std::string StatusLine(bool add_request) {
  const int32_t extra = add_request ? 1 : 0;
  return "Record # " + Number4(db::RecNo() + extra) + " of " + Number4(db::RecCount() + extra) +
         "      File: " + db::DBF() + "      Last Update: " + db::LUpdate();
}

void DrawMessageScreen(AppState& app) {
  for (;;) {
    const bool form = app.edit_request || app.add_request;
    platform::ClrScr();
    SayStatusLine(app.add_request);
    if (form) screen::ClearEol(1, 23);
    if (app.add_request) db::ClearRecord();
    for (int row = 4; row <= 22; ++row) screen::Say(6, row, FrameLine(row));
    screen::Say(10, 3, app.record.deleted ? "DELETED" : "       ");
    forms::SetKeyProc(platform::scan::kF10, F10Action);
    PlaceFields(app);
    if (form) {
      const bool adding = app.add_request;
      if (!RunEntryForm(app) && adding) {
        // An abandoned add reads the current record again and shows it, so
        // that what follows (E, D, W) acts on what the file holds.
        app.add_request = false;
        db::GO(db::RecNo());
        continue;
      }
      if (adding) SayStatusLine(false);
    } else {
      forms::ClearGets();
    }
    app.word_count = WordCount(app.record);
    screen::Say(67, 21, screen::LongToStr(app.word_count, 3));
    screen::ClearEol(1, 24);
    return;
  }
}

}  // namespace korvelt::app
