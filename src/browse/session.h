// Internal to the table view: one running BROWSE, its layout, drawing,
// navigation and commands.
//
// Screen positions here are absolute columns and rows from 1. Everything
// the table draws goes through Put and Paint, which never write outside the
// inner area; fields placed with SayGet (a cell edit, the prompts) are made
// to fit inside it before they are placed.
#ifndef KORVELT_BROWSE_SESSION_H_
#define KORVELT_BROWSE_SESSION_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "browse/command.h"
#include "browse/window.h"
#include "platform/code_page.h"
#include "screen/say.h"

namespace korvelt::browse::internal {

struct Column {
  uint16_t field = 0;
  bool editable = true;
  char type = 'C';
  int width = 0;       // on the screen
  int cell_width = 0;  // coloured and edited: the field's own width, within the column
  int start = 0;       // screen column with nothing scrolled
  std::string heading;
};

struct RowPlan {
  int legend = 0;  // shown unless NOMENU
  int heading = 0;
  int first_data = 0;
  int last_data = 0;
  int status = 0;  // shown unless NOSTATUS
  int prompt = 0;  // the bottom inner row
};

// A field's text without the blanks on either side.
std::string_view Trimmed(std::string_view text);
// A number field's text as its cell shows it and its edit begins: the
// text as stored, without its blanks, the point as the country's decimal
// character. Right-aligned in width, or (width 0) as it stands.
std::string NumberShown(std::string_view stored, int width);

class Session {
 public:
  explicit Session(std::string_view command);
  // The key loop, until Enter, Esc or a pack that leaves no record.
  void Run();

 private:
  // Set-up (browse.cc): settings, layout, box, frame contents and the page
  // from the current record. False when there is nothing to show.
  bool SetUp();
  // The box drawn, its inner area and row plan taken from the browse
  // window as the screen holds it now.
  void PlaceWindow();
  void Layout();
  // The screen takes the size asked for (video.h: AdoptScreenSize) and the
  // table is laid out in it again: the same record on the top row and
  // under the cursor where the page still holds it, the same column under
  // the cursor, in view; columns come back from the left into room at the
  // right.
  void Resize();

  // Drawing (browse.cc).
  void Put(int col, int row, std::string_view text, uint8_t attr) const;
  // Text of the file: bytes standing for the characters of `chars` (none:
  // code page 437), or characters one a cell.
  void PutText(int col, int row, std::string_view text, uint8_t attr, const platform::CharTable* chars) const;
  void PutChars(int col, int row, std::u32string_view text, uint8_t attr) const;
  void Paint(int col, int row, int count, uint8_t attr) const;
  void BlankRow(int row) const;
  void ClearData() const;
  void DrawFrameContents();
  void DrawLegend() const;
  void DrawHeadings();
  void DrawStatus() const;
  void DrawStatusRecord() const;
  void DrawRow(int index);
  void DrawPage();
  void RedrawInPlace();
  void Highlight(bool on) const;
  void ScrollUp();
  void ScrollDown();
  // A cell at screen column x: the field's text as the file holds it, in
  // the file's code page; a number right-aligned with the country's
  // decimal character, a date in the layout; blank numbers, dates and
  // logicals blank, a "?" logical as "?". Blanks to the column's width.
  void DrawCell(const Column& c, int x, int row, uint8_t attr);
  bool Deleted() const;
  int ScreenCol(int c) const;  // column c from 1
  bool Visible(int c) const;
  const Column& Col(int c) const { return cols_[static_cast<size_t>(c - 1)]; }
  int InnerWidth() const { return inner_.x2 - inner_.x1 + 1; }
  int PageSize() const { return plan_.last_data - plan_.first_data + 1; }
  int CursorScreenRow() const { return plan_.first_data + cursor_row_; }

  // Navigation (browse.cc).
  void Up();
  void Down();
  void PageUp();
  void PageDown();
  void Home();
  void End();
  void Right();
  void Left();
  // The page shows the current record on the cursor row, or is drawn anew.
  void Resync();

  // Commands (commands.cc).
  void Refuse(std::string_view action) const;
  // A change refused because the file is open read-only: true when it was.
  bool RefusedReadOnly(std::string_view action) const;
  void ShowRefusal(const std::string& text) const;
  bool AskYesNo(std::string_view question) const;
  void BlankPrompt() const;
  void PushPrompt() const;
  // A field placed at the left of the prompt row: the caption cut so that
  // caption and field fit the inner width.
  void PromptField(std::string_view say, void* value, uint8_t kind, int width) const;
  // The table the file's text is edited in: none for code page 437.
  platform::CharTable* EditChars(platform::CharTable& table) const;
  void PlaceField(int col, int row, std::string_view say, void* value, uint8_t kind, int width, int decimals) const;
  void RestoreColours() const;
  void Edit(bool by_f2);
  // The text an edit of column c left in `text` (the edit began from
  // `start`), as ReplaceField takes it; false when it is unchanged.
  bool EditedText(const Column& c, const std::string& start, const std::string& text, const std::string& tail,
                  const platform::CharTable& chars, std::string* stored) const;
  void Append();
  void Pack();
  void ToggleDeletion();
  void GoTo();
  void Find();
  void ChangeCommand();

  std::string command_;
  BrowseSettings settings_;
  platform::CodePage page_ = platform::CodePage::k437;   // of the file's text
  platform::CharTable chars_{platform::CodePage::k437};  // page_'s, for drawing
  std::u32string decoded_;                               // a UTF-8 cell's characters, kept to draw the next
  bool read_only_ = false;                               // the file is open read-only: every change is refused
  bool index_open_ = false;
  bool can_find_ = false;  // an index is open and FIND is wired
  InnerArea inner_{};
  RowPlan plan_;
  std::vector<Column> cols_;
  int lock_ = 0;
  int cur_ = 1;           // current column
  int first_scroll_ = 1;  // first scrolling column shown
  int last_visible_ = 1;
  int cursor_row_ = 0;         // 0 = first data row
  std::vector<int32_t> rows_;  // record of each data row, 0 = none
  bool move_right_ = false;    // after-edit direction for an append
  bool ended_ = false;
  screen::ColorParts colours_{};  // SAY and GET colours at the start
};

}  // namespace korvelt::browse::internal

#endif  // KORVELT_BROWSE_SESSION_H_
