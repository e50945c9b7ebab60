// The index engine: .IND files over the databases of the database engine.
//
// Each workarea can have up to seven indexes open at once, its orders 1 to
// 7. Order 1 drives navigation: once it is open, GoTop, GoBottom, SKIP and
// GO of the database engine follow its key order (through IndexHooks), and
// APPEND and REPLACE keep every open order in step. The engine and this unit
// never call each other directly: the engine calls IndexHooks, this unit
// calls DbfHooks.
//
// Start-up: base::StartBase(), db::StartDb(), then StartIndex().
//
// Keys come from the caller's key maker (base::KeyMaker): a function that
// computes the key of the database's current record, exactly KeyLen
// characters every time, without moving the database. Keys compare as
// unsigned byte strings; equal keys keep the order they were inserted in.
//
// Each operation records a failure (the first fault of its steps) in the
// shared error state once, as it ends (base::Report), and while HaltOnError
// is on the program ends there; a success leaves the error state as it was,
// so that a hook's failure stands for the database engine's operation that
// called it. Operations that take others' steps as their own (Index_On
// closes the orders and opens the new one) let those record their own
// outcome. An index file is outside input: a
// damaged one gives 222 (or 254) and never a crash, a hang or a read past a
// buffer.
#ifndef KORVELT_INDEX_INDEX_H_
#define KORVELT_INDEX_INDEX_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "base/base.h"
#include "platform/owned.h"

namespace korvelt::platform {
class NewFile;
}

namespace korvelt::index {

inline constexpr int kOrders = 7;
inline constexpr int kWorkAreas = 10;

struct Ind;  // one open order (index/ind.h)

// What the key sort of the last Index_On did (for tests and benchmarks).
struct SortReport {
  bool TempFile = false;     // pages went to the temporary file
  int32_t PagesWritten = 0;  // page writes to it
  int32_t PagesRead = 0;     // page reads from it
  int Slots = 0;             // pages held in memory
  int RecordsPerPage = 0;
};

// The unit's state, with its start-up values.
struct IndexState {
  // The order FIND, FindFirstRec, FindLastRec, FindNextRec, FindPriorRec
  // and node deletion work on.
  uint8_t CurrentOrder = 1;
  bool Found = false;  // result of the last FIND
  // FIND pads the key with blanks to KeyLen and compares whole keys; off, it
  // compares the first length(key) characters of each key.
  bool ExactKeys = false;
  // FIND with NoReposition that misses leaves the cursor on the first live
  // key after the one searched (if there is one) instead of where it was.
  bool SoftSeek = false;
  // FIND (and its miss) leave the database position alone.
  bool NoReposition = false;
  // Index_On writes progress lines to the console.
  bool ShowBuildProgress = false;
  // Memory the key sort sizes its pages from (bytes). A build whose keys do
  // not fit spills pages to an unnamed scratch file beside the index.
  int32_t SortMemory = 720000;
  // Orders keep every node in memory while open (write-through); off, each
  // node is read from the file every time, as when memory is short.
  bool CacheNodes = true;

