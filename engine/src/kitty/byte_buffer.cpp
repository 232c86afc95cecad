/*
 * Grows and trims a block by allocating a new one, copying and freeing the old, so the caller must
 * pass the same allocator throughout.
 */
#include "kitty/byte_buffer.h"

#include <cstring>

namespace tvt::kitty {

// bytes must not point into this buffer, as growing frees the old block before they are copied.
bool ByteBuffer::append(const Allocator& allocator, std::string_view bytes, size_t limit,
                        AppendError* error) {
  if (bytes.empty()) return true;
  // Comparing by subtraction avoids an overflowing sum; the first test keeps limit - bytes.size()
  // from wrapping.
  if (bytes.size() > limit || len > limit - bytes.size()) {
    *error = AppendError::TooLarge;
    return false;
  }
  size_t needed = len + bytes.size();
  if (needed > capacity) {
    size_t grown = capacity < 4096 ? 4096 : capacity * 2;
    if (grown < needed) grown = needed;
    // Still at least needed, which the check above holds to limit.
    if (grown > limit) grown = limit;
    auto* bigger = static_cast<uint8_t*>(allocator.alloc(grown, 0));
    if (!bigger) {
      *error = AppendError::OutOfMemory;
      return false;
    }
    if (len != 0) std::memcpy(bigger, ptr, len);
    allocator.free(ptr, capacity, 0);
    ptr = bigger;
    capacity = grown;
  }
  std::memcpy(ptr + len, bytes.data(), bytes.size());
  len = needed;
  return true;
}

bool ByteBuffer::shrinkToFit(const Allocator& allocator) {
  if (len == capacity) return true;
  if (len == 0) {
    release(allocator);
    return true;
  }
  auto* exact = static_cast<uint8_t*>(allocator.alloc(len, 0));
  // The buffer stays intact and usable with its spare capacity.
  if (!exact) return false;
  std::memcpy(exact, ptr, len);
  allocator.free(ptr, capacity, 0);
  ptr = exact;
  capacity = len;
  return true;
}

void ByteBuffer::release(const Allocator& allocator) {
  allocator.free(ptr, capacity, 0);
  ptr = nullptr;
  len = 0;
  capacity = 0;
}

}  // namespace tvt::kitty
