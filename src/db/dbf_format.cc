/*
 * Reads and writes the fixed bytes of dBASE II and III headers and their field descriptors.
 * SummarizeHeader picks the layout from the version byte and records where each part of a
 * descriptor lies. CheckFields and DescriptorAt read the descriptors through those offsets, so
 * both rely on a summary of the same bytes. PutNewHeader and PutDescriptor build a new dBASE III
 * header in a zeroed image. StampHeader writes the date and count into a kept 32-byte prefix of
 * either layout.
 */
#include "db/dbf_format.h"
#include "platform/bytes.h"

#include <cstdio>
#include <cstring>

namespace korvelt::db {

std::string LastUpdateText(uint8_t month, uint8_t day, uint8_t year_byte) {
  char text[16];
  // The year byte is cut to two digits: a byte of 124 prints as 24, so month 3, day 15 gives
  // 03/15/24.
  std::snprintf(text, sizeof text, "%02u/%02u/%02u", static_cast<unsigned>(month), static_cast<unsigned>(day),
                static_cast<unsigned>(year_byte % 100));
  return text;
}

HeaderCheck SummarizeHeader(const uint8_t* bytes, size_t got, uint64_t file_size, HeaderSummary* out) {
  // The summary is built locally, so *out is written only when the result is kOk.
  HeaderSummary h;
  if (got < 1) return HeaderCheck::kNotDbase;
  const uint8_t version = bytes[0];
  if (version == kVersionDbase2) {
    h.dbase2 = true;
    // dBASE II records always start at 521, so both the bytes read and the file must reach that
    // far.
    if (got < kDbase2HeaderLen || file_size < kDbase2HeaderLen) return HeaderCheck::kNotDbase2;
    h.last_update = LastUpdateText(bytes[3], bytes[4], bytes[5]);
    h.claimed_count = platform::GetU16(bytes + 1);
    h.header_len = static_cast<uint16_t>(kDbase2HeaderLen);
    h.rec_len = platform::GetU16(bytes + 6);
    h.first_descriptor = kDbase2FirstDescriptor;
    h.descriptor_size = kDbase2DescriptorSize;
    h.name_at = 0;
    h.type_at = 11;
    h.len_at = 12;
    h.dec_at = 15;
  } else if (version == kVersionDbase3 || version == kVersionDbase3Memo || version == kVersionDbase4Memo ||
             version == kVersionFoxProMemo) {
    h.has_memo = version != kVersionDbase3;
    if (got < kHeaderPrefix) return HeaderCheck::kNotDbase;
    // dBASE III keeps year, month and day at bytes 1, 2 and 3; dBASE II keeps month, day and year
    // at bytes 3, 4 and 5.
    h.last_update = LastUpdateText(bytes[2], bytes[3], bytes[1]);
    h.claimed_count = platform::GetU32(bytes + 4);
    h.header_len = platform::GetU16(bytes + 8);
    if (file_size < h.header_len) return HeaderCheck::kNotDbase;
    h.rec_len = platform::GetU16(bytes + 10);
    h.first_descriptor = 32;
    h.descriptor_size = kDescriptorSize;
    h.name_at = 0;
    h.type_at = 11;
    h.len_at = 16;
    h.dec_at = 17;
  } else {
    return HeaderCheck::kNotDbase;
  }
  *out = h;
  return HeaderCheck::kOk;
}

std::string CheckFields(const uint8_t* bytes, size_t got, const HeaderSummary& h, size_t* count, long* bad_type) {
  *count = 0;
  *bad_type = -1;
  // Everything looked at lies within the bytes read and the descriptor room.
  const size_t room = h.dbase2 ? h.header_len : got;
  const size_t limit = got < room ? got : room;
  size_t pos = h.first_descriptor;
  size_t sum = 0;
  for (;;) {
    if (pos >= limit) return "its field list has no end";
    if (bytes[pos] == kTerminator) break;
    // The count is checked before the terminator could be missed, so a 0x0D right after exactly
    // kMaxFieldsRead descriptors is still accepted.
    if (*count == kMaxFieldsRead) return "it has more than " + std::to_string(kMaxFieldsRead) + " fields";
    if (pos + h.descriptor_size > limit) return "its field list has no end";
    const uint8_t* d = bytes + pos;
    const char type = static_cast<char>(d[h.type_at]);
    // An unreadable type gives no message: the caller learns its index from *bad_type and the
    // number of fields before it from *count.
    if (!ReadableFieldType(type)) {
      *bad_type = static_cast<long>(*count);
      return "";
    }
    const uint8_t len = d[h.len_at];
    if (len == 0) return "its field " + DescriptorAt(bytes, h, *count).name + " has width 0";
    if (type == 'D' && len < 8)
      return "its date field " + DescriptorAt(bytes, h, *count).name + " has width " + std::to_string(len);
    sum += len;
    ++*count;
    pos += h.descriptor_size;
  }
  // pos is the offset of the 0x0D, so the header must be at least one byte longer. Two dBASE III
  // fields end at 96 and need a header length of 97.
  if (pos + 1 > h.header_len)
    return "its header is " + std::to_string(h.header_len) + " bytes, its fields need " + std::to_string(pos + 1);
  // The deletion flag takes the first byte, so fields of widths 10 and 5 need a record length of
  // 16.
  if (1 + sum != h.rec_len)
    return "its records are " + std::to_string(h.rec_len) + " bytes, its fields " + std::to_string(1 + sum);
  return "";
}

RawField DescriptorAt(const uint8_t* bytes, const HeaderSummary& h, size_t i) {
  const uint8_t* d = bytes + h.first_descriptor + i * h.descriptor_size;
  RawField f;
  // A name ends at the first 0x00 within 11 bytes and is then kept to 10 characters.
  for (size_t k = 0; k < 11 && d[h.name_at + k] != 0; ++k) f.name += static_cast<char>(d[h.name_at + k]);
  if (f.name.size() > kFieldNameMax) f.name.resize(kFieldNameMax);
  f.type = static_cast<char>(d[h.type_at]);
  f.len = d[h.len_at];
  f.dec = d[h.dec_at];
  return f;
}

void PutNewHeader(uint8_t* image, bool has_memo, size_t field_count, uint16_t rec_len) {
  image[0] = has_memo ? kVersionDbase3Memo : kVersionDbase3;
  // Two fields give 32 * 3 + 1 = 97, and the 0x0D written below lands at offset 96, the last byte.
  platform::PutU16(image + 8, static_cast<uint16_t>(kDescriptorSize * (field_count + 1) + 1));
  platform::PutU16(image + 10, rec_len);
  image[kCodePageAt] = kCodePage437Mark;
  image[kDescriptorSize * (field_count + 1)] = kTerminator;
}

void PutDescriptor(uint8_t* image, size_t i, const RawField& field) {
  // Descriptor i follows the 32-byte prefix. Offsets 11, 16 and 17 are the dBASE III layout only.
  uint8_t* d = image + kDescriptorSize * (i + 1);
  std::memset(d, 0, kDescriptorSize);
  const size_t n = field.name.size() < kFieldNameMax ? field.name.size() : kFieldNameMax;
  std::memcpy(d, field.name.data(), n);
  d[11] = static_cast<uint8_t>(field.type);
  d[16] = field.len;
  d[17] = field.dec;
}

void StampHeader(uint8_t* header32, bool dbase2, platform::Date today, int32_t rec_count) {
  // Years since 1900 are truncated to 8 bits, so 2024 is stored as 124.
  const uint8_t year = static_cast<uint8_t>(today.year - 1900);
  if (dbase2) {
    header32[5] = year;
    header32[3] = static_cast<uint8_t>(today.month);
    header32[4] = static_cast<uint8_t>(today.day);
    // dBASE II has room for only the low 16 bits of the count.
    platform::PutU16(header32 + 1, static_cast<uint16_t>(rec_count));
  } else {
    header32[1] = year;
    header32[2] = static_cast<uint8_t>(today.month);
    header32[3] = static_cast<uint8_t>(today.day);
    platform::PutU32(header32 + 4, static_cast<uint32_t>(rec_count));
  }
}

}  // namespace korvelt::db
