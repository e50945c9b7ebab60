#include "table_export.h"

#include <cerrno>
#include <cstring>

#include "base/base.h"
#include "base/error.h"
#include "db/db.h"
#include "db/dbf_format.h"
#include "platform/cp437.h"

namespace korvelt::table {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD
// Output is written in pieces of about this size.
constexpr size_t kFlushBytes = 1 << 20;

// The longest start of a UTF-8 character at the front of bytes (which
// begin none that is whole): what one U+FFFD stands for, at least a byte.
size_t InvalidRun(std::string_view bytes) {
  size_t n = 1;
  while (n < bytes.size() && n < 3 && platform::Utf8CharAt(bytes.substr(0, n + 1)).incomplete) ++n;
  return n;
}

}  // namespace

TextDecoder::TextDecoder(platform::CodePage page) : page_(page) {
  if (page == platform::CodePage::kUtf8) return;
  for (int b = 0; b < 256; ++b) {
    char32_t c = platform::CharOfByte(page, static_cast<uint8_t>(b));
    // ISO-8859-1 gives 0x80..0x9F to the C1 controls: kept, as bytes are.
    if (c == platform::kNoChar && page == platform::CodePage::kLatin1 && b >= 0x80 && b <= 0x9F) c = b;
    std::string utf8;
    if (c == platform::kNoChar) {
      utf8 = kReplacement;
    } else {
      platform::AppendUtf8(utf8, c);
    }
    std::memcpy(utf8_[b], utf8.data(), utf8.size());
    len_[b] = static_cast<uint8_t>(utf8.size());
  }
}

void TextDecoder::Append(std::string_view bytes, std::string* out) const {
  if (page_ != platform::CodePage::kUtf8) {
    for (char ch : bytes) {
      const auto b = static_cast<uint8_t>(ch);
      if (b < 0x80) {
        out->push_back(ch);
      } else {
        out->append(utf8_[b], len_[b]);
      }
    }
    return;
  }
  for (size_t i = 0; i < bytes.size();) {
    if (static_cast<uint8_t>(bytes[i]) < 0x80) {
      out->push_back(bytes[i++]);
      continue;
    }
    const platform::Utf8Char u = platform::Utf8CharAt(bytes.substr(i));
    if (u.length > 0) {
      out->append(bytes.substr(i, u.length));
      i += u.length;
    } else {
      out->append(kReplacement);
      i += InvalidRun(bytes.substr(i));
    }
  }
}

void AppendCsvField(std::string_view value, bool alone, std::string* out) {
  const bool quoted = value.find_first_of(",\"\r\n") != std::string_view::npos || (alone && value.empty());
  if (!quoted) {
    out->append(value);
    return;
  }
  out->push_back('"');
  for (char c : value) {
    if (c == '"') out->push_back('"');
    out->push_back(c);
  }
  out->push_back('"');
}

namespace {

// Bytes a CSV value may hold as they are: ASCII but the comma, the double
// quote, CR and LF (kQuote), and nothing of 0x80 on (kHigh, to be decoded).
constexpr uint8_t kQuote = 1, kHigh = 2;
struct ByteClasses {
  uint8_t of[256] = {};
  constexpr ByteClasses() {
    for (int b = 0x80; b < 256; ++b) of[b] = kHigh;
    for (const char c : {',', '"', '\r', '\n'}) of[static_cast<uint8_t>(c)] = kQuote;
  }
};
constexpr ByteClasses kClasses;

// AppendCsvValue with a buffer for the values that are decoded. Most
// values need neither decoding nor quoting: their bytes go straight in.
void AppendCell(char type, std::string_view stored, const TextDecoder& text, bool alone, std::string* scratch,
                std::string* out) {
  const char* from = stored.data();
  const char* to = from + stored.size();
  if (type == 'L') {
    std::string_view value;
    const char c = stored.empty() ? ' ' : *from;
    if (std::string_view("TtYy").find(c) != std::string_view::npos) value = "T";
    if (std::string_view("FfNn").find(c) != std::string_view::npos) value = "F";
    AppendCsvField(value, alone, out);
    return;
  }
  if (type == 'C') {
    while (to > from && (to[-1] == ' ' || to[-1] == '\0')) --to;
  } else {  // N, D, M as stored, without their blanks
    while (to > from && to[-1] == ' ') --to;
    while (from < to && *from == ' ') ++from;
  }
  uint8_t classes = 0;
  for (const char* p = from; p < to; ++p) classes |= kClasses.of[static_cast<uint8_t>(*p)];
  if (classes == 0 && !(alone && from == to)) {
    out->append(from, static_cast<size_t>(to - from));
    return;
  }
  scratch->clear();
  text.Append(std::string_view(from, static_cast<size_t>(to - from)), scratch);
  AppendCsvField(*scratch, alone, out);
}

}  // namespace

void AppendCsvValue(char type, std::string_view stored, const TextDecoder& text, bool alone, std::string* out) {
  std::string scratch;
  AppendCell(type, stored, text, alone, &scratch, out);
}

