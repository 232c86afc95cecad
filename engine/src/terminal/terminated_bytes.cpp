/*
 * Replaces the stored text by emptying the list, growing the buffer when it is too small and
 * copying in the bytes plus a NUL.
 */
#include "terminal/terminated_bytes.h"

#include <cstring>

namespace tvt {

Expected<void, TerminatedBytesError> TerminatedBytes::reserve(size_t needed) {
  if (needed <= capacity_) return {};
  // Growth from 0 goes 128, 320, 608.
  size_t capacity = capacity_;
  while (capacity < needed) capacity += capacity / 2 + 128;
  auto* data = static_cast<uint8_t*>(allocator_.alloc(capacity, 0));
  if (!data) return fail(TerminatedBytesError::OutOfMemory);
  // Nothing is copied across, since assign has already set len_ to 0.
  allocator_.free(data_, capacity_, 0);
  data_ = data;
  capacity_ = capacity;
  return {};
}

Expected<void, TerminatedBytesError> TerminatedBytes::assign(std::span<const uint8_t> bytes) {
  len_ = 0;
  if (bytes.empty()) return {};
  if (auto room = reserve(bytes.size() + 1); !room) return room;
  std::memcpy(data_, bytes.data(), bytes.size());
  data_[bytes.size()] = 0;
  len_ = bytes.size() + 1;
  return {};
}

}  // namespace tvt
