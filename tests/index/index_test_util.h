// Shared pieces of the index engine tests: a fixture with the machine, the
// base unit, the database engine and the index engine started in a fresh
// directory; a small database of C fields and key makers over its buffer;
// byte-level builders and readers of index files.
#ifndef KORVELT_TESTS_INDEX_INDEX_TEST_UTIL_H_
#define KORVELT_TESTS_INDEX_INDEX_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "db/db_test_util.h"
#include "platform/bytes.h"
#include "index/ind_format.h"
#include "index/index.h"

namespace korvelt::index::testing {

using db::testing::Bytes;
using db::testing::CBuffer;
using db::testing::ReadBytes;
using db::testing::WriteBytes;

// The caller's buffer of the open test database; key makers read it.
inline CBuffer*& Buf() {
  static CBuffer* buffer = nullptr;
  return buffer;
}
inline std::string Field(size_t i) { return Buf()->get(i); }
// Key makers over the fields of the open test database.
inline std::string KeyA() { return Field(0); }
inline std::string KeyB() { return Field(1); }
inline std::string KeyC() { return Field(2); }
inline std::string KeyAB() { return Field(0) + Field(1); }
inline std::string KeyCA() { return Field(2) + Field(0); }
inline std::string KeyBC() { return Field(1) + Field(2); }
inline std::string KeyNone() { return {}; }

struct ParsedNode {
  int32_t rec, num, right, left, parent;
  uint8_t len;
  std::string key;
};

// Record n of an index file image of key length L.
inline ParsedNode NodeAt(const Bytes& b, size_t n, uint8_t L) {
  const uint8_t* p = b.data() + n * (L + 21u);
  return {platform::GetI32(p),
          platform::GetI32(p + 4),
          platform::GetI32(p + 8),
          platform::GetI32(p + 12),
          platform::GetI32(p + 16),
          p[20],
          std::string(reinterpret_cast<const char*>(p + 21), L)};
}
inline Anchor AnchorOf(const Bytes& b) { return DecodeAnchor(b.data()); }

// An index image: anchor then the nodes (num = position, from 1).
struct TreeNode {
  int32_t rec, right, left, parent;
  std::string key;
};
inline Bytes IndexImage(uint8_t L, int32_t first, int32_t last, int32_t indexed, const std::vector<TreeNode>& nodes) {
  const size_t R = L + 21u;
  Bytes b(R * (nodes.size() + 1), 0);
  Anchor a;
  a.FirstRec = first;
  a.LastRec = last;
  a.KeyLen = L;
  a.IndexedRecs = indexed;
  EncodeAnchor(a, b.data());
  for (size_t i = 0; i < nodes.size(); ++i) {
    Node n;
    n.RecNum = nodes[i].rec;
    n.NodeNum = static_cast<int32_t>(i + 1);
    n.Right = nodes[i].right;
    n.Left = nodes[i].left;
    n.Parent = nodes[i].parent;
    n.KeyLength = L;
    nodes[i].key.copy(n.Key, L);
    EncodeNode(n, L, b.data() + R * (i + 1));
  }
  return b;
}

// Each test runs in a directory of its own with HaltOnError off. Tests open
// a database of C fields with UseDb and get its buffer in Buf().
class IndexTest : public db::testing::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    StartIndex();
  }
  void TearDown() override {
    db::CLOSEALL();
    StartIndex();
    base::Shared().IndexPresent = false;
    Buf() = nullptr;
    DbTest::TearDown();
  }

  // Writes NAME.DBF with C fields of the given lengths and records (each
  // the fields' text one after another; a leading '*' marks it deleted) and
  // USEs it.
  void UseDb(const std::string& name, std::vector<uint8_t> lens, const std::vector<std::string>& records) {
    std::vector<db::testing::FieldSpec> fields;
    for (size_t i = 0; i < lens.size(); ++i)
      fields.push_back({std::string(1, static_cast<char>('A' + i)), 'C', lens[i]});
    std::vector<std::string> recs;
    for (const std::string& r : records) recs.push_back(r.size() && r[0] == '*' ? r : " " + r);
    WriteBytes(name + ".DBF", db::testing::Dbase3(fields, recs));
    buffer_ = std::make_unique<CBuffer>(lens);
    Buf() = buffer_.get();
    db::USE(name, buffer_->data(), buffer_->size());
    ASSERT_EQ(Code(), 0) << Text();
  }
  // Appends a record with the given field values.
  void Append(const std::vector<std::string>& values) {
    for (size_t i = 0; i < values.size(); ++i) buffer_->set(i, values[i]);
    buffer_->bytes[0] = 0;
    db::APPEND();
  }
  // Replaces the current record's fields.
  void Replace(const std::vector<std::string>& values) {
    for (size_t i = 0; i < values.size(); ++i) buffer_->set(i, values[i]);
    db::REPLACE();
  }

  // The record numbers of CurrentOrder in key order, walked with
  // FindFirstRec / FindNextRec (and backwards), without moving the database.
  std::vector<int32_t> Forward() {
    std::vector<int32_t> out;
    int32_t r = FindFirstRec();
    if (r == 0) return out;
    out.push_back(r);
    for (int guard = 0; guard < 100000; ++guard) {
      const int32_t n = FindNextRec();
      if (OrderEof()) break;
      out.push_back(n);
    }
    return out;
  }
  std::vector<int32_t> Backward() {
    std::vector<int32_t> out;
    int32_t r = FindLastRec();
    if (r == 0) return out;
    out.push_back(r);
    for (int guard = 0; guard < 100000; ++guard) {
      const int32_t n = FindPriorRec();
      if (OrderBof()) break;
      out.push_back(n);
    }
    return out;
  }
  Ind* Current();
  bool OrderEof();
  bool OrderBof();

  std::unique_ptr<CBuffer> buffer_;
};

}  // namespace korvelt::index::testing

#include "index/ind.h"

namespace korvelt::index::testing {
inline Ind* IndexTest::Current() { return OrderOf(IndexUnit().CurrentOrder); }
inline bool IndexTest::OrderEof() { return Current()->anchor.AtEOF != 0; }
inline bool IndexTest::OrderBof() { return Current()->anchor.AtBOF != 0; }
}  // namespace korvelt::index::testing

#endif  // KORVELT_TESTS_INDEX_INDEX_TEST_UTIL_H_
