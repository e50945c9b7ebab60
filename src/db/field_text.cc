/*
 * Reads and writes single fields of the current record as the file's bytes, and walks every record
 * for a caller without moving the position. It also finds the code page of the open file's text.
 * ReplaceField checks the text against the field type and writes it into the record image. It then
 * lets an index refuse the changed key, writes the record and updates the keys, putting the old
 * bytes back at each refusal or failed write. ScanRecords reads the records one by one, then
 * restores RecBuf, Image, position and flags from what it saved. FileCodePage looks first at a
 * .cpg file beside the data file, then header byte 29, then falls back to code page 437.
 */
#include "db/field_text.h"

#include <cstring>

#include "base/base.h"
#include "base/fault.h"
#include "db/dbf_format.h"
#include "db/internal/current_area.h"
#include "db/internal/index_link.h"
#include "db/internal/record_file.h"
#include "db/internal/record_plan.h"
#include "db/workarea.h"
#include "platform/error_numbers.h"
#include "platform/file.h"

namespace korvelt::db {

namespace {

std::string_view Trimmed(std::string_view s) {
  // An all-blank text gives an empty view.
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// A number's text as dBASE writes it into a field of width len with dec
// decimals; the refusal otherwise.
FieldFit NumberBytes(std::string_view text, int len, int dec, std::string* out) {
  // A blank text stores a blank field.
  const std::string_view t = Trimmed(text);
  if (t.empty()) {
    out->assign(static_cast<size_t>(len), ' ');
    return FieldFit::kStored;
  }
  size_t i = 0;
  // Only a minus sign is accepted; a leading plus falls through to kNotNumber.
  const bool minus = t[0] == '-';
  if (minus) ++i;
  std::string whole, fraction;
  while (i < t.size() && base::IsDigit(t[i])) whole += t[i++];
  const bool point = i < t.size() && t[i] == '.';
  if (point) ++i;
  while (i < t.size() && base::IsDigit(t[i])) fraction += t[i++];
  // Anything after the digits is refused, and so is a text of only "-", "." or "-.".
  if (i != t.size() || (whole.empty() && fraction.empty())) return FieldFit::kNotNumber;
  // Extra decimals are refused, not rounded: 1.234 in a field with 2 decimals is too wide.
  if (static_cast<int>(fraction.size()) > dec) return FieldFit::kNumberTooWide;
  const size_t nonzero = whole.find_first_not_of('0');
  // Leading zeros are dropped, and an empty or all-zero integer part becomes "0", so ".5" is
  // written as 0.5.
  whole = nonzero == std::string::npos ? "0" : whole.substr(nonzero);
  fraction.resize(static_cast<size_t>(dec), '0');
  // Worked: "-3.5" with len 6 and dec 2 becomes "-3.50", stored as " -3.50"; with len 4 it is
  // refused.
  std::string number = (minus ? "-" : "") + whole + (dec > 0 ? "." + fraction : "");
  if (static_cast<int>(number.size()) > len) return FieldFit::kNumberTooWide;
  *out = base::RightAligned(number, len);
  return FieldFit::kStored;
}

bool IsCalendarDate(std::string_view t) {
  for (char c : t)
    if (!base::IsDigit(c)) return false;
  // The caller passes exactly eight characters, and all are digits here, so stoi cannot fail.
  const int year = std::stoi(std::string(t.substr(0, 4)));
  const int month = std::stoi(std::string(t.substr(4, 2)));
  const int day = std::stoi(std::string(t.substr(6, 2)));
  // February allows 29 and the leap rule below takes it away: 19000229 is refused and 20000229
  // accepted.
  static constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return !(month == 2 && day == 29 && !leap);
}

// The bytes text stands for in field f, or the refusal.
FieldFit StoredBytes(const FieldDef& f, std::string_view text, std::string* out) {
  const size_t len = f.Len;
  switch (f.Type) {
    case 'C':
      // C text is not trimmed, so its blanks count toward the width.
      if (text.size() > len) return FieldFit::kTooLong;
      *out = std::string(text) + std::string(len - text.size(), ' ');
      return FieldFit::kStored;
    case 'N': return NumberBytes(text, f.Len, f.Dec, out);
    case 'D': {
      const std::string_view t = Trimmed(text);
      if (t.empty()) {
        out->assign(len, ' ');
        return FieldFit::kStored;
      }
      // A date must be given as eight digits, YYYYMMDD, not in a display layout; any extra width
      // is padded with blanks.
      if (t.size() != 8 || !IsCalendarDate(t)) return FieldFit::kNotDate;
      *out = std::string(t) + std::string(len - 8, ' ');
      return FieldFit::kStored;
    }
    case 'L': {
      const std::string_view t = Trimmed(text);
      if (t.size() > 1) return FieldFit::kNotLogical;
      // A lower-case letter is accepted and stored upper-case.
      const char c = t.empty() ? ' ' : base::UpperAscii(std::string(t))[0];
      if (std::string_view("TFYN?").find(c) == std::string_view::npos && c != ' ') return FieldFit::kNotLogical;
      *out = std::string(1, c) + std::string(len - 1, ' ');
      return FieldFit::kStored;
    }
    // Every other type, M among them, is refused with kMemo.
    default: return FieldFit::kMemo;
  }
}

}  // namespace

namespace {

std::string_view BytesOf(int n, const char* tag) {
  // Field widths are single bytes, so 255 blanks cover any field.
  static const std::string blanks(255, ' ');
  const FieldDef* f = FieldAt(n, tag);
  if (!f) return {};
  const WorkArea& a = CurrentWorkArea();
  const uint8_t* record = RecordImage(a);
  // Before the first record, past the last, or with no image, every field reads as blanks of its
  // width.
  if (a.RecNo < 1 || a.RecNo > a.RecCount || record == nullptr) return std::string_view(blanks).substr(0, f->Len);
  // The view points into the record image. FieldBytes' result is only good until the next read,
  // while FieldText copies it.
  return std::string_view(reinterpret_cast<const char*>(record + f->Offset), f->Len);
}

}  // namespace

std::string FieldText(int n) { return std::string(BytesOf(n, "FieldText")); }

std::string_view FieldBytes(int n) { return BytesOf(n, "FieldBytes"); }

std::string FieldFitText(FieldFit fit) {
  switch (fit) {
    case FieldFit::kTooLong: return "Too long for the field";
    case FieldFit::kNotNumber: return "Not a number";
    case FieldFit::kNumberTooWide: return "The number does not fit the field";
    case FieldFit::kNotDate: return "Not a date";
    case FieldFit::kNotLogical: return "Not one of T, F, Y, N and ?";
    case FieldFit::kMemo: return "A memo field is not edited here";
    // kStored and kFailed have no text.
    default: return std::string();
  }
}

FieldFit ReplaceField(int n, std::string_view text) {
  const FieldDef* f = FieldAt(n, "ReplaceField");
  if (!f) return FieldFit::kFailed;
  WorkArea& a = CurrentWorkArea();
  // RecNo below 1 is reported as empty; RecCount + 1 is reported as beyond EOF.
  if (a.RecNo < 1 || a.RecNo > a.RecCount) {
    base::Report(base::Failed(platform::kErrRange, "Database \"" + a.Name + "\" is " +
                                                       (a.RecNo < 1 ? "empty" : "beyond EOF") + ". (ReplaceField)"));
    return FieldFit::kFailed;
  }
  if (base::Fault refused = RefuseWrite(a, "ReplaceField")) {
    base::Report(refused);
    return FieldFit::kFailed;
  }
  std::string bytes;
  // A refused text is returned to the caller with no error concluded and the record untouched.
  if (const FieldFit fit = StoredBytes(*f, text, &bytes); fit != FieldFit::kStored) return fit;
  uint8_t* field = CurrentRecord(a) + f->Offset;
  // When the bytes are the same, nothing is written, no keys change, and success is concluded.
  if (std::memcmp(field, bytes.data(), f->Len) == 0) {
    base::ConcludeSuccess();
    return FieldFit::kStored;
  }
  // The old bytes are kept so each refusal below can undo the change.
  const std::string before(reinterpret_cast<const char*>(field), f->Len);
  std::memcpy(field, bytes.data(), f->Len);
  base::BeginOperation();
  if (IndexInUse()) {
    // As REPLACE: an index that cannot take the moved key refuses before
    // the record is written. Its key makers read the caller's buffer.
    RecordToBuffer(a);
    if (!IndexCanChangeKeys(false)) {
      // Both the image and the caller's buffer are put back.
      std::memcpy(field, before.data(), f->Len);
      RecordToBuffer(a);
      return FieldFit::kFailed;
    }
  }
  const base::Fault fault = WriteRecord(a, a.RecNo);
  // The bytes are not in the file (219 is a failed flush after a good
  // write): the record goes on showing what the file holds.
  if (fault && fault.code != platform::kErrDupHandle) std::memcpy(field, before.data(), f->Len);
  RecordToBuffer(a);
  // Keys move only once the record is in the file.
  if (!fault && IndexInUse()) {
    Index().ReplaceKeys();
    Index().SaveKeys();
  }
  // On success this keeps any error code already set during the operation.
  base::ConcludeWithHooks(fault);
  return fault ? FieldFit::kFailed : FieldFit::kStored;
}

int32_t ScanRecords(RecordVisit visit, void* context) {
  WorkArea* area = InUse("ScanRecords");
  if (!area) return 0;
  WorkArea& a = *area;
  // A look: the record read last is kept aside and put back with the
  // position, whatever the reads in between did with RecBuf.
  const int32_t rec_no = a.RecNo;
  const bool eof = a.EofFlag;
  const bool bof = a.BofFlag;
  const int32_t last = a.Ahead.last;
  // The current record's bytes go to Saved, because each ReadRecord below may overwrite them.
  std::memcpy(a.Saved.get(), CurrentRecord(a), a.RecLen);
  base::Fault fault;
  int32_t failed = 0;
  for (int32_t n = 1; n <= a.RecCount; ++n) {
    // The scan stops at the first failed read and keeps that record's number.
    if ((fault = ReadRecord(a, n))) {
      failed = n;
      break;
    }
    // A visit that returns false ends the scan with no error.
    if (!visit(context, n, RecordImage(a))) break;
  }
  std::memcpy(a.RecBuf.get(), a.Saved.get(), a.RecLen);
  a.Image = a.RecBuf.get();
  a.RecNo = rec_no;
  a.EofFlag = eof;
  a.BofFlag = bof;
  a.Ahead.last = last;
  base::Conclude(fault);
  // The result is 0 when the scan ran to the end or the visit stopped it; otherwise it is the
  // record that could not be read.
  return failed;
}

platform::CodePage FileCodePage(CodePageOrigin* origin) {
  CodePageOrigin unused;
  if (origin == nullptr) origin = &unused;
  *origin = CodePageOrigin{};
  const WorkArea& a = CurrentWorkArea();
  if (!a.InUse) return platform::CodePage::k437;
  // NAME.cpg beside NAME.DBF, as GIS programs write it.
  const size_t slash = a.Path.rfind('/');
  const size_t dot = a.Path.rfind('.');
  // /data/Roads.dbf gives /data/Roads. A dot that appears only in a directory, as in /v1.0/roads,
  // is not taken for an extension.
  const std::string stem =
      dot != std::string::npos && (slash == std::string::npos || dot > slash) ? a.Path.substr(0, dot) : a.Path;
  const std::string cpg = platform::MatchFileName(stem + ".cpg");
  int fd = -1;
  if (platform::OpenFile(cpg, platform::OpenMode::kRead, &fd) == 0) {
    char text[64];
    size_t got = 0;
    // At most 64 bytes are read, so only a name that fits in them can be matched.
    const bool read = platform::IsRegularFile(fd) && platform::ReadAt(fd, 0, text, sizeof text, &got) == 0;
    [[maybe_unused]] const int closed = platform::CloseFile(fd);
    // A failed read leaves an empty name.
    std::string_view name(text, read ? got : 0);
    if (name.substr(0, 3) == "\xEF\xBB\xBF") name.remove_prefix(3);  // a UTF-8 byte order mark
    if (const auto page = platform::CodePageNamed(name)) {
      origin->cpg = cpg;
      return *page;
    }
    // An unknown name is noted only when the file was read; the search then goes on to the header.
    if (read) origin->unknown_cpg = cpg;
  }
  // dBASE II has no code page byte: its byte 29 lies inside the second descriptor.
  if (!a.Dbase2) {
    if (const auto page = platform::CodePageOfByte(a.Header[29])) {
      origin->header = true;
      return *page;
    }
  }
  return platform::CodePage::k437;
}

}  // namespace korvelt::db
