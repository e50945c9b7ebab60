/*
 * Wraps malloc and free with a test hook that makes allocations fail after a set count. It reports
 * free memory from sysinfo or from a value a test set.
 */
#include "platform/memory.h"

#include <cstdlib>
#include <sys/sysinfo.h>

namespace korvelt::platform {

namespace {

// After FailAllocationsAfter(2), two calls count this down to 0 and succeed, and every later call
// fails until it is reset.
long allocations_left = -1;  // < 0: no injected failures
size_t largest_override = 0;

bool InjectedFailureDue() { return allocations_left == 0; }

}  // namespace

void* TryAllocate(size_t bytes) {
  if (InjectedFailureDue()) return nullptr;
  if (allocations_left > 0) --allocations_left;
  return std::malloc(bytes == 0 ? 1 : bytes);
}

void Release(void* block) { std::free(block); }

void FailAllocationsAfter(long n) { allocations_left = n < 0 ? -1 : n; }

size_t LargestFreeBlock() {
  if (InjectedFailureDue()) return 0;
  if (largest_override) return largest_override;
  struct sysinfo info {};
  if (sysinfo(&info) != 0) return 0;
  return static_cast<size_t>(info.freeram + info.bufferram) * info.mem_unit;
}

void SetLargestFreeBlock(size_t bytes) { largest_override = bytes; }

}  // namespace korvelt::platform
