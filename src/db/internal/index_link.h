// How the engine reaches the index engine: only through IndexHooks, and
// only after IndexActive answered true for the current workarea.
#ifndef KORVELT_DB_INTERNAL_INDEX_LINK_H_
#define KORVELT_DB_INTERNAL_INDEX_LINK_H_

#include "base/base.h"

namespace korvelt::db {

// The index engine is present and has an index open in the current
// workarea. Asks IndexActive anew at each call.
inline bool IndexInUse() {
  const base::SharedState& s = base::Shared();
  return s.IndexPresent && s.IndexHooks.IndexActive != nullptr && s.IndexHooks.IndexActive();
}

// The slots. REQUIRES: IndexInUse() answered true at this step.
inline const base::IndexHookTable& Index() { return base::Shared().IndexHooks; }

// The slots an index engine may leave empty (it then has nothing to say
// there). REQUIRES: IndexInUse() answered true at this step.
inline bool IndexCanChangeKeys(bool appending) {
  const auto can = Index().CanChangeKeys;
  return can == nullptr || can(appending);
}
inline void IndexCommit() {
  if (const auto commit = Index().CommitIndexes) commit();
}

}  // namespace korvelt::db

#endif  // KORVELT_DB_INTERNAL_INDEX_LINK_H_
