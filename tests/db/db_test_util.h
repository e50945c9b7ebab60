// Shared pieces of the database engine tests: a fixture that starts the
// machine, the base unit and the engine in a fresh directory of its own,
// byte-level builders of dBASE files, and file helpers. The engine's tests
// look at its steps and parts too (db/internal/).
#ifndef KORVELT_TESTS_DB_DB_TEST_UTIL_H_
#define KORVELT_TESTS_DB_DB_TEST_UTIL_H_

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/base.h"
#include "base/error.h"
#include "db/db.h"
#include "db/dbf_format.h"
#include "db/field_codec.h"
#include "db/internal/current_area.h"
#include "db/internal/record_convert.h"
#include "db/internal/record_file.h"
#include "db/internal/record_plan.h"
#include "platform/bytes.h"
#include "platform/clock.h"
#include "platform/exit.h"
#include "platform/file.h"
#include "platform/headless.h"
#include "platform/memory.h"
#include "test_dir.h"

namespace korvelt::db::testing {

using Bytes = std::vector<uint8_t>;
using platform::GetU16;
using platform::GetU32;
using platform::PutU16;
using platform::PutU32;

inline Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The names in a directory, sorted: what a change left beside its file.
inline std::vector<std::string> Entries(const std::string& dir = ".") {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A process id that no longer runs: the owner of a leftover.
inline long DeadPid() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

inline std::string Str(const Bytes& b, size_t from, size_t n) {
  return std::string(reinterpret_cast<const char*>(b.data()) + from, n);
}

struct FieldSpec {
  std::string name;
  char type;
  uint8_t len;
  uint8_t dec = 0;
};

// A dBASE III file image: header from the fields, then the records (each
// given as its full text, flag byte included), then 0x1A.
inline Bytes Dbase3(const std::vector<FieldSpec>& fields, const std::vector<std::string>& records, int32_t count = -1,
                    uint8_t version = 0x03) {
  const size_t n = fields.size();
  const size_t header_len = 32 * (n + 1) + 1;
  size_t rec_len = 1;
  for (const FieldSpec& f : fields) rec_len += f.len;
  Bytes b(header_len, 0);
  b[0] = version;
  b[1] = 124;  // 2024
  b[2] = 3;
  b[3] = 15;
  PutU32(&b[4], static_cast<uint32_t>(count < 0 ? static_cast<int32_t>(records.size()) : count));
  PutU16(&b[8], static_cast<uint16_t>(header_len));
  PutU16(&b[10], static_cast<uint16_t>(rec_len));
  for (size_t i = 0; i < n; ++i) {
    uint8_t* d = &b[32 * (i + 1)];
    std::memcpy(d, fields[i].name.data(), fields[i].name.size() < 11 ? fields[i].name.size() : 11);
    d[11] = static_cast<uint8_t>(fields[i].type);
    d[16] = fields[i].len;
    d[17] = fields[i].dec;
  }
  b[32 * (n + 1)] = 0x0D;
  for (const std::string& r : records) {
    std::string rec = r;
    rec.resize(rec_len, ' ');
    b.insert(b.end(), rec.begin(), rec.end());
  }
  b.push_back(0x1A);
  return b;
}

// A dBASE II file image: 521-byte header, then the records and 0x1A.
inline Bytes Dbase2(const std::vector<FieldSpec>& fields, const std::vector<std::string>& records) {
  size_t rec_len = 1;
  for (const FieldSpec& f : fields) rec_len += f.len;
  Bytes b(521, 0);
  b[0] = 0x02;
  PutU16(&b[1], static_cast<uint16_t>(records.size()));
  b[3] = 7;   // month
  b[4] = 4;   // day
  b[5] = 88;  // 1988
  PutU16(&b[6], static_cast<uint16_t>(rec_len));
  for (size_t i = 0; i < fields.size(); ++i) {
    uint8_t* d = &b[8 + 16 * i];
    std::memcpy(d, fields[i].name.data(), fields[i].name.size() < 11 ? fields[i].name.size() : 11);
    d[11] = static_cast<uint8_t>(fields[i].type);
    d[12] = fields[i].len;
    d[15] = fields[i].dec;
  }
  b[8 + 16 * fields.size()] = 0x0D;
  for (const std::string& r : records) {
    std::string rec = r;
    rec.resize(rec_len, ' ');
    b.insert(b.end(), rec.begin(), rec.end());
  }
  b.push_back(0x1A);
  return b;
}

// A caller's record buffer of C fields only, built slot by slot.
struct CBuffer {
  explicit CBuffer(std::vector<uint8_t> widths) : lens(std::move(widths)) {
    size_t size = 1;
    for (uint8_t l : lens) size += l + 1u;
    bytes.assign(size, 0);
  }
  uint8_t* slot(size_t field0) {
    size_t pos = 1;
    for (size_t i = 0; i < field0; ++i) pos += lens[i] + 1u;
    return bytes.data() + pos;
  }
  std::string get(size_t field0) {
    uint8_t* s = slot(field0);
    return std::string(reinterpret_cast<char*>(s + 1), s[0]);
  }
  void set(size_t field0, const std::string& v) {
    uint8_t* s = slot(field0);
    s[0] = static_cast<uint8_t>(v.size());
    std::memcpy(s + 1, v.data(), v.size());
  }
  bool deleted() const { return bytes[0] != 0; }
  uint16_t size() const { return static_cast<uint16_t>(bytes.size()); }
  void* data() { return bytes.data(); }
  std::vector<uint8_t> lens;
  std::vector<uint8_t> bytes;
};

// A realistic file: the 26 character fields of a radiogram message, a
// 481-byte file record and a 507-byte buffer (a length byte a field).
inline std::vector<FieldDef> MessageFields() {
  static constexpr struct {
    const char* name;
    uint8_t width;
  } kFields[] = {
      {"MSG_NBR", 4},   {"PRECEDENCE", 1}, {"HANDLING", 1},   {"HANDL_EXT", 5},  {"STATION", 10},   {"ORIGIN", 15},
      {"FILE_TIME", 4}, {"FILE_MONTH", 3}, {"FILE_DAY", 2},   {"ADDRESSEE", 25}, {"ADDR1", 25},     {"ADDR2", 25},
      {"CITY", 25},     {"STATE", 2},      {"ZIP", 5},        {"PHONE", 13},     {"TEXT_1", 65},    {"TEXT_2", 65},
      {"TEXT_3", 65},   {"SIGN", 25},      {"SIGN_ADR1", 25}, {"SIGN_ADR2", 25}, {"SIGN_CITY", 25}, {"SIGN_ST", 2},
      {"SIGN_ZIP", 5},  {"SIGN_PHN", 13},
  };
  std::vector<FieldDef> fields;
  for (const auto& f : kFields) fields.push_back({f.name, 'C', f.width, 0});
  return fields;
}
inline constexpr uint16_t kMessageRecordLength = 481;
inline constexpr uint16_t kMessageBufferSize = 507;

// Fault injection: fail the nth operation of a kind (1-based) with code.
struct FaultPlan {
  platform::FileOp op = platform::FileOp::kWrite;
  int nth = 0;
  int code = 101;
  int seen = 0;
  bool from_then_on = false;  // fail the nth and every later one
};
inline FaultPlan& Plan() {
  static FaultPlan plan;
  return plan;
}
inline int PlannedFault(platform::FileOp op) {
  FaultPlan& p = Plan();
  if (op != p.op || p.nth <= 0) return 0;
  ++p.seen;
  return p.seen == p.nth || (p.from_then_on && p.seen > p.nth) ? p.code : 0;
}
inline void FailNth(platform::FileOp op, int nth, int code, bool from_then_on = false) {
  Plan() = FaultPlan{op, nth, code, 0, from_then_on};
  platform::SetFileFaultHook(PlannedFault);
}

// Each test runs in a fresh directory of its own, on a pinned date
// (15 March 2024), with the machine, the base unit and the engine started
// and HaltOnError off, so the error state can be looked at.
class DbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.emplace("db");
    dir_->Enter();
    platform::StartHeadless();
    platform::ClearExitProcs();
    platform::SetFakeClock({2024, 3, 15}, 36000.0);
    base::StartBase();
    StartDb();
    base::Shared().HaltOnError = false;
  }
  void TearDown() override {
    platform::SetFileFaultHook(nullptr);
    platform::FailAllocationsAfter(-1);
    base::Shared().HaltOnError = false;
    CLOSEALL();
    StartDb();
    platform::ClearExitProcs();
    platform::ClearFakeClock();
    dir_.reset();
  }
  int16_t Code() const { return base::Shared().ErrorCode; }
  const std::string& Text() const { return base::Shared().ErrorText; }
  void ClearError() {
    base::Shared().ErrorCode = 0;
    base::Shared().ErrorText.clear();
  }
  WorkArea& Area() { return CurrentWorkArea(); }

  std::optional<TestDir> dir_;
};

}  // namespace korvelt::db::testing

#endif  // KORVELT_TESTS_DB_DB_TEST_UTIL_H_
