// The bump store of one snapshot row's grapheme copies. Cells refer to their
// code points by offset, so the store may move when it grows; copying the row
// again resets it without giving the memory back.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "sys/allocator.h"

namespace tvt::render {

// Where a cell's extra code points sit in its row's arena.
struct GraphemeSlice {
  uint32_t offset = 0;
  uint32_t len = 0;
};

class GraphemeArena {
 public:
  void reset() { len_ = 0; }
  // Copies cps to the end; none when growing fails.
  std::optional<GraphemeSlice> append(const Allocator& allocator, std::span<const uint32_t> cps);
  const uint32_t* data() const { return data_; }
  uint32_t size() const { return len_; }
  void release(const Allocator& allocator);

 private:
  bool reserve(const Allocator& allocator, uint64_t needed);

  uint32_t* data_ = nullptr;
  uint32_t len_ = 0;
  uint32_t capacity_ = 0;
};

// The code points of slice in an arena's data of size entries; empty for a
// slice that does not lie within them.
std::span<const uint32_t> graphemeView(const uint32_t* data, uint32_t size, GraphemeSlice slice);

}  // namespace tvt::render
