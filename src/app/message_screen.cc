/*
 * Draws the message screen from fixed frame rows, a status line and one GET per kMessageFields
 * row, then either runs the entry form over those GETs or clears them so the fields are only
 * shown. DrawMessageScreen drives the work: it clears the screen, draws status and frame, places
 * the fields through PlaceFields, and repeats the drawing when an abandoned add has to be shown
 * again from the file. Each GET is given the address of a string in app.form_text, filled from
 * app.record. The word count is taken from app.record after the form and left in app.word_count.
 */
#include "app/message_screen.h"

#include <cstddef>

#include "app/entry_form.h"
#include "app/korvelt.h"
#include "db/db.h"
#include "forms/forms.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "screen/screen.h"

namespace korvelt::app {

namespace {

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
  // Every row is 69 characters: a bar, text padded or cut to 67, and a bar. For example,
  // Inside("") is a bar, 67 blanks and a bar.
  std::string line(1, kDoubleVertical);
  line += text;
  line.resize(68, ' ');
  line += kDoubleVertical;
  return line;
}

// 1 + 67 + 1 = 69 characters, like every frame row.
std::string SingleRule() { return kSingleTeeRight + Run(kSingleHorizontal, 67) + kSingleTeeLeft; }

// The status line's numbers: right-aligned in 4 columns, wider ones whole.
std::string Number4(int32_t n) { return screen::LongToStr(n, 4); }

void SayStatusLine(bool add_request) {
  // The line stays on row 2: a name or numbers too long for it are cut at
  // column 80 rather than running on into the row below.
  std::string line = StatusLine(add_request);
  // 79 characters starting at column 2 end exactly at column 80.
  if (line.size() > 79) line.resize(79);
  screen::Say(2, 2, line);
}

// A template's literals shown over the field, as editing will show them:
// "(999)999-9999" stands over the frame's "(   )   -".
void ShowLiterals(const MessageField& field, const std::string& value) {
  // Only called for a field whose picture is set, as PlaceFields checks first.
  const std::string_view picture = field.picture;
  if (picture.empty() || picture[0] == '@') return;
  std::string text = value;
  // Padding to the width lets literals beyond the value's length still appear. For example, an
  // empty PHONE becomes 13 blanks, then gets '(' at 0, ')' at 4 and '-' at 8, giving "(   )   -
  // ".
  text.resize(static_cast<size_t>(field.width), ' ');
  bool any = false;
  for (size_t i = 0; i < picture.size() && i < text.size(); ++i) {
    if (!forms::IsTemplateChar(picture[i])) {
      text[i] = picture[i];
      any = true;
    }
  }
  // A picture made only of template characters draws nothing here and leaves the GET's own
  // display.
  if (any) screen::Say(field.column, field.row, text);
}

void PlaceFields(AppState& app) {
  for (int i = 0; i < kMessageFieldCount; ++i) {
    const MessageField& field = kMessageFields[i];
    std::string& text = app.form_text[static_cast<size_t>(i)];
    // Refreshed from the record buffer on each draw, so a redraw shows what the buffer holds and
    // not an earlier edit.
    text = FieldValue(app.record, i + 1);
    // Picture and SetGetProc below are called right after the SayGet of the field they go with.
    forms::SayGet(field.column, field.row, "", &text, forms::kString, static_cast<uint8_t>(field.width), 0);
    if (field.picture) {
      forms::Picture(field.picture);
      ShowLiterals(field, text);
    }
    forms::SetGetProc(PromptRoutine);
  }
}

}  // namespace

