// The ten workareas, their selection, USE and closing, and the engine's
// start-up and exit.
//
// Every database operation works on the selected workarea
// (base::Shared().CurrentArea, 1..10). Failures are recorded in the shared
// error state and, while HaltOnError is on, end the program (base/error.h).
#ifndef KORVELT_DB_WORKAREA_H_
#define KORVELT_DB_WORKAREA_H_

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "base/base.h"
#include "db/internal/workarea_parts.h"  // the engine's own: not for callers
#include "db/output_device.h"
#include "platform/file.h"
#include "platform/memory.h"
#include "platform/owned.h"

namespace korvelt::db {

inline constexpr int kWorkAreas = 10;
inline constexpr size_t kNameMax = 64;

// A field of an open database, and the form in which CREATEDBF takes field
// definitions.
struct FieldDef {
  std::string Name;     // up to 10 characters
  char Type = 'C';      // C D L M N
  uint8_t Len = 0;      // width in the file
  uint8_t Dec = 0;      // decimals
  uint16_t Offset = 0;  // position in the file record; the flag is 0
  // The letter of the file's descriptor, as read: Type but for an F field,
  // which is read as N. Not used by CREATEDBF.
  char StoredType = 0;
};

// How USE opens a file. Read-only: the file is opened for reading only
// and locked shared (other readers may hold it too, no writer can), and
// every operation that would write to it (REPLACE, ReplaceField, APPEND,
// DELETE, RECALL, PACK) is refused before anything is written: error 5,
// "NAME is open read-only. (OPERATION)". Opening, moving and closing
// write nothing, as always; leftovers of a killed PACK beside the file
// are left where they are.
enum class Access : uint8_t { kReadWrite, kReadOnly };

using RecordFilter = bool (*)();

// Workarea State values.
inline constexpr uint8_t kClosed = 0;
inline constexpr uint8_t kOpenClean = 1;
inline constexpr uint8_t kChangedInPlace = 2;
inline constexpr uint8_t kAppended = 3;

// One workarea. It owns its file handle (and with it the lock on the data
// file), RecBuf, the field list and the read-ahead: a workarea is reset by
// assigning a fresh one. The caller owns UserBuf and must keep it in place
// while the workarea is open.
struct WorkArea {
  WorkArea() = default;
  WorkArea(WorkArea&&) = default;
  WorkArea& operator=(WorkArea&&) = default;

