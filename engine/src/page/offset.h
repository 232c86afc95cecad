// Typed byte offsets into page memory. A page refers to its own contents only
// through these, never through addresses, so its memory can be copied or moved
// as one block.
#pragma once

#include <cstdint>
#include <span>

namespace tvt {

template <typename T>
struct Offset {
  uint32_t value = 0;

  T* ptr(uint8_t* base) const { return reinterpret_cast<T*>(base + value); }
  const T* ptr(const uint8_t* base) const { return reinterpret_cast<const T*>(base + value); }
  friend constexpr bool operator==(Offset, Offset) = default;
};

// A run of len items starting at offset.
template <typename T>
struct OffsetSlice {
  uint64_t len = 0;
  Offset<T> offset;

  std::span<T> view(uint8_t* base) const { return {offset.ptr(base), len}; }
  std::span<const T> view(const uint8_t* base) const { return {offset.ptr(base), len}; }
  friend constexpr bool operator==(const OffsetSlice&, const OffsetSlice&) = default;
};

constexpr uint64_t alignUp(uint64_t value, uint64_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

constexpr uint64_t ceilDiv(uint64_t value, uint64_t divisor) { return (value + divisor - 1) / divisor; }

// Smallest power of two >= value; 0 stays 0.
constexpr uint64_t ceilPowerOfTwo(uint64_t value) {
  if (value == 0) return 0;
  uint64_t power = 1;
  while (power < value) power <<= 1;
  return power;
}

}  // namespace tvt
