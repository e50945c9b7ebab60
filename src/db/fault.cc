#include "db/fault.h"

#include "base/base.h"
#include "base/error.h"

namespace korvelt::db {

void Conclude(const Fault& fault) {
  base::SharedState& s = base::Shared();
  s.ErrorCode = fault.code;
  // (An empty text over an empty one is left alone: a scan concludes a
  // move per record.)
  if (!fault.code_only && (fault.code != 0 || !s.ErrorText.empty())) base::SetErrorText(fault.text);
  base::HaltCheck();
}

void ConcludeWithHooks(const Fault& fault) {
  if (!fault && base::Shared().ErrorCode != 0) return base::HaltCheck();
  Conclude(fault);
}

void Report(const Fault& fault) {
  if (fault) Conclude(fault);
}

}  // namespace korvelt::db
