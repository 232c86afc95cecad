// A page: one block of memory holding a fixed-capacity grid of rows and cells
// and all the side storage its cells refer to (styles, grapheme code points,
// hyperlinks and their strings). Everything inside the block is addressed by
// offsets from its start, so the block can be copied, zeroed or moved whole;
// this record holds the block's address and the headers of its regions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "page/bitmap_allocator.h"
#include "page/capacity.h"
#include "page/cell.h"
#include "page/expected.h"
#include "page/hyperlink_set.h"
#include "page/offset_map.h"
#include "page/page_error.h"
#include "page/page_layout.h"
#include "page/row.h"
#include "page/style_set.h"

namespace tvt {

struct PageSize {
  uint16_t cols = 0;
  uint16_t rows = 0;  // rows in use
};

class Page {
 public:
  uint8_t* memory = nullptr;
  size_t memory_len = 0;
  Offset<Row> rows;
  Offset<Cell> cells;
  Capacity capacity;
  PageSize size;
  StyleSet styles;
  GraphemeAllocator grapheme_alloc;
  GraphemeMap grapheme_map;
  StringAllocator string_alloc;
  HyperlinkMap hyperlink_map;
  HyperlinkSet hyperlink_set;
  bool dirty = false;

  static constexpr PageLayout layout(const Capacity& capacity) { return PageLayout::of(capacity); }

  // Lays out a zeroed, 8-byte aligned block of at least layout(capacity)
  // .total_size bytes. Rows in use are left at 0 for the caller to set.
  static Page init(uint8_t* memory, size_t memory_len, const Capacity& capacity);
  // Zeroes every byte the page can have written (row words, the cells of
  // its used rows, the side data regions), which leaves its memory as zeroed
  // as a fresh block: unused cells are always blank.
  void zeroWrittenMemory();

  Row& getRow(uint16_t y) { return rows.ptr(memory)[y]; }
  const Row& getRow(uint16_t y) const { return rows.ptr(memory)[y]; }
  std::span<Cell> getCells(const Row& row) { return {row.cells().ptr(memory), size.cols}; }
  std::span<const Cell> getCells(const Row& row) const { return {row.cells().ptr(memory), size.cols}; }
  Cell& getCell(uint16_t y, uint16_t x) { return getCells(getRow(y))[x]; }
  // The cell's page offset: the key of its grapheme and hyperlink entries.
  uint32_t offsetOf(const Cell& cell) const {
    return static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(&cell) - memory);
  }

  // Releases the side data of cells [left, right) of row and blanks them.
  void clearCells(Row& row, uint16_t left, uint16_t right);
  // Moves len cells with their side data between two rows of this page.
  void moveCells(Row& src_row, uint16_t src_x, Row& dst_row, uint16_t dst_x, uint16_t len);

  // Graphemes: extra code points that form a cluster with the cell's own.
  std::optional<std::span<const uint32_t>> lookupGrapheme(const Cell& cell) const;
  Expected<void, PageError> appendGrapheme(Row& row, Cell& cell, uint32_t cp);
  // Gives a cell without grapheme data one to four extra code points at once,
  // leaving the page as appending them one by one would. On failure the page
  // is unchanged.
  Expected<void, PageError> attachGrapheme(Row& row, Cell& cell, std::span<const uint32_t> cps);
  void clearGrapheme(Cell& cell);
  // Some cell of row has extra code points.
  bool rowHasGrapheme(const Row& row) const;
  // Attaches a whole copied sequence (non-empty), replacing any the cell has.
  Expected<void, CloneError> setGraphemes(Row& row, Cell& cell, std::span<const uint32_t> cps);

  // Hyperlinks: the cell's entry holds one reference on its id.
  Expected<void, PageError> setHyperlink(Row& row, Cell& cell, uint16_t id);
  void clearHyperlink(Cell& cell);
  std::optional<uint16_t> lookupHyperlink(const Cell& cell) const;
  // Copies cells [x0, x1) of src_row in source (this page or another) into
  // dst_row, re-creating their side data here. A failure names the budget of
  // this page that ran out; the cells copied before it stay.
  Expected<void, CloneError> cloneRowFrom(const Page& source, Row& dst_row, const Row& src_row, uint16_t x0,
                                          uint16_t x1);
  // Drops dead styles and renumbers the living ones densely, rewriting the
  // ids of the cells and of held_ids (style ids kept outside the page that
  // hold a reference, such as the cursor's).
  void compactStyles(std::span<uint16_t* const> held_ids);
  // The capacity that holds exactly rows [y0, y1) of this page.
  Capacity exactRowCapacity(uint16_t y0, uint16_t y1) const;

  // Context for hyperlink set operations on a link whose strings are in
  // source (this page when not given).
  HyperlinkContext hyperlinkContext(const Page* source = nullptr) {
    return {&string_alloc, source ? source->memory : memory};
  }

 private:
  void releaseHyperlinkRef(uint16_t id) { hyperlink_set.release(memory, id); }
  void clearRunGraphemes(Row& row, std::span<Cell> run);
  void clearRunHyperlinks(Row& row, std::span<Cell> run);
  void clearRunStyles(Row& row, std::span<Cell> run);
  void moveCellSideData(Cell& src, Cell& dst, Row& dst_row);
  void freeGraphemeChunks(const GraphemeEntry& entry);
  Expected<void, CloneError> cloneCell(const Page& source, const Cell& src, Cell& dst, Row& dst_row);
  Expected<void, CloneError> cloneHyperlink(const Page& source, uint16_t src_id, Cell& dst, Row& dst_row);
  Expected<uint16_t, CloneError> internHyperlink(const Page& source, uint16_t src_id);
};

// Chunks holding count extra code points.
constexpr uint64_t graphemeChunks(uint64_t count) { return GraphemeAllocator::chunksFor(count * 4); }

}  // namespace tvt
