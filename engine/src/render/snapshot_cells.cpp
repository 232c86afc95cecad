/*
 * Manages the single block behind a row's three arrays. When it is too small, a larger zeroed
 * block takes its place and the three pointers are set into that.
 */
#include "render/snapshot_cells.h"

#include <algorithm>
#include <cstring>

namespace tvt::render {

namespace {

constexpr uint8_t kBlockAlign = alignLog2(alignof(uint64_t));

// Words, slices and styles lie in falling order of alignment, so each array starts aligned without
// padding.
static_assert(alignof(GraphemeSlice) <= alignof(uint64_t));
static_assert(alignof(Style) <= alignof(GraphemeSlice));

}  // namespace

size_t SnapshotCells::blockSize(uint32_t capacity) {
  return capacity * (sizeof(uint64_t) + sizeof(GraphemeSlice) + sizeof(Style));
}

bool SnapshotCells::reserve(const Allocator& allocator, uint16_t cols) {
  if (cols <= capacity_) return true;
  // For 80 columns from nothing this goes 4, 10, 19, 32, 52, 82. The cap keeps the result within
  // capacity_'s 16 bits.
  uint32_t capacity = capacity_;
  while (capacity < cols) capacity = std::min<uint32_t>(capacity + capacity / 2 + 4, UINT16_MAX);
  auto* block = static_cast<uint8_t*>(allocator.alloc(blockSize(capacity), kBlockAlign));
  if (!block) return false;
  // Zeroed, so a slice or style read where the raw word was not followed is
  // still a defined value.
  std::memset(block, 0, blockSize(capacity));
  // Waits until the allocation has succeeded, so a failure keeps the old block. It resets all
  // members, so the new pointers have to be stored after it.
  release(allocator);
  block_ = block;
  capacity_ = static_cast<uint16_t>(capacity);
  raw_ = reinterpret_cast<uint64_t*>(block);
  graphemes_ = reinterpret_cast<GraphemeSlice*>(block + capacity * sizeof(uint64_t));
  styles_ = reinterpret_cast<Style*>(block + capacity * (sizeof(uint64_t) + sizeof(GraphemeSlice)));
  return true;
}

void SnapshotCells::release(const Allocator& allocator) {
  allocator.free(block_, blockSize(capacity_), kBlockAlign);
  *this = SnapshotCells{};
}

}  // namespace tvt::render
