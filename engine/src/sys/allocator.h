// Internal view of the host allocator: typed helpers over TvtAllocator so the
// engine never touches the C heap directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "tvt/allocator.h"

namespace tvt {

// The C-heap allocator used wherever the host passes none.
const TvtAllocator& defaultAllocator();

inline constexpr uint8_t alignLog2(size_t alignment) {
  uint8_t log = 0;
  while ((size_t{1} << log) < alignment) ++log;
  return log;
}

class Allocator {
 public:
  Allocator() : rec_(defaultAllocator()) {}
  explicit Allocator(const TvtAllocator* host) : rec_(host ? *host : defaultAllocator()) {}

  const TvtAllocator& record() const { return rec_; }

  void* alloc(size_t len, uint8_t align_log2) const {
    return rec_.vtable->alloc(rec_.ctx, len, align_log2, returnAddress());
  }
  bool resize(void* ptr, size_t len, uint8_t align_log2, size_t new_len) const {
    return rec_.vtable->resize(rec_.ctx, ptr, len, align_log2, new_len, returnAddress());
  }
  void* remap(void* ptr, size_t len, uint8_t align_log2, size_t new_len) const {
    return rec_.vtable->remap(rec_.ctx, ptr, len, align_log2, new_len, returnAddress());
  }
  void free(void* ptr, size_t len, uint8_t align_log2) const {
    if (ptr) rec_.vtable->free(rec_.ctx, ptr, len, align_log2, returnAddress());
  }

  // Typed arrays; null on failure (the engine's OutOfMemory).
  template <typename T>
  T* allocArray(size_t count) const {
    return static_cast<T*>(alloc(count * sizeof(T), alignLog2(alignof(T))));
  }
  template <typename T>
  void freeArray(T* ptr, size_t count) const {
    free(ptr, count * sizeof(T), alignLog2(alignof(T)));
  }

  // One object; null on failure.
  template <typename T, typename... Args>
  T* create(Args&&... args) const {
    void* mem = alloc(sizeof(T), alignLog2(alignof(T)));
    if (!mem) return nullptr;
    return new (mem) T(std::forward<Args>(args)...);
  }
  template <typename T>
  void destroy(T* obj) const {
    if (!obj) return;
    obj->~T();
    free(obj, sizeof(T), alignLog2(alignof(T)));
  }

 private:
  static uintptr_t returnAddress() {
    return reinterpret_cast<uintptr_t>(__builtin_return_address(0));
  }
  TvtAllocator rec_;
};

}  // namespace tvt
