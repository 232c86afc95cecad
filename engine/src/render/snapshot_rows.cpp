/*
 * Keeps the per-row arrays in one block and owns the memory that the row entries point to. Growing
 * moves the live entries byte for byte, which hands their inner blocks to the new copies, so the
 * old block is freed without releasing its rows. Shrinking releases the dropped rows but keeps the
 * block, and entries are initialised anew when the size rises again.
 */
#include "render/snapshot_rows.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace tvt::render {

namespace {

constexpr uint8_t kBlockAlign = alignLog2(alignof(uint64_t));

// Rows move to a grown block by memcpy.
static_assert(std::is_trivially_copyable_v<SnapshotCells>);
static_assert(std::is_trivially_copyable_v<GraphemeArena>);
static_assert(alignof(SnapshotCells) <= alignof(uint64_t));
static_assert(alignof(GraphemeArena) <= alignof(uint64_t));

// Byte offsets from the start of the block. The raw words begin at 0 and so need no entry.
struct Layout {
  size_t cells;
  size_t arenas;
  size_t dirty;
  size_t total;
};

// The bools come last because they need no alignment that could disturb another array. With a
// capacity of 5 the cells start at byte 40, after five 8-byte words.
constexpr Layout layoutOf(size_t capacity) {
  const size_t cells = capacity * sizeof(uint64_t);
  const size_t arenas = cells + capacity * sizeof(SnapshotCells);
  const size_t dirty = arenas + capacity * sizeof(GraphemeArena);
  return {cells, arenas, dirty, dirty + capacity * sizeof(bool)};
}

}  // namespace

size_t SnapshotRows::blockSize(uint32_t capacity) { return layoutOf(capacity).total; }

bool SnapshotRows::resize(const Allocator& allocator, uint16_t rows) {
  if (rows > capacity_ && !grow(allocator, rows)) return false;
  if (rows < len_) releaseRows(allocator, rows, len_);
  // Entries from len_ up may be uninitialised memory after a growth, so each is assigned before
  // len_ covers it.
  for (uint16_t y = len_; y < rows; ++y) {
    raw_[y] = 0;
    cells_[y] = SnapshotCells{};
    arenas_[y] = GraphemeArena{};
    dirty_[y] = true;
  }
  len_ = rows;
  return true;
}

// From c to c + c/2 + 5 until it holds rows; the live rows move over.
bool SnapshotRows::grow(const Allocator& allocator, uint16_t rows) {
  // For 24 rows from nothing this goes 5, 12, 23, 39.
  uint32_t capacity = capacity_;
  while (capacity < rows) capacity = std::min<uint32_t>(capacity + capacity / 2 + 5, UINT16_MAX);
  const Layout layout = layoutOf(capacity);
  auto* block = static_cast<uint8_t*>(allocator.alloc(layout.total, kBlockAlign));
  if (!block) return false;
  auto* raw = reinterpret_cast<uint64_t*>(block);
  auto* cells = reinterpret_cast<SnapshotCells*>(block + layout.cells);
  auto* arenas = reinterpret_cast<GraphemeArena*>(block + layout.arenas);
  auto* dirty = reinterpret_cast<bool*>(block + layout.dirty);
  // Without live rows the old pointers may be null, which memcpy does not accept even for a length
  // of 0.
  if (len_ != 0) {
    std::memcpy(raw, raw_, len_ * sizeof(uint64_t));
    std::memcpy(static_cast<void*>(cells), cells_, len_ * sizeof(SnapshotCells));
    std::memcpy(static_cast<void*>(arenas), arenas_, len_ * sizeof(GraphemeArena));
    std::memcpy(dirty, dirty_, len_ * sizeof(bool));
  }
  // capacity_ still has its old value here, which gives the size the old block was allocated with.
  allocator.free(block_, blockSize(capacity_), kBlockAlign);
  block_ = block;
  raw_ = raw;
  cells_ = cells;
  arenas_ = arenas;
  dirty_ = dirty;
  capacity_ = static_cast<uint16_t>(capacity);
  return true;
}

void SnapshotRows::releaseRows(const Allocator& allocator, uint16_t from, uint16_t to) {
  for (uint16_t y = from; y < to; ++y) {
    cells_[y].release(allocator);
    arenas_[y].release(allocator);
  }
}

void SnapshotRows::release(const Allocator& allocator) {
  // The rows go first, since their entries lie in the block that is freed next.
  releaseRows(allocator, 0, len_);
  allocator.free(block_, blockSize(capacity_), kBlockAlign);
  *this = SnapshotRows{};
}

}  // namespace tvt::render
