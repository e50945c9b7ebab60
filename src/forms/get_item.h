// Internal to the form facility: the GET record and the lists by level.
#ifndef KORVELT_FORMS_GET_ITEM_H_
#define KORVELT_FORMS_GET_ITEM_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "forms/get_list.h"
#include "platform/code_page.h"
#include "platform/owned.h"

namespace korvelt::forms::internal {

// A length-prefixed text in its own allocation of length + 1 bytes, as the
// list owns captions and pictures; released with its owner.
class OwnedText {
 public:
  // Holds text (cut to 255 characters) in place of what was held. False,
  // and nothing held, when memory is short.
  [[nodiscard]] bool Make(std::string_view text);
  bool held() const { return static_cast<bool>(bytes_); }
  std::string_view view() const {
    return bytes_ ? std::string_view(reinterpret_cast<const char*>(bytes_.get() + 1), bytes_[0]) : std::string_view();
  }

 private:
  platform::OwnedArray<uint8_t> bytes_;
};

inline constexpr uint8_t kNoFunction = 255;

struct GetItem {
  OwnedText say;      // the caption
  OwnedText picture;  // the template, or none
  uint8_t function_letter = kNoFunction;
  uint8_t say_color = 7;
  uint8_t get_color = 112;
  int row = 0;           // caption row, window-relative from 1
  int column = 0;        // caption column
  int field_column = 0;  // first column of the field
  void* variable = nullptr;
  int end_column = 0;    // last column (past 80: continues on the next rows)
  uint8_t decimals = 0;  // real: decimals; string: non-zero trims on store
  std::string left_delimiter;
  std::string right_delimiter;
  bool range_on = false;
  std::string low;   // at most 14 characters
  std::string high;  // at most 14 characters
  uint8_t kind = 0;
  GetProc entry = nullptr;
  platform::CharTable* chars = nullptr;  // what the text's bytes stand for; none: code page 437
  int number = 0;                        // position in its list, from 1
  int width = 1;

  bool has_picture() const { return picture.held(); }
  std::string_view picture_text() const { return picture.view(); }
};

inline constexpr int kLevels = 2;

int GetLevel();
void RaiseLevel();
void LowerLevel();
// The list of the current level; count 0 when the level holds none.
int ListCount();
GetItem* ListItem(int number);  // number from 1; REQUIRES 1..ListCount()
GetItem* LastItem();            // nullptr when the list is empty

// Field text of every kind by the country and layout in force, and the
// screen: see field_text.h.

void StartGetList();

}  // namespace korvelt::forms::internal

#endif  // KORVELT_FORMS_GET_ITEM_H_