  std::string Name;  // upper case, with extension, up to 64 characters
  std::string Path;  // the name the file was found by (case kept)
  platform::FileHandle File;
  platform::FileId Id;      // which file is open, whatever the name
  uint8_t Header[32] = {};  // first 32 header bytes; 8 are written back
  bool HasMemo = false;
  bool Dbase2 = false;  // version byte 2: updated in that layout
  uint16_t HeaderLen = 0;
  uint16_t RecLen = 0;
  uint16_t FieldCount = 0;
  platform::OwnedArray<FieldDef> Fields;
  platform::OwnedArray<FieldSlot> Slots;   // FieldCount entries, with Fields
  platform::OwnedArray<BlockCopy> Copies;  // the conversion plan (record_plan.h)
  platform::OwnedArray<LengthByte> Lengths;
  platform::OwnedArray<uint16_t> Others;  // numbers (0-based) of the fields converted by type
  platform::OwnedArray<ShuffleCopy> Shuffles;
  uint8_t State = kClosed;
  std::string LastUpdate;  // "MM/DD/YY"
  // The record read last, as in the file: RecBuf, or its place in the
  // read-ahead block (a sequential read does not copy it). Anything that
  // changes RecBuf first makes it hold the record (CurrentRecord).
  const uint8_t* Image = nullptr;
  platform::OwnedArray<uint8_t> RecBuf;  // RecLen (+ slack) bytes: the record to write, or read last
  platform::OwnedArray<uint8_t> Saved;   // RecLen bytes: RecBuf kept while APPEND writes
  int32_t RecCount = 0;
  int32_t RecNo = 0;
  bool EofFlag = false;
  bool BofFlag = false;
  bool InUse = false;
  bool ReadOnly = false;  // opened with Access::kReadOnly
  void* UserBuf = nullptr;
  uint16_t UserBufSize = 0;
  RecordFilter Filter = nullptr;
  ReadAhead Ahead;
};

// The engine's unit-level state with its start-up values.
struct DbState {
  WorkArea WorkAreas[kWorkAreas];
  // After each single write, force it to disk (per-record flush).
  bool CommitWrites = false;
  bool DiskSpinner = false;
  uint8_t SpinnerCol = 80;  // 1-based screen position of the spinner
  uint8_t SpinnerRow = 1;
  uint8_t SpinnerStep = 0;  // 0..3
  bool PackProgress = false;
  // Records PACK reads at a time, polling the keyboard between blocks;
  // 0 = as many as fit in 1 MB. Tests set it small to time a key.
  int32_t PackBlockRecords = 0;
  // USE plans ShuffleCopy pieces where the CPU can run them; off, only the
  // portable block copies. Tests turn it off to run those.
  bool ShuffleCopies = true;
  OutputDeviceState Output;
};

// The engine's state: one instance, alive for the whole run (as the base
// unit's). Inline: a scan asks for it on every record.
extern DbState db_state;
inline DbState& Db() { return db_state; }

// Engine start-up: every workarea closed (handles, locks and memory still
// held by a previous run are released without writing), workarea 1 selected, the
// switches at their start values, DbfHooks filled and DbfPresent set, the
// output device opened, and the exit procedure (CLOSEALL, output device
// closed) put on the exit chain. REQUIRES: base::StartBase() ran.
void StartDb();

// 1..10 selects that workarea; 0 the lowest one not in use. Otherwise
// error 220 and the selection stays.
void SELECT(int area);
uint8_t CurrentArea();

// Opens file_name in the current workarea, closing what it held first.
// An empty name, a null buffer or a size of 0 only closes. A name without
// '.' in its last path component gets ".DBF". The file opened is the one
// named as given when it exists, else the one whose name matches ignoring
// case; DBF() gives the name upper-cased. size must equal the caller's
// buffer size the file's fields call for (216 otherwise); the buffer is the
// caller's and must stay in place while the workarea is open.
//
// The data file is locked (advisory, platform::LockFile) for as long as it
// is open: a file that another program holds, or that another workarea of
// this one holds under any name, is refused with 214 before anything is
// written (read-only: only a program that holds it for writing refuses
// it). A FIFO, a device or anything but a regular file is refused with
// 210. The record count is the number of records the file wholly holds
// (dbf_format.h). A leftover of a killed PACK beside the file is removed
// (not when read-only). Access: see above.
void USE(std::string_view file_name, void* buffer, uint16_t size, Access access = Access::kReadWrite);

// The size of the caller's buffer that USE of file_name asks for (the
// file found and locked as USE with access finds and locks it, its header
// read, closed again, nothing written): past 65,535 (only for D fields
// of absurd widths) no buffer fits and USE says 216.
// A file that cannot be opened: 0, with USE's error recorded (halt check).
// For callers that show any file without knowing its fields beforehand.
int32_t FileBufferSize(std::string_view file_name, Access access = Access::kReadWrite);

// Whether the current workarea holds an open database (no error).
bool Used();
// Whether the current workarea's file was opened read-only (false when it
// is not in use; no error).
bool ReadOnly();

// Brings the current workarea's file up to date: when anything was written
// since the last commit, today's date and the record count go into the
// header and the end byte 0x1A after the last record (when records were
// appended), and the file is forced to disk (fsync) whatever CommitWrites
// says, so that a record committed survives a killed program and a power
// cut. Then, with an index open, the changed indexes follow the file to
// disk (IndexHooks' CommitIndexes), never ahead of it. A workarea without
// an open file is left alone. Errors: the write's number and "(" + Name +
// ")"; a failed sync 219, "Unable to close duplicate file handle for
// buffer flushing".
void CommitDbf();

// Closes every workarea (header count, date and end byte written where
// needed) and selects workarea 1.
void CLOSEALL();

// Name of the current workarea's file, or "" when it is not in use.
std::string DBF();
// Last-update date of the current workarea ("MM/DD/YY"), or "".
std::string LUpdate();

// The current workarea's file as USE read it, for a program that reports
// on any file or reads its records as stored (ScanRecords, field_text.h).
struct FileLayout {
  // The first 32 header bytes as read (with the date and count of this
  // program's last commit).
  uint8_t Header[32] = {};
  bool Dbase2 = false;  // version byte 2: its own places for date and count
  uint16_t HeaderLen = 0;
  uint16_t RecLen = 0;
  // Each with its place in the record (Offset; the flag is byte 0) and the
  // letter its descriptor holds (StoredType).
  std::vector<FieldDef> Fields;
};
// All zeros and no fields when no database is in use (no error).
FileLayout DbfLayout();

// The caller's buffer size for a field list: 1, plus per field C: Len + 1,
// D: Len + 3, L: 1, N with decimals: 6, N without and M: 4. The whole sum:
// a file of 255 wide fields needs up to 65,281 bytes, which a 16-bit
// signed sum would turn into a size no buffer matches.
int32_t BufferSizeFor(const FieldDef* fields, int count);
// Size of one field's slot in the caller's buffer.
inline int SlotSize(const FieldDef& f) {
  switch (f.Type) {
    case 'C': return f.Len + 1;
    case 'D': return f.Len + 3;
    case 'L': return 1;
    case 'N': return f.Dec > 0 ? 6 : 4;
    default: return 4;  // M
  }
}

}  // namespace korvelt::db

#endif  // KORVELT_DB_WORKAREA_H_
