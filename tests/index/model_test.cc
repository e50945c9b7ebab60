// The model check: random appends, replaces, deletes, recalls, packs with
// rebuilds, searches, walks and moves on a database with one to seven open
// orders, compared after every step with an ordered multimap of (key,
// record number) per order. At the end every file is reopened and walked,
// and its tree checked node by node.
#include <functional>
#include <map>
#include <random>

#include "index/ind.h"
#include "index_test_util.h"

namespace korvelt::index::testing {
namespace {

using Model = std::multimap<std::string, int32_t, std::less<>>;

// Field lengths 3, 2, 1; the seven key makers and their key lengths.
constexpr base::KeyMaker kMakers[7] = {KeyA, KeyB, KeyC, KeyAB, KeyCA, KeyBC, KeyNone};

// Holds a mirror of the records (recs_) and one multimap per open order (models_); Run applies
// random steps to both and checks that they agree after every step.
class ModelTest : public IndexTest {
 protected:
  // Fields have lengths 3, 2 and 1, matching UseDb's {3, 2, 1}; `deleted` mirrors the database's
  // delete mark.
  struct Rec {
    std::string a, b, c;
    bool deleted = false;
  };

  // Case n builds the same key that kMakers[n] reads from the buffer; the default covers maker 6,
  // KeyNone, whose key length is zero.
  std::string KeyOf(int maker, const Rec& r) {
    switch (maker) {
      case 0: return r.a;
      case 1: return r.b;
      case 2: return r.c;
      case 3: return r.a + r.b;
      case 4: return r.c + r.a;
      case 5: return r.b + r.c;
      default: return "";
    }
  }
  // The alphabet has a space and a byte above 127, so keys hit blank padding and unsigned byte
  // order.
  std::string Random(size_t len) {
    static const char kAlphabet[] = {'A', 'B', 'C', ' ', '\xE9'};
    std::string s(len, ' ');
    for (char& ch : s) ch = kAlphabet[rng_() % 5];
    return s;
  }
  Rec RandomRec() { return {Random(3), Random(2), Random(1), false}; }

  // Record index r is record number r + 1; multimap inserts place equal keys after existing ones,
  // so equal keys stay in record-number order.
  void RebuildModel() {
    for (int o = 0; o < orders_; ++o) {
      models_[o].clear();
      for (size_t r = 0; r < recs_.size(); ++r)
        models_[o].insert({KeyOf(maker_[o], recs_[r]), static_cast<int32_t>(r + 1)});
    }
  }
  // Builds every order (the last build leaves order 1 open) and opens 2..n.
  void BuildAll() {
    // Built from the last order down, so the final Index_On is order 1's and leaves it open.
    for (int o = orders_ - 1; o >= 0; --o) {
      Index_On(kMakers[maker_[o]], "O" + std::to_string(o + 1));
      ASSERT_EQ(Code(), 0) << Text();
    }
    for (int o = 1; o < orders_; ++o) {
      SetIndex(kMakers[maker_[o]], "O" + std::to_string(o + 1), static_cast<uint8_t>(o + 1));
      ASSERT_EQ(Code(), 0) << Text();
    }
    RebuildModel();
  }
  std::vector<int32_t> ModelOrder(int o) {
    std::vector<int32_t> out;
    for (const auto& e : models_[o]) out.push_back(e.second);
    return out;
  }
  // r is a record number from 1; a record is hidden only while HideDeleted is on and it is
  // deleted.
  bool Visible(int32_t r) { return !(base::Shared().HideDeleted && recs_[r - 1].deleted); }

  void CheckOrders(const char* step) {
    for (int o = 0; o < orders_; ++o) {
      SCOPED_TRACE(std::string(step) + ", order " + std::to_string(o + 1));
      IndexUnit().CurrentOrder = static_cast<uint8_t>(o + 1);
      const std::vector<int32_t> want = ModelOrder(o);
      ASSERT_EQ(Forward(), want);
      ASSERT_EQ(Backward(), std::vector<int32_t>(want.rbegin(), want.rend()));
      const Anchor& a = OrderOf(static_cast<uint8_t>(o + 1))->anchor;
      ASSERT_EQ(a.FirstRec, want.empty() ? 0 : want.front());
      ASSERT_EQ(a.LastRec, want.empty() ? 0 : want.back());
      // Deleted records stay indexed, so the count is every record in recs_.
      ASSERT_EQ(a.IndexedRecs, static_cast<int32_t>(recs_.size()));
    }
    IndexUnit().CurrentOrder = 1;
    ASSERT_EQ(Code(), 0) << Text();
    db::GoTop();  // the walks moved order 1's cursor: back in step
  }

