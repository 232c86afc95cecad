/*
 * Serves memory from the C heap when the host passes no allocator, and lets C callers allocate and
 * free raw bytes through either one.
 */
#include "sys/allocator.h"

#include <malloc.h>

#include <cstdlib>

namespace tvt {
namespace {

void* heapAlloc(void*, size_t len, uint8_t alignment, uintptr_t) {
  // alignment is a log2: 4 asks for 16 bytes. posix_memalign needs a multiple of the pointer size,
  // hence the floor of 8.
  size_t align = size_t{1} << alignment;
  if (align < 8) align = 8;
  void* ptr = nullptr;
  // Asking for one byte when len is 0 keeps null for failure alone.
  if (posix_memalign(&ptr, align, len == 0 ? 1 : len) != 0) return nullptr;
  return ptr;
}

// The heap never moves or grows a block; it only reports when the block
// already has room.
bool heapFits(void* ptr, size_t len, size_t new_len) {
  return new_len <= len || new_len <= malloc_usable_size(ptr);
}

bool heapResize(void*, void* ptr, size_t len, uint8_t, size_t new_len, uintptr_t) {
  return heapFits(ptr, len, new_len);
}

void* heapRemap(void*, void* ptr, size_t len, uint8_t, size_t new_len, uintptr_t) {
  return heapFits(ptr, len, new_len) ? ptr : nullptr;
}

void heapFree(void*, void* ptr, size_t, uint8_t, uintptr_t) { std::free(ptr); }

constexpr TvtAllocatorVtable kHeapVtable{heapAlloc, heapResize, heapRemap, heapFree};
constexpr TvtAllocator kHeap{nullptr, &kHeapVtable};

}  // namespace

const TvtAllocator& defaultAllocator() { return kHeap; }

}  // namespace tvt

extern "C" TVT_API void* tvt_alloc(const TvtAllocator* allocator, size_t len) {
  // An empty request gets a non-null marker that must not be dereferenced; tvt_free skips length
  // 0, so the marker stays out of the allocator.
  if (len == 0) return reinterpret_cast<void*>(~uintptr_t{0});
  return tvt::Allocator(allocator).alloc(len, 0);
}

extern "C" TVT_API void tvt_free(const TvtAllocator* allocator, void* ptr, size_t len) {
  if (!ptr || len == 0) return;
  tvt::Allocator(allocator).free(ptr, len, 0);
}
