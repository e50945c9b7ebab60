// Allocation that reports failure instead of stopping the program. Every
// caller tests the result. Tests make allocations fail on purpose.
#ifndef KORVELT_PLATFORM_MEMORY_H_
#define KORVELT_PLATFORM_MEMORY_H_

#include <cstddef>
#include <new>
#include <utility>

namespace korvelt::platform {

// nullptr when the memory is not there (or an injected failure is due).
void* TryAllocate(size_t bytes);
void Release(void* block);

// Constructs a T in memory from TryAllocate; nullptr on failure.
template <typename T, typename... Args>
T* TryNew(Args&&... args) {
  void* p = TryAllocate(sizeof(T));
  return p ? new (p) T(std::forward<Args>(args)...) : nullptr;
}
template <typename T>
void Delete(T* object) {
  if (object) {
    object->~T();
    Release(object);
  }
}

// Tests: the next n allocations succeed, every later one fails; n < 0 turns
// injected failures off (the start value).
void FailAllocationsAfter(long n);

// The largest block that can be had, in bytes (free physical memory, or the
// value a test set with SetLargestFreeBlock; 0 after an injected failure is
// due).
size_t LargestFreeBlock();
void SetLargestFreeBlock(size_t bytes);  // 0 = ask the system again

}  // namespace korvelt::platform

#endif  // KORVELT_PLATFORM_MEMORY_H_
