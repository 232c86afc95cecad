/*
 * Stores code point runs back to back in one growable buffer and hands out offset and length
 * slices, which stay valid when growth moves the buffer.
 */
#include "render/grapheme_arena.h"

#include <algorithm>
#include <cstring>

namespace tvt::render {

std::optional<GraphemeSlice> GraphemeArena::append(const Allocator& allocator, std::span<const uint32_t> cps) {
  // cps must not point into this arena, because growing frees the old buffer before the copy.
  if (!reserve(allocator, uint64_t{len_} + cps.size())) return std::nullopt;
  const GraphemeSlice slice{len_, static_cast<uint32_t>(cps.size())};
  if (!cps.empty()) std::memcpy(data_ + len_, cps.data(), cps.size_bytes());
  len_ += slice.len;
  return slice;
}

std::span<const uint32_t> graphemeView(const uint32_t* data, uint32_t size, GraphemeSlice slice) {
  // Subtracting avoids overflow in offset + len: with size 12 and offset 10, a len of 3 exceeds 2
  // and yields an empty view.
  if (slice.offset > size || slice.len > size - slice.offset) return {};
  return {data + slice.offset, slice.len};
}

void GraphemeArena::release(const Allocator& allocator) {
  allocator.freeArray(data_, capacity_);
  *this = GraphemeArena{};
}

// Grows by half again (and a little) so repeated copies settle quickly.
bool GraphemeArena::reserve(const Allocator& allocator, uint64_t needed) {
  if (needed <= capacity_) return true;
  if (needed > UINT32_MAX) return false;
  // Capacity 0 grows to at least 8, and 8 to at least 20.
  const uint64_t grown = std::max<uint64_t>(needed, uint64_t{capacity_} + capacity_ / 2 + 8);
  const auto capacity = static_cast<uint32_t>(std::min<uint64_t>(grown, UINT32_MAX));
  uint32_t* data = allocator.allocArray<uint32_t>(capacity);
  if (!data) return false;
  if (len_ != 0) std::memcpy(data, data_, size_t{len_} * sizeof(uint32_t));
  allocator.freeArray(data_, capacity_);
  data_ = data;
  capacity_ = capacity;
  return true;
}

}  // namespace tvt::render