std::string WriteCsv(std::FILE* out, platform::CodePage page, bool deleted) {
  const TextDecoder text(page);
  const db::FileLayout layout = db::DbfLayout();
  const int fields = static_cast<int>(layout.Fields.size());
  const bool alone = fields + (deleted ? 1 : 0) == 1;
  std::string buffer;
  buffer.reserve(kFlushBytes + 64 * 1024);
  std::string value;
  auto flush = [&]() -> bool {
    const bool ok = std::fwrite(buffer.data(), 1, buffer.size(), out) == buffer.size();
    buffer.clear();
    return ok;
  };
  auto write_failed = [&] { return std::string("writing the CSV: ") + std::strerror(errno); };

  if (deleted) AppendCsvField("_DELETED", alone, &buffer);
  for (int i = 0; i < fields; ++i) {
    if (i > 0 || deleted) buffer.push_back(',');
    value.clear();
    text.Append(layout.Fields[i].Name, &value);
    AppendCsvField(value, alone, &buffer);
  }
  buffer += "\r\n";

  // Record by record in file order, as the file holds them: none of them
  // passes through the caller's buffer (a number read as a real, a date
  // laid out), which the CSV has no use for.
  bool write_ok = true;
  const int32_t failed = db::ScanRecords([&](int32_t, const uint8_t* record) {
    const bool marked = record[0] == db::kDeletedFlag;
    if (marked && !deleted) return true;
    if (deleted) buffer += marked ? "T" : "F";
    for (int i = 0; i < fields; ++i) {
      if (i > 0 || deleted) buffer.push_back(',');
      const db::FieldDef& f = layout.Fields[i];
      AppendCell(f.Type, std::string_view(reinterpret_cast<const char*>(record + f.Offset), f.Len), text, alone, &value,
                 &buffer);
    }
    buffer += "\r\n";
    if (buffer.size() >= kFlushBytes) write_ok = flush();
    return write_ok;
  });
  if (!write_ok) return write_failed();
  if (failed != 0) {
    // The records read before it are written all the same, as the ones
    // of earlier pieces were.
    flush();
    std::fflush(out);
    const base::SharedState& s = base::Shared();
    return s.ErrorText + " (error " + std::to_string(s.ErrorCode) + ") at record " + std::to_string(failed);
  }
  if (!flush() || std::fflush(out) != 0) return write_failed();
  return "";
}

namespace {

std::string VersionName(uint8_t version) {
  switch (version) {
    case db::kVersionDbase2: return "dBASE II";
    case db::kVersionDbase3: return "dBASE III, no memo";
    case db::kVersionDbase3Memo: return "dBASE III with memo";
    case db::kVersionDbase4Memo: return "dBASE IV with memo";
    case db::kVersionFoxProMemo: return "FoxPro 2 with memo";
    default: return "";
  }
}

std::string Hex(uint8_t b) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", b);
  return text;
}

// UTF-8 for a terminal: control characters (C0, DEL, C1) and bytes that
// are no UTF-8 as '?'.
std::string Printable(std::string_view utf8) {
  std::string out;
  for (char32_t c : platform::DecodeUtf8(utf8)) {
    const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F) || platform::IsByteEscape(c);
    platform::AppendUtf8(out, control ? U'?' : c);
  }
  return out;
}

void Line(std::string* out, const char* item, const std::string& value) {
  char label[16];
  std::snprintf(label, sizeof label, "%-14s", item);
  *out += label + value + "\n";
}

}  // namespace

std::string InfoText(std::string_view shown_name, std::optional<platform::CodePage> given) {
  const db::FileLayout a = db::DbfLayout();
  const uint8_t* h = a.Header;
  std::string out;
  Line(&out, "File", Printable(shown_name));
  const std::string version = VersionName(h[0]);
  Line(&out, "Version", Hex(h[0]) + (version.empty() ? "" : " (" + version + ")"));

  db::CodePageOrigin origin;
  const platform::CodePage found = db::FileCodePage(&origin);
  const platform::CodePage page = given ? *given : found;
  std::string where;
  if (given) {
    where = "given with -e";
  } else if (!origin.cpg.empty()) {
    where = origin.cpg.substr(origin.cpg.rfind('/') + 1);
  } else if (origin.header) {
    where = "header byte 29: " + Hex(h[db::kCodePageAt]);
  } else {
    where = a.Dbase2 ? "none stated" : "none stated, header byte 29: " + Hex(h[db::kCodePageAt]);
  }
  if (!given && !origin.unknown_cpg.empty())
    where += "; " + origin.unknown_cpg.substr(origin.unknown_cpg.rfind('/') + 1) + " names none known here";
  std::string page_text(platform::CodePageName(page));
  Line(&out, "Code page", page_text + " (" + Printable(where) + ")");

  const int year = 1900 + (a.Dbase2 ? h[5] : h[1]);
  const int month = a.Dbase2 ? h[3] : h[2];
  const int day = a.Dbase2 ? h[4] : h[3];
  char date[32];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", year, month, day);
  Line(&out, "Last update", date);

  const uint32_t claimed = a.Dbase2 ? platform::GetU16(h + 1) : platform::GetU32(h + 4);
  const int32_t records = db::RecCount();
  Line(&out, "Records", std::to_string(records));
  Line(&out, "Header count",
       std::to_string(claimed) + (claimed == static_cast<uint32_t>(records)
                                      ? ""
                                      : " (differs: the file holds " + std::to_string(records) + ")"));
  Line(&out, "Header length", std::to_string(a.HeaderLen));
  Line(&out, "Record length", std::to_string(a.RecLen));
  Line(&out, "Fields", std::to_string(a.Fields.size()));
  const TextDecoder text(page);
  for (size_t i = 0; i < a.Fields.size(); ++i) {
    const db::FieldDef& f = a.Fields[i];
    std::string name;
    text.Append(f.Name, &name);
    char line[96];
    std::snprintf(line, sizeof line, "%5zu  %-10s  %c  %3u  %3u\n", i + 1, Printable(name).c_str(), f.StoredType,
                  static_cast<unsigned>(f.Len), static_cast<unsigned>(f.Dec));
    out += line;
  }
  return out;
}

}  // namespace korvelt::table
