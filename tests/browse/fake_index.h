// A stand-in for the index engine: orders kept in memory as sorted (key,
// record) lists, reached through IndexHooks and the browse's IndexEngine as
// the real engine is. "Files" are the lists as built by Index_On and kept up
// to date by AppendKeys and ReplaceKeys, so that SetIndex can open one
// again; a pack that is not followed by a rebuild leaves them pointing at
// the old record numbers, as a real index file would.
#ifndef KORVELT_TESTS_BROWSE_FAKE_INDEX_H_
#define KORVELT_TESTS_BROWSE_FAKE_INDEX_H_

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/base.h"
#include "browse/index_seam.h"
#include "db/db.h"

namespace korvelt::browse::testing {

struct FakeIndex {
  using Keys = std::vector<std::pair<std::string, int32_t>>;  // sorted by key, then record
  struct Order {
    std::string name;
    base::KeyMaker maker = nullptr;
    Keys keys;
  };
  Order orders[8];  // 1..7
  std::map<std::string, Keys> files;
  size_t pos = 0;  // place in order 1; keys.size() is the end
  bool at_eof = false, at_bof = false, found = false;
  std::vector<std::string> calls;  // Index_On, SetIndex and FIND, in order

  static FakeIndex& Get() {
    static FakeIndex fake;
    return fake;
  }

  static int32_t Rec() { return base::Shared().DbfHooks.RecNo(); }
  static int32_t Count() { return base::Shared().DbfHooks.RecCount(); }
  static void GoPhysical(int32_t n) { base::Shared().DbfHooks.GoPhysical(n); }

  static void Insert(Keys& keys, std::string key, int32_t rec) {
    auto at = std::upper_bound(keys.begin(), keys.end(), std::make_pair(key, rec));
    keys.insert(at, {std::move(key), rec});
  }
  // As the engine's build, with the disk spinner's tick per record.
  static Keys Build(base::KeyMaker maker) {
    Keys keys;
    for (int32_t r = 1; r <= Count(); ++r) {
      GoPhysical(r);
      keys.push_back({maker(), r});
      base::Shared().DbfHooks.DiskActivityTick();
    }
    std::sort(keys.begin(), keys.end());
    return keys;
  }
  Keys& First() { return orders[1].keys; }
  // As the engine's search for a record does: its last step back leaves
  // the beginning flag set on the first key, and the end flag clear.
  void PlaceOn(int32_t rec) {
    Keys& k = First();
    pos = k.size();
    for (size_t i = 0; i < k.size(); ++i)
      if (k[i].second == rec) pos = i;
    at_eof = pos == k.size();
    at_bof = pos == 0;
  }
  void Open(uint8_t o, base::KeyMaker maker, const std::string& name) {
    orders[o] = {name, maker, files[name]};
    if (o == 1 && !First().empty()) {
      pos = 0;
      at_eof = at_bof = false;
      GoPhysical(First()[0].second);
    }
  }

