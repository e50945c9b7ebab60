/*
 * Converts between a file record's fixed-width text fields and the caller's buffer of typed slots.
 * Each FieldSlot gives a field's offset in the record, its slot offset in the buffer, type, length
 * and decimals; FieldToSlot converts one field, PlainRecordToBuffer all of them plus the deletion
 * flag, FieldsToBuffer a chosen list. BufferToRecord goes the other way into RecBuf, and
 * ClearBuffer fills the slots with blank values. Dates use the shared DateLayout and Century
 * settings.
 */
#include "db/internal/record_convert.h"

#include <cstring>
#include <string>
#include <string_view>

#include "base/base.h"
#include "db/dbf_format.h"
#include "db/field_codec.h"
#include "db/internal/record_file.h"
#include "platform/bytes.h"

namespace korvelt::db {

namespace {

// A number field's text without the blanks on either side: numbers are
// right-aligned here, but other programs write them left-aligned too.
std::string_view NumberText(const uint8_t* p, size_t len) {
  std::string_view s(reinterpret_cast<const char*>(p), len);
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  // Example: "  42 " gives "42"; a field of blanks gives an empty view.
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// Slots follow one another without gaps, so an integer slot can sit at any offset; memcpy reads
// and writes it without an aligned access.
void PutLong(uint8_t* slot, int32_t v) { std::memcpy(slot, &v, sizeof v); }
int32_t GetLong(const uint8_t* slot) {
  int32_t v;
  std::memcpy(&v, slot, sizeof v);
  return v;
}

// Stores text in a length-prefixed slot that holds at most capacity
// characters.
void PutString(uint8_t* slot, std::string_view text, size_t capacity) {
  // Text longer than capacity is cut: 12 characters into capacity 10 stores length 10.
  const size_t n = text.size() < capacity ? text.size() : capacity;
  slot[0] = static_cast<uint8_t>(n);
  std::memcpy(slot + 1, text.data(), n);
}

// Copies the first `width` characters of text into the field, blank-padded.
void PutField(uint8_t* field, size_t width, std::string_view text) {
  const size_t n = text.size() < width ? text.size() : width;
  std::memcpy(field, text.data(), n);
  // Example: width 5 and "12" give "12   "; longer text is cut to width.
  std::memset(field + n, ' ', width - n);
}

// One field of the record into its slot of the caller's buffer u.
inline void FieldToSlot(const FieldSlot& f, const uint8_t* image, uint8_t* u, const base::SharedState& s) {
  const uint8_t* field = image + f.offset;
  uint8_t* slot = u + f.slot;
  switch (f.type) {
    case 'C':
      // The length byte is always the full field length; trailing blanks are kept.
      slot[0] = f.len;
      platform::CopyBytes(slot + 1, field, f.len);
      break;
    case 'D':
      // A date slot holds at most f.len + 2 characters: 10 for an 8-byte field.
      PutString(slot, DateToText(reinterpret_cast<const char*>(field), s.DateLayout, s.Century), f.len + 2u);
      break;
    case 'L': {
      const uint8_t c = field[0];
      // Only T, t, Y and y read as true; a blank or any other byte reads false.
      slot[0] = (c == 'T' || c == 't' || c == 'Y' || c == 'y') ? 1 : 0;
      break;
    }
    case 'N':
      if (f.dec > 0) {
        double v = 0;
        // Text that does not parse, or a value the 6-byte real cannot take, leaves the all-zero
        // bytes ClearBuffer also writes for 0.
        if (!ParseReal(NumberText(field, f.len), &v) || !DoubleToReal(v, slot)) std::memset(slot, 0, kRealSize);
        break;
      }
      [[fallthrough]];
    default: {  // N without decimals, M
      int32_t v = 0;
      // A field whose text does not parse gives 0.
      if (!ParseLong(NumberText(field, f.len), &v)) v = 0;
      PutLong(slot, v);
      break;
    }
  }
}

}  // namespace

void PlainRecordToBuffer(const WorkArea& a, const uint8_t* image, uint8_t* u) {
  const base::SharedState& s = base::Shared();
  // Only kDeletedFlag counts as deleted; any other first byte reads as present.
  u[0] = image[0] == kDeletedFlag ? 1 : 0;
  for (const FieldSlot* f = a.Slots.get(); f != a.Slots.get() + a.FieldCount; ++f) FieldToSlot(*f, image, u, s);
}

void FieldsToBuffer(const WorkArea& a, const uint8_t* image, uint8_t* u, const uint16_t* fields, size_t count) {
  const base::SharedState& s = base::Shared();
  // fields holds 0-based indexes into Slots, not field numbers; each must be below FieldCount.
  for (size_t i = 0; i < count; ++i) FieldToSlot(a.Slots[fields[i]], image, u, s);
}

void BufferToRecord(WorkArea& a) {
  // Without the caller's buffer, the record buffer or the slot plan it returns at once.
  if (!a.UserBuf || !a.RecBuf || !a.Slots) return;
  const base::SharedState& s = base::Shared();
  const auto* u = static_cast<const uint8_t*>(a.UserBuf);
  CurrentRecord(a);  // bytes past the fields stay as read
  a.RecBuf[0] = u[0] ? kDeletedFlag : kPresentFlag;
  for (const FieldSlot* f = a.Slots.get(); f != a.Slots.get() + a.FieldCount; ++f) {
    uint8_t* field = a.RecBuf.get() + f->offset;
    const uint8_t* slot = u + f->slot;
    switch (f->type) {
      case 'C': {
        // The length byte is clamped to the field length and the rest blank-padded: length 3 in a
        // 10-wide field gives 3 characters and 7 blanks.
        const size_t n = slot[0] < f->len ? slot[0] : f->len;
        platform::CopyBytes(field, slot + 1, n);
        std::memset(field + n, ' ', f->len - n);
        break;
      }
      case 'D': {
        const size_t capacity = f->len + 2u;
        // The date text is clamped to the slot's capacity before TextToDate writes the field
        // bytes.
        const size_t n = slot[0] < capacity ? slot[0] : capacity;
        TextToDate(std::string_view(reinterpret_cast<const char*>(slot + 1), n), s.DateLayout, s.Century,
                   base::CenturyStr(), reinterpret_cast<char*>(field));
        break;
      }
      case 'L': field[0] = slot[0] ? 'T' : 'F'; break;
      case 'N':
        if (f->dec > 0) {
          // The real is formatted to f.len width with f.dec decimals; PutField then cuts or
          // blank-pads to the field width.
          PutField(field, f->len, FormatReal(RealToDouble(slot), f->len, f->dec));
          break;
        }
        [[fallthrough]];
      default:  // N without decimals, M
        PutField(field, f->len, FormatLong(GetLong(slot), f->len));
        break;
    }
  }
}

// Writes the blank values of each slot type into the caller's buffer only; RecBuf and the file are
// left alone.
void ClearBuffer(WorkArea& a) {
  if (!a.UserBuf || !a.Slots) return;
  const base::SharedState& s = base::Shared();
  auto* u = static_cast<uint8_t*>(a.UserBuf);
  u[0] = 0;
  for (const FieldSlot* f = a.Slots.get(); f != a.Slots.get() + a.FieldCount; ++f) {
    uint8_t* slot = u + f->slot;
    switch (f->type) {
      case 'C':
        slot[0] = f->len;
        std::memset(slot + 1, ' ', f->len);
        break;
      case 'D': PutString(slot, BlankDate(s.DateLayout, s.Century), f->len + 2u); break;
      case 'L': slot[0] = 0; break;
      case 'N':
        if (f->dec > 0) {
          std::memset(slot, 0, kRealSize);
          break;
        }
        [[fallthrough]];
      default: PutLong(slot, 0); break;
    }
  }
}

}  // namespace korvelt::db
