// The record-to-buffer conversion both ways: the plan (block copies, and
// the byte shuffle where the CPU has it) against the plain rules field by
// field, on the same record bytes, over a table of field layouts.
#include <random>

#include "db_test_util.h"

namespace korvelt::db::testing {
namespace {

struct Layout {
  const char* name;
  std::vector<FieldSpec> fields;
};

std::vector<FieldSpec> Repeat(int count, const std::vector<FieldSpec>& pattern) {
  std::vector<FieldSpec> fields;
  for (int i = 0; i < count; ++i) {
    FieldSpec f = pattern[static_cast<size_t>(i) % pattern.size()];
    f.name = "F" + std::to_string(i);
    fields.push_back(f);
  }
  return fields;
}

std::vector<FieldSpec> Widths(std::vector<uint8_t> widths) {
  std::vector<FieldSpec> fields;
  for (uint8_t w : widths) fields.push_back({"F" + std::to_string(fields.size()), 'C', w});
  return fields;
}

const std::vector<Layout>& Layouts() {
  static const std::vector<Layout> layouts = {
      {"one of every type",
       {{"NAME", 'C', 4}, {"BORN", 'D', 8}, {"OK", 'L', 1}, {"PRICE", 'N', 8, 2}, {"QTY", 'N', 3}, {"MEMO", 'M', 10}}},
      {"C runs short of a piece", Widths({1, 2, 3, 4})},
      {"C slots around a piece", Widths({14, 15, 16, 17, 31, 32, 33})},
      {"481-byte records of 26 C fields",
       Widths({4, 1, 1, 5, 10, 15, 4, 3, 2, 25, 25, 25, 25, 2, 5, 13, 65, 65, 65, 25, 25, 25, 25, 2, 5, 13})},
      {"C fields between the other types",
       {{"N", 'N', 4}, {"A", 'C', 20}, {"L", 'L', 1}, {"B", 'C', 17}, {"D", 'D', 8}, {"C", 'C', 255}, {"E", 'C', 1}}},
      {"wide C fields", Widths({255, 255, 255})},
      {"many one-character fields", Repeat(40, {{"", 'C', 1}})},
      {"numbers only", {{"A", 'N', 10, 3}, {"B", 'N', 5}, {"C", 'F', 12, 4}, {"M", 'M', 10}}},
      {"no fields", {}},
      {"300 fields, numbers past the 256th", Repeat(300, {{"", 'C', 3}, {"", 'N', 4}, {"", 'L', 1}})},
  };
  return layouts;
}

// Record bytes for the fields, drawn from random: C fields any bytes; the
// others mostly what they should hold, sometimes blanks or anything.
std::string RecordFor(const std::vector<FieldSpec>& fields, std::mt19937& random) {
  auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  std::string rec(1, below(3) == 0 ? '*' : ' ');
  for (const FieldSpec& f : fields) {
    std::string text;
    const int kind = below(8);
    if (f.type == 'C' || kind == 0) {
      for (int k = 0; k < f.len; ++k) text += static_cast<char>(below(256));
    } else if (kind == 1) {
      text.assign(f.len, ' ');
    } else if (f.type == 'D') {
      text = std::to_string(1900 + below(200)) + "0" + std::to_string(1 + below(9)) + std::to_string(10 + below(18));
    } else if (f.type == 'L') {
      text = std::string(1, "TtFfYyNn?"[below(9)]);
    } else {  // N, F, M
      text = std::to_string(below(100000) - 50000);
      if (f.dec > 0) text += "." + std::to_string(below(10));
      text = std::string(f.len > text.size() ? f.len - text.size() : 0, ' ') + text;
    }
    text.resize(f.len, ' ');
    rec += text;
  }
  return rec;
}

class RecordConvertTest : public DbTest {};

TEST_F(RecordConvertTest, ThePlanFillsTheBufferAsThePlainRulesDo) {
  std::mt19937 random(11);
  for (const Layout& layout : Layouts()) {
    std::vector<std::string> records;
    for (int r = 0; r < 4; ++r) records.push_back(RecordFor(layout.fields, random));
    WriteBytes("L.DBF", Dbase3(layout.fields, records));
    for (const bool shuffle : {true, false}) {
      for (const auto& [date_layout, century] : {std::pair<uint8_t, bool>{0, false}, {5, true}}) {
        SCOPED_TRACE(std::string(layout.name) + (shuffle ? ", shuffle" : ", block copies") + ", date layout " +
                     std::to_string(date_layout));
        base::Shared().DateLayout = date_layout;
        base::Shared().Century = century;
        Db().ShuffleCopies = shuffle;
        const int32_t size = FileBufferSize("L");
        ASSERT_GT(size, 0) << Text();
        std::vector<uint8_t> user(static_cast<size_t>(size));
        USE("L", user.data(), static_cast<uint16_t>(size));
        ASSERT_EQ(Code(), 0) << Text();
        WorkArea& a = Area();
        if (shuffle && CpuShuffles() && std::string(layout.name) == "wide C fields") {
          EXPECT_GT(a.Shuffles.size(), 0u) << "the shuffle is planned where it can run";
        }
        if (!shuffle) {
          EXPECT_EQ(a.Shuffles.size(), 0u);
        }
        for (const std::string& rec : records) {
          // The record with slack bytes after it, which the block copies
          // may read; any bytes there must not show in the buffer.
          std::vector<uint8_t> image(rec.begin(), rec.end());
          for (size_t k = 0; k < kRecordSlack; ++k) image.push_back(static_cast<uint8_t>(random()));
          // Both buffers start alike, with 16 guard bytes after them.
          std::vector<uint8_t> planned(static_cast<size_t>(size) + 16);
          for (uint8_t& b : planned) b = static_cast<uint8_t>(random());
          std::vector<uint8_t> plain = planned;
          void* const given = a.UserBuf;
          a.UserBuf = planned.data();
          RecordToBuffer(a, image.data());
          a.UserBuf = given;
          PlainRecordToBuffer(a, image.data(), plain.data());
          ASSERT_EQ(planned, plain) << "record \"" << rec << '"';
        }
        CLOSEALL();
      }
    }
  }
}

// Through the operations: a file of 300 fields shows every one of them in
// the caller's buffer, the numbers past the 256th field too.
TEST_F(RecordConvertTest, EveryFieldOfAWideFileReachesTheBuffer) {
  const std::vector<FieldSpec> fields = Repeat(300, {{"", 'C', 2}, {"", 'N', 3}});
  std::string rec = " ";
  for (int i = 0; i < 300; ++i) rec += i % 2 == 0 ? "ab" : base::RightAligned(std::to_string(i), 3);
  WriteBytes("W.DBF", Dbase3(fields, {rec}));
  const int32_t size = FileBufferSize("W");
  ASSERT_EQ(size, 1 + 150 * 3 + 150 * 4);
  std::vector<uint8_t> user(static_cast<size_t>(size));
  USE("W", user.data(), static_cast<uint16_t>(size));
  ASSERT_EQ(Code(), 0) << Text();
  for (int n = 2; n <= 300; n += 2) {
    int32_t value = 0;
    std::memcpy(&value, FieldAddress(n), sizeof value);
    EXPECT_EQ(value, n - 1) << "field " << n;
  }
}

}  // namespace
}  // namespace korvelt::db::testing