  // The open orders (each holds one Ind, or none when the order is closed).
  platform::OwnedArray<Ind> Orders[kWorkAreas][kOrders];
  // The new file an Index_On is writing; the exit procedure abandons it
  // (an unnamed one goes with its handle anyway). nullptr when no build runs.
  platform::NewFile* Building = nullptr;
  SortReport LastSort;
};

// The one instance, alive for the whole run. Inline: a walk asks for it at
// every step.
extern IndexState index_state;
inline IndexState& IndexUnit() { return index_state; }

// Start-up: every order of an earlier run released (files closed without
// writing), the variables at their start values, the exit procedure on the
// exit chain, IndexHooks filled and IndexPresent set.
// REQUIRES: base::StartBase() ran.
void StartIndex();

// --- Opening and closing (current workarea) -------------------------------

// Opens file_name as `order` (1..7) of the current workarea, closing what
// that order held. A name whose last component has no "." gets ".IND". A
// blank name only closes the order. Order 1 moves the database to the
// lowest key's record. Errors: order out of range, a null key maker or a
// name over 79 characters 220; no database 215; the file missing (its error
// number, "Unable to open index: "); damaged 222 (an anchor whose first or
// last record is not the tree's lowest or highest key included); wrong
// version 223; a key
// maker of the wrong length 216 (the order stays closed). A record count
// that differs from the database's is 222, and the order stays open.
void SetIndex(base::KeyMaker maker, std::string_view file_name, uint8_t order);
// Closes one order of a workarea (1..10), writing its anchor; nothing when
// it is not open.
void CloseIndex(uint8_t workarea, uint8_t order);
// Closes orders 1..7 of the current workarea.
void CloseIndexes();
// The name the order was opened under, "" when it is closed.
std::string IndexFileName(uint8_t& order);
// The order's key maker, nullptr when it is closed.
base::KeyMaker IndexKeyMaker(uint8_t& order);
// Order 1 of the current workarea is open.
bool IndexActive();
// The index file's anchor carries the mark of a change that never ended
// (its program was killed, or a write failed, part-way): opening it is
// refused with 222 until it is built again. False for a file that cannot
// be read or is no index.
bool ChangeInterrupted(std::string_view file_name);

// --- Search and ordered walks ---------------------------------------------

// Searches key in order CurrentOrder and sets Found: on the first live key
// in key order that matches. With order 1 (and NoReposition off) hidden
// records (deleted and HideDeleted, or filtered) are passed over as the
// walks pass them: the search ends on the first visible record that
// matches, and the database moves there; none visible is a miss. A miss
// without NoReposition puts the database past its end and IndexEOF on.
void FIND(std::string_view key);
bool Found();
// The cursor to the lowest (highest) live key of CurrentOrder; its record
// number (that of the cursor, unmoved, when the index holds no live key).
// Both clear the order's BOF and EOF flags. The database does not move.
int32_t FindFirstRec();
int32_t FindLastRec();
// The cursor to the next (prior) live key; its record number. At the last
// (first) key the cursor stays, the same number comes back and the order's
// EOF (BOF) flag is set. The database does not move.
int32_t FindNextRec();
int32_t FindPriorRec();
// The cursor of order 1 to the node of the database's current record, or to
// the end when the database is past its last record. 216 when the key maker
// gives the wrong length, 212 when the key or the record is not in the
// index.
void SyncIndex();
// The EOF and BOF flags of order 1, both true while the database is empty;
// SetIndexBOF sets BOF.
bool IndexEOF();
bool IndexBOF();
void SetIndexBOF();

// --- Keeping the orders in step -------------------------------------------

// Changes reach an index file in this order: its anchor marked as being
// changed, on disk; the node writes; at the data file's commit (or the
// close) the writes forced to disk and the mark cleared. A program killed
// part-way leaves the mark, and the next open refuses the index (222). A
// build writes no mark: its file takes its name only when complete.

// Before APPEND (appending) or REPLACE writes the record: true when every
// open order of the current workarea whose key the change adds or moves can
// be written. A REPLACE asks the key maker for the new key (from the
// caller's buffer) and compares it with the stored one. Refusals: an order
// opened read only (the error of its open for update, "Index file NAME
// cannot be written. (APPEND)"), one out of step after a change that did
// not finish (222, "... must be built again. (REPLACE)").
bool CanChangeKeys(bool appending);
// The changed orders of the current workarea to disk and their marks
// cleared; called after the data file's commit.
void CommitIndexes();
// Adds the current record's key to every open order (after APPEND).
void AppendKeys();
// Stores the current record's key of every open order (after every move).
void SaveKeys();
// Moves the entries of the current record whose key changed since SaveKeys
// (after REPLACE). 254 when the stored key or the record is not found.
void ReplaceKeys();
// Inserts key for the current record into one order. 221 when it is closed.
void AppendIndex(uint8_t order, std::string_view key);
// Removes the current node of CurrentOrder: a leaf is unlinked, any other
// node stays as a deleted routing node.
void DeleteNode();

// --- Building --------------------------------------------------------------

// Builds file_name from every record of the current workarea's database
// with maker (whose first result fixes the key length, at most 100), opens
// it as order 1 (every other order is closed) and puts the database on the
// first visible record in key order. The file is written beside its name
// and renamed into place when complete. More than 32,767 records: 212.
// The first error of a build is the one reported.
void Index_On(base::KeyMaker maker, std::string_view file_name);

}  // namespace korvelt::index

#endif  // KORVELT_INDEX_INDEX_H_
