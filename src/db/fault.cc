#include "db/fault.h"

#include "base/base.h"
#include "base/error.h"

namespace korvelt::db {

void Conclude(const Fault& fault) {
  base::SharedState& s = base::Shared();
  s.ErrorCode = fault.code;
  if (!fault.code_only) base::SetErrorText(fault.text);
  base::HaltCheck();
}

void Report(const Fault& fault) {
  if (fault) Conclude(fault);
}

}  // namespace korvelt::db