  // Wires the hooks and the seam; every order closed.
  static void Install() {
    Get() = FakeIndex();
    base::IndexHookTable& h = base::Shared().IndexHooks;
    h.IndexActive = [] { return !Get().orders[1].name.empty(); };
    h.SyncIndex = [] {
      FakeIndex& f = Get();
      if (Rec() > Count()) {
        f.pos = f.First().size();
        f.at_eof = true;
      } else {
        f.PlaceOn(Rec());
      }
    };
    h.FindNextRec = [] {
      FakeIndex& f = Get();
      Keys& k = f.First();
      if (k.empty()) return int32_t{0};
      f.at_bof = false;
      if (f.pos + 1 >= k.size()) {
        f.at_eof = true;
        f.pos = std::min(f.pos, k.size() - 1);
        return k[f.pos].second;
      }
      return k[++f.pos].second;
    };
    h.FindPriorRec = [] {
      FakeIndex& f = Get();
      Keys& k = f.First();
      if (k.empty()) return int32_t{0};
      f.at_eof = false;
      if (f.pos >= k.size()) {
        f.pos = k.size() - 1;
        return k[f.pos].second;
      }
      if (f.pos == 0) {
        f.at_bof = true;
        return k[0].second;
      }
      return k[--f.pos].second;
    };
    h.FindFirstRec = [] {
      FakeIndex& f = Get();
      f.pos = 0;
      f.at_eof = f.at_bof = false;
      return f.First().empty() ? int32_t{0} : f.First()[0].second;
    };
    h.FindLastRec = [] {
      FakeIndex& f = Get();
      f.at_eof = f.at_bof = false;
      if (f.First().empty()) return int32_t{0};
      f.pos = f.First().size() - 1;
      return f.First()[f.pos].second;
    };
    h.IndexEOF = [] { return Get().at_eof; };
    h.IndexBOF = [] { return Get().at_bof; };
    h.AppendKeys = [] {
      FakeIndex& f = Get();
      for (uint8_t o = 1; o <= 7; ++o) {
        Order& order = f.orders[o];
        if (order.name.empty()) continue;
        Insert(order.keys, order.maker(), Rec());
        f.files[order.name] = order.keys;
      }
      f.PlaceOn(Rec());
    };
    h.IndexFileName = [](uint8_t& o) { return o >= 1 && o <= 7 ? Get().orders[o].name : std::string(); };
    h.SaveKeys = [] {};
    h.ReplaceKeys = [] {
      FakeIndex& f = Get();
      for (uint8_t o = 1; o <= 7; ++o) {
        Order& order = f.orders[o];
        if (order.name.empty()) continue;
        std::erase_if(order.keys, [](const auto& e) { return e.second == Rec(); });
        Insert(order.keys, order.maker(), Rec());
        f.files[order.name] = order.keys;
      }
      f.PlaceOn(Rec());
    };
    h.IndexKeyMaker = [](uint8_t& o) { return o >= 1 && o <= 7 ? Get().orders[o].maker : base::KeyMaker{nullptr}; };
    h.SetIndexBOF = [] { Get().at_bof = true; };
    h.CloseIndexes = [] {
      for (Order& order : Get().orders) order = Order();
    };
    base::Shared().IndexPresent = true;

    IndexEngine engine;
    engine.FIND = [](std::string_view key) {
      FakeIndex& f = Get();
      f.calls.push_back("FIND " + std::string(key));
      f.found = false;
      for (size_t i = 0; i < f.First().size(); ++i) {
        if (f.First()[i].first.compare(0, key.size(), key) == 0) {
          f.found = true;
          f.pos = i;
          f.at_eof = false;
          GoPhysical(f.First()[i].second);
          return;
        }
      }
      GoPhysical(Count() + 1);
      f.pos = f.First().size();
      f.at_eof = true;
    };
    engine.Found = [] { return Get().found; };
    engine.Index_On = [](base::KeyMaker maker, std::string_view name) {
      FakeIndex& f = Get();
      f.calls.push_back("Index_On " + std::string(name));
      const std::string file(name);
      f.files[file] = Build(maker);
      for (Order& order : f.orders) order = Order();
      f.Open(1, maker, file);
    };
    engine.SetIndex = [](base::KeyMaker maker, std::string_view name, uint8_t o) {
      FakeIndex& f = Get();
      f.calls.push_back("SetIndex " + std::string(name) + " " + std::to_string(o));
      f.Open(o, maker, std::string(name));
    };
    SetIndexEngine(engine);
  }

  // An order opened from a file built now, as if it had been on disk.
  static void OpenOrder(uint8_t o, base::KeyMaker maker, const std::string& name) {
    FakeIndex& f = Get();
    const int32_t here = Rec();
    f.files[name] = Build(maker);
    GoPhysical(here);
    f.Open(o, maker, name);
    f.calls.clear();
  }
};

}  // namespace korvelt::browse::testing

#endif  // KORVELT_TESTS_BROWSE_FAKE_INDEX_H_
