// The one error path of the engines. Internal steps return a Fault (nothing
// is recorded while they run); each public operation records the outcome in
// the shared error state once and then applies the halt check once.
#ifndef KORVELT_BASE_FAULT_H_
#define KORVELT_BASE_FAULT_H_

#include <cstdint>
#include <string>
#include <utility>

#include "base/base.h"

namespace korvelt::base {

struct [[nodiscard]] Fault {
  int16_t code = 0;        // 0 = none
  std::string text;        // the detail, e.g. "(MSGS.DBF)"
  bool code_only = false;  // record the number and leave ErrorText as it is

  explicit operator bool() const { return code != 0; }
};

inline Fault Failed(int code, std::string text) { return Fault{static_cast<int16_t>(code), std::move(text), false}; }
inline Fault CodeOnly(int code) { return Fault{static_cast<int16_t>(code), {}, true}; }

// The outcome of an operation that worked on the file: ErrorCode and
// ErrorText from fault (0 and empty when there is none; a code-only fault
// leaves the text), then the halt check.
void Conclude(const Fault& fault);
// The outcome of an operation that called index hooks. The hooks report
// through the shared error state themselves (and halt there when
// HaltOnError is on); the operation clears that state before its first
// step, so an error found there now was a hook's, and it stands when the
// operation's own steps had no fault. Otherwise as Conclude.
void ConcludeWithHooks(const Fault& fault);
// Conclude(Fault{}) without building one, for a step taken once per record
// on a scan: ErrorCode 0, ErrorText empty (no halt can follow).
inline void ConcludeSuccess() {
  SharedState& s = Shared();
  s.ErrorCode = 0;
  if (!s.ErrorText.empty()) s.ErrorText.clear();
}
// A failure of an operation that leaves an earlier error state in place when
// it succeeds: records fault when there is one, then the halt check.
void Report(const Fault& fault);

// The start of an operation whose outcome is what it and the hooks it calls
// record: ErrorCode 0 (the text of an earlier error stays until a new one
// is recorded). Before the first hook, so that ConcludeWithHooks can tell a
// hook's error from an earlier one.
inline void BeginOperation() { Shared().ErrorCode = 0; }
// A step called back by another engine, which reads ErrorCode itself and
// concludes: records the number alone, without the halt check.
inline void NoteCode(int16_t code) { Shared().ErrorCode = code; }

// Keeps the first fault of several steps.
inline void KeepFirst(Fault& first, Fault&& next) {
  if (!first && next) first = std::move(next);
}

}  // namespace korvelt::base

#endif  // KORVELT_BASE_FAULT_H_
