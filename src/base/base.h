// The base unit: the state that the database engine, the index engine, form
// input, the table view and the screen services share, with its start-up
// values; the two hook tables through which the database engine and the
// index engine reach each other without depending on each other; and the
// date layout chosen from the COUNTRY environment variable.
//
// The hook tables: a slot is called only when its table is filled, which a
// caller learns from IndexPresent / DbfPresent. The database engine asks
// IndexActive first and calls any other index slot only when it answered
// true at that point.
#ifndef KORVELT_BASE_BASE_H_
#define KORVELT_BASE_BASE_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace korvelt::base {

// Computes the key of the database's current record; must not move it.
using KeyMaker = std::string (*)();

struct IndexHookTable {                          // slot
  bool (*IndexActive)();                         // 0
  void (*SyncIndex)();                           // 1
  int32_t (*FindNextRec)();                      // 2
  int32_t (*FindPriorRec)();                     // 3
  int32_t (*FindFirstRec)();                     // 4
  int32_t (*FindLastRec)();                      // 5
  bool (*IndexEOF)();                            // 6
  bool (*IndexBOF)();                            // 7
  void (*AppendKeys)();                          // 8
  std::string (*IndexFileName)(uint8_t& order);  // 9
  void (*SaveKeys)();                            // 10
  void (*ReplaceKeys)();                         // 11
  KeyMaker (*IndexKeyMaker)(uint8_t& order);     // 12
  void (*SetIndexBOF)();                         // 13
  void (*CloseIndexes)();                        // 14
  // Slots 15 and 16 may be left empty (nothing to say there).
  // Before APPEND (appending) or REPLACE writes the record: whether every
  // open order the change would update can take it. False with the error
  // recorded (and the halt check done): the record is then not written.
  bool (*CanChangeKeys)(bool appending);  // 15
  // After the data file's commit put it on disk: the orders follow it.
  void (*CommitIndexes)();  // 16
};

struct DbfHookTable {              // slot
  void (*NextPhysical)();          // 0
  bool (*RawEof)();                // 1
  void (*TopPhysical)();           // 2
  int32_t (*RecNo)();              // 3
  void (*ErrorHalt)();             // 4
  void (*GoPhysical)(int32_t& n);  // 5
  std::string (*DBF)();            // 6
  bool (*RecVisible)();            // 7
  int32_t (*RecCount)();           // 8
  void (*DiskActivityTick)();      // 9
};

// Date layouts of dates in callers' buffers and forms.
//   0 MM/DD/YY   1 YY.MM.DD   2 DD/MM/YY   3 DD-MM-YY   4, 5, 6 DD.MM.YY
// With Century the year has four digits.
inline constexpr uint8_t kLayoutCount = 7;

struct SharedState {
  IndexHookTable IndexHooks{};
  DbfHookTable DbfHooks{};
  bool IndexPresent = false;
  bool DbfPresent = false;
  int16_t ErrorCode = 0;
  std::string ErrorText;  // at most 255 characters
  uint8_t CurrentArea = 1;
  bool HaltOnError = true;
  bool Century = false;
  bool PackConfirm = false;
  bool HideDeleted = false;
  uint8_t DateLayout = 0;
  uint8_t CountryLayout = 0;
  bool RowColMode = false;
  // Form colours, shared with the screen services and the table view:
  // attributes of captions and passive fields (SAY) and of fields during
  // editing (GET).
  uint8_t SayColor = 7;
  uint8_t GetColor = 112;
};

// The one instance, alive for the whole run. Inline: the engine asks for it
// on every record it reads.
extern SharedState shared_state;
inline SharedState& Shared() { return shared_state; }

// Start-up: both tables cleared, every variable at its start value, then
// ReadCountry.
void StartBase();

// CountryLayout from the COUNTRY environment variable: blanks removed, the
// three characters after "COUNTRY=": 001 -> 0, 044 -> 2, 039 -> 3,
// 033 -> 4, 049 -> 5, 034 -> 6; anything else 0.
void ReadCountry();
uint8_t CountryLayoutFrom(std::string_view country_value);

// S without its trailing blanks (an all-blank S becomes empty). The one
// TrimRight of the system: the text routines of the screen services use it.
std::string TrimRight(std::string_view s);

// ASCII upper case: a..z become A..Z, every other byte stays. For names
// (files, fields) and key answers; the code page 437 letters of typed text
// are the screen services' UpperChar.
inline char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
std::string UpperAscii(std::string_view s);

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The first n characters of s (all of a shorter s; none for n <= 0).
std::string Cut(std::string_view s, int n);

// S right-aligned in width columns: blanks before it; a longer S whole.
std::string RightAligned(std::string_view s, int width);

// The first two digits of the current year ("20" in 2026).
std::string CenturyStr();

}  // namespace korvelt::base

#endif  // KORVELT_BASE_BASE_H_
