// How the table view reaches the index engine.
//
// IndexFileName and IndexKeyMaker come through the shared IndexHooks (slots
// 9 and 12), and only while IndexPresent is set (the index engine's
// start-up has run). FIND, Found, Index_On and SetIndex come through an
// IndexEngine of plain function pointers, which StartBrowse fills with the
// index engine's own; tests put a stand-in there with SetIndexEngine. An
// empty IndexEngine makes the table view work as without an index: no F6,
// and F4 refused while an index is open (a pack would leave the index
// pointing at records that moved).
#ifndef KORVELT_BROWSE_INDEX_SEAM_H_
#define KORVELT_BROWSE_INDEX_SEAM_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "base/base.h"

namespace korvelt::browse {

inline constexpr uint8_t kMaxOrders = 7;

struct IndexEngine {
  // Searches key in the open order; with order 1 moves the database to the
  // first record whose key begins with it, else to the end of file.
  void (*FIND)(std::string_view key) = nullptr;
  // Whether the last FIND found its key.
  bool (*Found)() = nullptr;
  // Builds file_name from every record with maker and opens it as order 1
  // (every other order of the workarea is closed first).
  void (*Index_On)(base::KeyMaker maker, std::string_view file_name) = nullptr;
  // Opens file_name as the given order (1..7) of the current workarea.
  void (*SetIndex)(base::KeyMaker maker, std::string_view file_name, uint8_t order) = nullptr;
};

// Wiring, done once by a program's start-up; StartBrowse leaves it alone.
void SetIndexEngine(const IndexEngine& engine);
const IndexEngine& CurrentIndexEngine();

// The file name of an order of the current workarea; "" when the order is
// closed or no index engine is present.
std::string IndexFileName(uint8_t order);
// The key maker of an order; nullptr when closed or none is present.
base::KeyMaker IndexKeyMaker(uint8_t order);
// An index is open: order 1 has a file name.
bool IndexOpen();
// The current record's key by the key maker of order 1 ("" without one).
std::string CurrentKey();

}  // namespace korvelt::browse

#endif  // KORVELT_BROWSE_INDEX_SEAM_H_
