// Where each region of a page lives for a given capacity. Regions follow each
// other in this order: rows, cells, style set, grapheme allocator, grapheme
// map, string allocator, hyperlink set, hyperlink map.
#pragma once

#include <algorithm>
#include <cstdint>

#include "page/bitmap_allocator.h"
#include "page/capacity.h"
#include "page/hyperlink_set.h"
#include "page/offset_map.h"
#include "page/style_set.h"

namespace tvt {

// Value of a grapheme map entry: the cell's extra code points.
struct GraphemeEntry {
  uint64_t count = 0;
  Offset<uint32_t> offset;
};
static_assert(sizeof(GraphemeEntry) == 16);

using GraphemeMap = OffsetMap<GraphemeEntry>;
using HyperlinkMap = OffsetMap<uint16_t>;

inline constexpr uint64_t kPageAlignment = 4096;

struct PageLayout {
  uint64_t rows_start = 0;
  uint64_t rows_size = 0;
  uint64_t cells_start = 0;
  uint64_t cells_size = 0;
  uint64_t styles_start = 0;
  SetLayout styles;
  uint64_t grapheme_alloc_start = 0;
  BitmapLayout grapheme_alloc;
  uint64_t grapheme_map_start = 0;
  OffsetMapLayout grapheme_map;
  uint64_t string_alloc_start = 0;
  BitmapLayout string_alloc;
  uint64_t hyperlink_set_start = 0;
  SetLayout hyperlink_set;
  uint64_t hyperlink_map_start = 0;
  OffsetMapLayout hyperlink_map;
  uint64_t end = 0;         // end of the last region
  uint64_t total_size = 0;  // end rounded up to whole memory pages

  static constexpr PageLayout of(const Capacity& cap) {
    PageLayout l;
    l.rows_size = uint64_t{cap.rows} * 8;
    l.cells_start = l.rows_size;
    l.cells_size = uint64_t{cap.rows} * cap.cols * 8;
    l.styles_start = l.cells_start + l.cells_size;
    l.styles = StyleSet::layout(cap.styles);
    l.grapheme_alloc_start = alignUp(l.styles_start + l.styles.size, 8);
    l.grapheme_alloc = GraphemeAllocator::layout(cap.grapheme_bytes);
    l.grapheme_map_start = l.grapheme_alloc_start + l.grapheme_alloc.size;
    // One entry per grapheme chunk: every chunk can be a cell's whole sequence.
    l.grapheme_map = GraphemeMap::layoutFor(GraphemeAllocator::chunksFor(cap.grapheme_bytes));
    l.string_alloc_start = alignUp(l.grapheme_map_start + l.grapheme_map.size, 8);
    l.string_alloc = StringAllocator::layout(cap.string_bytes);
    l.hyperlink_set_start = alignUp(l.string_alloc_start + l.string_alloc.size, 8);
    l.hyperlink_set = HyperlinkSet::layout(cap.hyperlink_bytes);
    l.hyperlink_map_start = alignUp(l.hyperlink_set_start + l.hyperlink_set.size, 4);
    // Sixteen linked cells per hyperlink the set is sized for.
    l.hyperlink_map = HyperlinkMap::layoutFor(16 * (cap.hyperlink_bytes / HyperlinkSetTraits::kItemSize));
    l.end = l.hyperlink_map_start + l.hyperlink_map.size;
    l.total_size = alignUp(l.end, kPageAlignment);
    return l;
  }

  // Bytes of everything but rows, cells and the style set (gaps not counted).
  constexpr uint64_t sideDataSize() const {
    return grapheme_alloc.size + grapheme_map.size + string_alloc.size + hyperlink_set.size + hyperlink_map.size;
  }
};

constexpr Expected<Capacity, PageError> Capacity::adjust(std::optional<uint16_t> new_cols) const {
  if (!new_cols) return *this;
  const PageLayout layout = PageLayout::of(*this);
  const uint64_t available = (layout.total_size - layout.sideDataSize()) / 8 * 8 - layout.styles.size;
  const uint64_t bits = available * 8 / 64 * 64;
  const uint64_t row_bits = (uint64_t{*new_cols} + 1) * 64;
  if (bits < row_bits) return fail(PageError::OutOfMemory);
  Capacity adjusted = *this;
  adjusted.cols = *new_cols;
  adjusted.rows = static_cast<uint16_t>(std::min<uint64_t>(bits / row_bits, 0xFFFF));
  return adjusted;
}

// The standard page size: pools, the scrollback limit and resize count in it.
inline constexpr uint64_t kStandardPageSize = PageLayout::of(kStandardCapacity).total_size;

}  // namespace tvt
