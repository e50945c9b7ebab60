// The browse command: one string, in the manner of a database command, that
// says which fields form the columns and under which headings, which screen
// lines are left out, which operations are refused, how many columns stay
// locked at the left and where the cursor starts.
//
//   FIELDS [name "heading", -name, ...]   the columns, in this order; "-"
//                                         refuses editing in that column; a
//                                         quoted text after a name heads it
//   NOMENU NOSTATUS NOPROMPT              leave out the legend, the status
//                                         line, the prompt line
//   NOMODIFY                              no editing, appending, packing,
//                                         deleting or recalling
//   NOAPPEND NOPACK NODELETE              refuse one of them
//   NOFOLLOW                              after an edit that moves the record
//                                         in index order, stay where it was
//   COMMAND                               F7 may change the command
//   FREEZE name                           only that field can be edited
//   LOCK n                                n columns never scroll
//   FIRSTFIELD=name                       the cursor starts in that column
//
// Keywords and names may be typed in any case and are found anywhere in the
// string (a name that contains a keyword sets it too); headings keep their
// case and blanks. Names are looked up in the database of the current
// workarea: a name that is no field, and a field named twice, are skipped.
// "FIELDS" without "[" gives no list; a list that accepts no field shows
// every field.
#ifndef KORVELT_BROWSE_COMMAND_H_
#define KORVELT_BROWSE_COMMAND_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/dbf_format.h"

namespace korvelt::browse {

// Every field of a file the engine reads can be a column.
inline constexpr int kMaxColumns = static_cast<int>(db::kMaxFieldsRead);
inline constexpr size_t kMaxCommand = 255;

struct BrowseColumn {
  uint16_t field;  // field number, from 1
  bool editable;
};

struct BrowseHeading {
  uint16_t field;
  std::string text;
};

struct BrowseSettings {
  std::vector<BrowseColumn> columns;    // display order; empty: every field
  std::vector<BrowseHeading> headings;  // one per field at most
  bool no_menu = false;
  bool no_status = false;
  bool no_prompt = false;
  bool no_modify = false;
  bool no_append = false;
  bool no_pack = false;
  bool no_delete = false;
  bool no_follow = false;
  bool command = false;
  bool freeze = false;
  uint16_t frozen_field = 0;
  // 0..FieldCount as given; whether it holds depends on the column layout.
  int lock = 0;
  // FIRSTFIELD=: the field whose column the cursor starts in; 0 none.
  uint16_t first_field = 0;
};

// Parses command (at most kMaxCommand characters are read) against the
// database of the current workarea. REQUIRES: a database in use there.
BrowseSettings ParseCommand(std::string_view command);

// The heading of a field: its quoted heading, else its field name.
std::string HeadingOf(const BrowseSettings& settings, uint16_t field);

}  // namespace korvelt::browse

#endif  // KORVELT_BROWSE_COMMAND_H_