  // Picks an order and exact or partial matching; two times in three the key is a prefix of a
  // stored key, otherwise random text up to 3 bytes.
  void CheckFind() {
    const int o = static_cast<int>(rng_() % orders_);
    const bool exact = rng_() % 2;
    std::string key;
    if (!models_[o].empty() && rng_() % 3) {
      auto it = models_[o].begin();
      std::advance(it, rng_() % models_[o].size());
      key = it->first.substr(0, rng_() % (it->first.size() + 1));
    } else {
      key = Random(rng_() % 4);
    }
    IndexUnit().ExactKeys = exact;
    IndexUnit().CurrentOrder = static_cast<uint8_t>(o + 1);
    // The probe is the key cut to the order's key length, found from a blank record: KeyAB gives
    // 5. Exact search pads it with spaces, so "AB" becomes "AB   ".
    std::string probe = key.substr(0, KeyOf(maker_[o], Rec{"   ", "  ", " "}).size());
    const size_t L = KeyOf(maker_[o], Rec{"   ", "  ", " "}).size();
    if (exact) probe.resize(L, ' ');
    // Order 1 moves the database and passes over hidden records as a walk
    // does: the first visible match. The others report the first match.
    base::Shared().HideDeleted = o == 0 && rng_() % 2;
    // The expected hit is the first model entry in key order whose key, or its prefix in partial
    // mode, equals the probe and that is visible.
    const Model::value_type* hit = nullptr;
    for (const auto& e : models_[o]) {
      if ((exact ? e.first : e.first.substr(0, probe.size())) == probe && Visible(e.second)) {
        hit = &e;
        break;
      }
    }
    FIND(key);
    base::Shared().HideDeleted = false;
    SCOPED_TRACE("FIND [" + key + "] order " + std::to_string(o + 1) + (exact ? " exact" : ""));
    ASSERT_EQ(Code(), 0) << Text();
    if (o == 0) {
      const bool found = hit != nullptr;
      ASSERT_EQ(Found(), found);
      // A miss on order 1 leaves the database one past the last record, at index EOF.
      ASSERT_EQ(db::RecNo(), found ? hit->second : static_cast<int32_t>(recs_.size()) + 1);
      if (!found) {
        ASSERT_TRUE(IndexEOF());
      }
    } else {
      ASSERT_EQ(Found(), hit != nullptr);
      if (hit) {
        ASSERT_EQ(OrderOf(static_cast<uint8_t>(o + 1))->Cur.RecNum, hit->second);
      }
    }
    IndexUnit().ExactKeys = false;
    IndexUnit().CurrentOrder = 1;
    db::GoTop();
  }

  void Reopen() {
    CloseIndexes();
    for (int o = 0; o < orders_; ++o) {
      SetIndex(kMakers[maker_[o]], "O" + std::to_string(o + 1), static_cast<uint8_t>(o + 1));
      ASSERT_EQ(Code(), 0) << Text();
    }
  }

  // The visible records of order 1 in key order must match a SKIP(1) walk from the top and a
  // SKIP(-1) walk from the bottom; the size bound stops a repeating walk, turning it into a
  // mismatch.
  void CheckMoves() {
    std::vector<int32_t> visible;
    for (const auto& e : models_[0])
      if (Visible(e.second)) visible.push_back(e.second);
    std::vector<int32_t> seen;
    db::GoTop();
    while (!db::Eof() && seen.size() <= recs_.size()) {
      seen.push_back(db::RecNo());
      db::SKIP(1);
    }
    ASSERT_EQ(seen, visible);
    seen.clear();
    db::GoBottom();
    while (!db::Eof() && seen.size() <= recs_.size()) {
      seen.push_back(db::RecNo());
      // Skipping back over the first record stays on it and sets Bof, so the loop breaks before
      // adding it twice.
      db::SKIP(-1);  // back over the first: on it again, with Bof
      if (db::Bof()) break;
    }
    ASSERT_EQ(seen, std::vector<int32_t>(visible.rbegin(), visible.rend()));
    ASSERT_EQ(Code(), 0) << Text();
  }

  // Every node reachable from the root: parent links, the search order and
  // the live keys in order.
  void CheckFile(int o) {
    const Bytes b = ReadBytes("O" + std::to_string(o + 1) + ".IND");
    const Anchor a = AnchorOf(b);
    const uint8_t L = a.KeyLen;
    std::vector<int32_t> live;
    // Visits node n expecting the given parent, with keys at or above lo and below hi: left
    // subtrees hold smaller keys and right subtrees equal or larger ones. Node 0 means no child.
    std::function<void(int32_t, int32_t, const std::string*, const std::string*)> walk =
        [&](int32_t n, int32_t parent, const std::string* lo, const std::string* hi) {
          if (n == 0) return;
          // Node n must lie wholly inside the file: (n + 1) * (L + 21) bytes at most.
          ASSERT_LT(static_cast<size_t>(n + 1) * (L + 21u), b.size() + 1);
          const ParsedNode p = NodeAt(b, n, L);
          ASSERT_EQ(p.num, n);
          ASSERT_EQ(p.parent, parent);
          ASSERT_EQ(p.len, L);
          if (lo) {
            ASSERT_GE(CompareKeys(p.key, *lo), 0);
          }
          if (hi) {
            ASSERT_LT(CompareKeys(p.key, *hi), 0);
          }
          walk(p.left, n, lo, &p.key);
          // A node whose record number is not positive holds no live key; it is skipped while its
          // links are still walked.
          if (p.rec > 0) live.push_back(p.rec);
          walk(p.right, n, &p.key, hi);
        };
    walk(1, 0, nullptr, nullptr);
    ASSERT_EQ(live, ModelOrder(o));
  }

