#include "base/fault.h"

#include "base/base.h"
#include "base/error.h"

namespace korvelt::base {

void Conclude(const Fault& fault) {
  SharedState& s = Shared();
  s.ErrorCode = fault.code;
  // (An empty text over an empty one is left alone: a scan concludes a
  // move per record.)
  if (!fault.code_only && (fault.code != 0 || !s.ErrorText.empty())) SetErrorText(fault.text);
  HaltCheck();
}

void ConcludeWithHooks(const Fault& fault) {
  if (!fault && Shared().ErrorCode != 0) return HaltCheck();
  Conclude(fault);
}

void Report(const Fault& fault) {
  if (fault) Conclude(fault);
}

}  // namespace korvelt::base