std::string FrameLine(int row) {
  switch (row) {
    case 4:
      // 1 + 24 + 1 + 18 (the title) + 1 + 23 + 1 = 69 characters.
      return kDoubleTopLeft + Run(kDoubleHorizontal, 24) + kTitleLeft + " KORVELT VER 1.02 " + kTitleRight +
             Run(kDoubleHorizontal, 23) + kDoubleTopRight;
    case 5: return Inside("  Nbr  P  Handling Inst  OrigSta   Place of Origin    Time Mon Day ");
    case 6:
    case 13:
    case 17: return SingleRule();
    case 7: return Inside(Run(' ', 11) + "HX");
    case 8: return kDoubleTeeRight + Run(kDoubleHorizontal, 67) + kDoubleTeeLeft;
    case 9: return Inside("   To:                                Phone # (   )   -");
    case 18: return Inside(" From:                                Phone # (   )   -");
    // 1 + 46 + 1 + 20 + 1 = 69 characters. The corner at offset 47 opens the word count box that
    // row 22's tee closes.
    case 20: return kDoubleVertical + Run(' ', 46) + kSingleTopLeft + Run(kSingleHorizontal, 20) + kSingleTeeLeft;
    case 21: return Inside(Run(' ', 46) + kSingleVertical + "Word Count :");
    case 22:
      return kDoubleBottomLeft + Run(kDoubleHorizontal, 46) + kBottomTee + Run(kDoubleHorizontal, 20) +
             kDoubleBottomRight;
    default: return Inside("");  // 10 to 12, 14 to 16, 19
  }
}

int16_t WordCount(const MessageRecord& record) {
  int16_t count = 0;
  // Each line starts outside a word, so a word cut at the end of TEXT_1 and continued on TEXT_2
  // counts twice. For example, "CQ-DX 73" counts 2, because '-' neither ends nor starts a word.
  for (const std::string& line : {record.TEXT_1.str(), record.TEXT_2.str(), record.TEXT_3.str()}) {
    bool in_word = false;
    for (const char ch : line) {
      // Compared as unsigned bytes, so code page characters above 127 never start a word.
      const auto c = static_cast<uint8_t>(ch);
      if (!in_word && ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'z'))) {
        ++count;
        in_word = true;
      }
      // Only a blank ends a word. A tab or punctuation mark inside a word does not.
      if (c == ' ') in_word = false;
    }
  }
  return count;
}

std::string StatusLine(bool add_request) {
  // While an add is requested, both numbers are one higher. For example, RecNo 12 of RecCount 12
  // shows "Record #   13 of   13".
  const int32_t extra = add_request ? 1 : 0;
  return "Record # " + Number4(db::RecNo() + extra) + " of " + Number4(db::RecCount() + extra) +
         "      File: " + db::DBF() + "      Last Update: " + db::LUpdate();
}

void DrawMessageScreen(AppState& app) {
  // Runs once, unless an abandoned add has to redraw the screen with the file's record.
  for (;;) {
    const bool form = app.edit_request || app.add_request;
    platform::ClrScr();
    SayStatusLine(app.add_request);
    // Clears row 23, the command menu, while the form runs.
    if (form) screen::ClearEol(1, 23);
    // Cleared before PlaceFields, so the GETs take their values after the clear.
    if (app.add_request) db::ClearRecord();
    for (int row = 4; row <= 22; ++row) screen::Say(6, row, FrameLine(row));
    screen::Say(10, 3, app.record.deleted ? "DELETED" : "       ");
    // The F10 handler is set before the GETs are placed and read.
    forms::SetKeyProc(platform::scan::kF10, F10Action);
    PlaceFields(app);
    if (form) {
      // Captured before the form runs, since RunEntryForm receives app and may change the request.
      const bool adding = app.add_request;
      if (!RunEntryForm(app) && adding) {
        // An abandoned add reads the current record again and shows it, so
        // that what follows (E, D, W) acts on what the file holds.
        app.add_request = false;
        // Going to the current record number reads that record into the buffer again.
        db::GO(db::RecNo());
        continue;
      }
      // After a completed add, the status line is drawn again without the + 1.
      if (adding) SayStatusLine(false);
    } else {
      // Without the form, the GETs were placed only for display and are discarded.
      forms::ClearGets();
    }
    app.word_count = WordCount(app.record);
    // On row 21, the bar of "Inside" sits at column 6 and the text starts at 7. The 46 blanks fill
    // columns 7-52, the bar is at 53 and "Word Count :" is at 54-65, so the count fills 67-69.
    screen::Say(67, 21, screen::LongToStr(app.word_count, 3));
    // Clears row 24, where a field's prompt may still be shown.
    screen::ClearEol(1, 24);
    return;
  }
}

}  // namespace korvelt::app
