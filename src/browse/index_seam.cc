/*
 * Keeps the one IndexEngine in a function-local static and reads the index hooks from the shared
 * state. IndexFileName and IndexKeyMaker give "" or nullptr unless IndexPresent is set and the
 * hook slot is filled. IndexOpen and CurrentKey build on them with order 1.
 */
#include "browse/index_seam.h"

namespace korvelt::browse {

namespace {

IndexEngine& Engine() {
  static IndexEngine engine;
  return engine;
}

}  // namespace

void SetIndexEngine(const IndexEngine& engine) { Engine() = engine; }
const IndexEngine& CurrentIndexEngine() { return Engine(); }

std::string IndexFileName(uint8_t order) {
  const base::SharedState& s = base::Shared();
  if (!s.IndexPresent || s.IndexHooks.IndexFileName == nullptr) return std::string();
  return s.IndexHooks.IndexFileName(order);
}

base::KeyMaker IndexKeyMaker(uint8_t order) {
  const base::SharedState& s = base::Shared();
  if (!s.IndexPresent || s.IndexHooks.IndexKeyMaker == nullptr) return nullptr;
  return s.IndexHooks.IndexKeyMaker(order);
}

bool IndexOpen() { return !IndexFileName(1).empty(); }

std::string CurrentKey() {
  const base::KeyMaker maker = IndexKeyMaker(1);
  return maker ? maker() : std::string();
}

}  // namespace korvelt::browse
