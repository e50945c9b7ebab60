// Owners of what the machine hands out: memory from TryAllocate and open
// file handles, released with their owner however a function ends.
#ifndef KORVELT_PLATFORM_OWNED_H_
#define KORVELT_PLATFORM_OWNED_H_

#include <cstddef>
#include <new>

#include "platform/file.h"
#include "platform/memory.h"

namespace korvelt::platform {

// n elements in memory from TryAllocate, owned: released (the elements
// destroyed) with the owner. An allocation that fails is the caller's to
// report (the engines' error 217).
template <typename T>
class OwnedArray {
 public:
  OwnedArray() = default;
  OwnedArray(const OwnedArray&) = delete;
  OwnedArray& operator=(const OwnedArray&) = delete;
  OwnedArray(OwnedArray&& o) noexcept : p_(o.p_), n_(o.n_) {
    o.p_ = nullptr;
    o.n_ = 0;
  }
  OwnedArray& operator=(OwnedArray&& o) noexcept {
    if (this != &o) {
      reset();
      p_ = o.p_;
      n_ = o.n_;
      o.p_ = nullptr;
      o.n_ = 0;
    }
    return *this;
  }
  ~OwnedArray() { reset(); }

  // n value-initialised elements (zeros for bytes) in place of the old
  // ones. False, and empty, when the memory is not there.
  [[nodiscard]] bool Allocate(size_t n) {
    reset();
    void* block = TryAllocate(sizeof(T) * (n ? n : 1));
    if (!block) return false;
    p_ = static_cast<T*>(block);
    for (size_t i = 0; i < n; ++i) new (&p_[i]) T();
    n_ = n;
    return true;
  }
  void reset() {
    if (p_) {
      for (size_t i = 0; i < n_; ++i) p_[i].~T();
      Release(p_);
    }
    p_ = nullptr;
    n_ = 0;
  }
  T* get() const { return p_; }
  T& operator[](size_t i) const { return p_[i]; }
  size_t size() const { return n_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
  size_t n_ = 0;
};

// An open file handle, owned: closed with the owner (without a report).
// Close() closes it and says how that went.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int fd) : fd_(fd) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  FileHandle(FileHandle&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  FileHandle& operator=(FileHandle&& o) noexcept {
    if (this != &o) {
      Drop();
      fd_ = o.fd_;
      o.fd_ = -1;
    }
    return *this;
  }
  ~FileHandle() { Drop(); }

  int fd() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  // 0 or the error number of the close; the handle is gone either way.
  [[nodiscard]] int Close() {
    if (fd_ < 0) return 0;
    const int err = CloseFile(fd_);
    fd_ = -1;
    return err;
  }

 private:
  void Drop() {
    if (fd_ >= 0) [[maybe_unused]]
      const int ignored = CloseFile(fd_);
    fd_ = -1;
  }
  int fd_ = -1;
};

}  // namespace korvelt::platform

#endif  // KORVELT_PLATFORM_OWNED_H_