  void Run(uint32_t seed) {
    rng_.seed(seed);
    // Seed decides 1 to 7 orders (seed 9 gives 3); the shuffle gives each order a different maker.
    orders_ = 1 + static_cast<int>(seed % 7);
    for (int i = 0; i < 7; ++i) maker_[i] = i;
    std::shuffle(maker_, maker_ + 7, rng_);
    recs_.clear();
    std::vector<std::string> rows;
    for (int i = static_cast<int>(rng_() % 12); i > 0; --i) {
      recs_.push_back(RandomRec());
      rows.push_back(recs_.back().a + recs_.back().b + recs_.back().c);
    }
    UseDb("M", {3, 2, 1}, rows);
    BuildAll();
    CheckOrders("start");
    for (int step = 0; step < 120 && !HasFatalFailure(); ++step) {
      const auto op = static_cast<unsigned>(rng_() % 100);
      // Appends also happen when there are no records, because every other kind of step picks an
      // existing record.
      if (op < 30 || recs_.empty()) {
        Rec r = RandomRec();
        Append({r.a, r.b, r.c});
        ASSERT_EQ(Code(), 0) << Text();
        recs_.push_back(r);
        for (int o = 0; o < orders_; ++o) models_[o].insert({KeyOf(maker_[o], r), static_cast<int32_t>(recs_.size())});
      } else if (op < 60) {
        const auto n = static_cast<int32_t>(1 + rng_() % recs_.size());
        db::GO(n);
        Rec r = RandomRec();
        // One time in three, field A is kept, so orders keyed on A alone see an unchanged key.
        if (rng_() % 3 == 0) r.a = recs_[n - 1].a;  // some orders keep their key
        // REPLACE does not change the delete mark, so the mirror keeps it.
        r.deleted = recs_[n - 1].deleted;
        Replace({r.a, r.b, r.c});
        ASSERT_EQ(Code(), 0) << Text();
        for (int o = 0; o < orders_; ++o) {
          const std::string old_key = KeyOf(maker_[o], recs_[n - 1]);
          const std::string new_key = KeyOf(maker_[o], r);
          // With an unchanged key, the entry keeps its place among equals; a changed key moves
          // this record's entry after any equals under its new key.
          if (old_key == new_key) continue;
          auto range = models_[o].equal_range(old_key);
          for (auto it = range.first; it != range.second; ++it)
            if (it->second == n) {
              models_[o].erase(it);
              break;
            }
          models_[o].insert({new_key, n});
        }
        recs_[n - 1] = r;
      } else if (op < 70) {
        const auto n = static_cast<int32_t>(1 + rng_() % recs_.size());
        db::GO(n);
        const bool del = rng_() % 2;
        if (del) {
          db::DELETE();
        } else {
          db::RECALL();
        }
        // DELETE and RECALL leave the models alone; only hiding, in the moves and finds, looks at
        // the mark.
        recs_[n - 1].deleted = del;
      } else if (op < 73) {
        // After PACK, the kept records are renumbered in their old order, which matches `kept`;
        // BuildAll then rebuilds every file and model.
        CloseIndexes();  // the orders are rebuilt after a pack
        db::PACK();
        ASSERT_EQ(Code(), 0) << Text();
        std::vector<Rec> kept;
        for (const Rec& r : recs_)
          if (!r.deleted) kept.push_back(r);
        recs_ = kept;
        BuildAll();
      } else if (op < 88) {
        CheckFind();
      } else if (op < 95) {
        base::Shared().HideDeleted = rng_() % 2;
        CheckMoves();
        base::Shared().HideDeleted = false;
      } else if (op < 98) {
        Reopen();  // what the files hold opens as it was: ends, counts, keys
        if (HasFatalFailure()) return;
      }
      CheckOrders("step");
    }
    if (HasFatalFailure()) return;
    // Reopened from the files alone.
    db::CLOSEALL();
    db::USE("M", buffer_->data(), buffer_->size());
    Reopen();
    if (HasFatalFailure()) return;
    CheckOrders("reopened");
    db::CLOSEALL();
    // Read after CLOSEALL, when the files are complete.
    for (int o = 0; o < orders_; ++o) CheckFile(o);
  }

  std::mt19937 rng_;
  int orders_ = 1;
  // maker_[o] is the kMakers index of order o + 1, and models_[o] is its expected (key, record)
  // order.
  int maker_[7];
  Model models_[7];
  // recs_[r - 1] mirrors record r.
  std::vector<Rec> recs_;
};

TEST_F(ModelTest, RandomOperationsAgainstOrderedMultimaps) {
  // The seeds run in turn; a fatal failure stops the loop, and CLOSEALL clears state before the
  // next seed reuses the M and O files.
  for (uint32_t seed = 1; seed <= 40 && !HasFatalFailure(); ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Run(seed);
    db::CLOSEALL();
  }
}

}  // namespace
}  // namespace korvelt::index::testing
