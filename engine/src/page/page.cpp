/*
 * Lays out a page over a zeroed block, and blanks or moves runs of its cells while keeping their
 * side storage in step. Row flags act as a filter: side data is looked for only where the row's
 * flag is set, so a flag may be set needlessly but must not be clear while a cell still has such
 * data. Clearing releases entries and references before zeroing the words, since the words lead to
 * them. Moving clears the destination first, then hands the source's entries over and zeroes the
 * source.
 */
#include "page/page.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace tvt {

namespace {

bool anyCell(std::span<const Cell> cells, bool (*pred)(const Cell&)) {
  return std::any_of(cells.begin(), cells.end(), pred);
}

bool cellHasGrapheme(const Cell& cell) { return cell.hasGrapheme(); }
bool cellHasHyperlink(const Cell& cell) { return cell.hyperlink(); }
bool cellIsStyled(const Cell& cell) { return cell.styleId() != 0; }
bool cellIsPlaceholder(const Cell& cell) { return cell.isKittyPlaceholder(); }

}  // namespace

Page Page::init(uint8_t* memory, size_t memory_len, const Capacity& capacity) {
  const PageLayout l = layout(capacity);
  assert(memory_len >= l.total_size);
  assert(reinterpret_cast<uintptr_t>(memory) % 8 == 0);
  Page page;
  page.memory = memory;
  page.memory_len = memory_len;
  page.rows = Offset<Row>{static_cast<uint32_t>(l.rows_start)};
  page.cells = Offset<Cell>{static_cast<uint32_t>(l.cells_start)};
  page.capacity = capacity;
  page.size = PageSize{capacity.cols, 0};
  Row* rows = page.rows.ptr(memory);
  // Every row up to the capacity gets its cell offset now, not just rows in use. With 80 columns,
  // row 2 starts 2 * 80 * 8 = 1280 bytes after the first cell.
  for (uint32_t y = 0; y < capacity.rows; ++y) {
    rows[y] = Row::withCells(static_cast<uint32_t>(l.cells_start + uint64_t{y} * capacity.cols * 8));
  }
  page.styles = StyleSet::init(memory, static_cast<uint32_t>(l.styles_start), l.styles);
  page.grapheme_alloc = GraphemeAllocator::init(memory, static_cast<uint32_t>(l.grapheme_alloc_start), l.grapheme_alloc);
  page.grapheme_map = GraphemeMap::init(memory, static_cast<uint32_t>(l.grapheme_map_start), l.grapheme_map);
  page.string_alloc = StringAllocator::init(memory, static_cast<uint32_t>(l.string_alloc_start), l.string_alloc);
  page.hyperlink_set = HyperlinkSet::init(memory, static_cast<uint32_t>(l.hyperlink_set_start), l.hyperlink_set);
  page.hyperlink_map = HyperlinkMap::init(memory, static_cast<uint32_t>(l.hyperlink_map_start), l.hyperlink_map);
  return page;
}

void Page::clearRunGraphemes(Row& row, std::span<Cell> run) {
  for (Cell& cell : run) {
    if (cell.hasGrapheme()) clearGrapheme(cell);
  }
  // A run over the whole row leaves nothing to find. After a shorter one, cells outside the run
  // may still need the flag, so the row is scanned.
  row.setGrapheme(run.size() != size.cols && anyCell(getCells(row), cellHasGrapheme));
}

void Page::clearRunHyperlinks(Row& row, std::span<Cell> run) {
  for (Cell& cell : run) {
    if (cell.hyperlink()) clearHyperlink(cell);
  }
  row.setHyperlink(run.size() != size.cols && anyCell(getCells(row), cellHasHyperlink));
}

void Page::clearRunStyles(Row& row, std::span<Cell> run) {
  for (Cell& cell : run) {
    if (cell.styleId() == 0) continue;
    styles.release(memory, cell.styleId());
    // Zeroed before the scan below, which would otherwise still count this cell as styled.
    cell.setStyleId(0);
  }
  row.setStyled(run.size() != size.cols && anyCell(getCells(row), cellIsStyled));
}

void Page::clearCells(Row& row, uint16_t left, uint16_t right) {
  assert(left <= right && right <= size.cols);
  const std::span<Cell> run = getCells(row).subspan(left, right - left);
  if (row.grapheme()) clearRunGraphemes(row, run);
  if (row.hyperlink()) clearRunHyperlinks(row, run);
  if (row.styled()) clearRunStyles(row, run);
  // The whole row is about to be blank, so no placeholder can remain.
  if (row.kittyVirtualPlaceholder() && run.size() == size.cols) row.setKittyVirtualPlaceholder(false);
  std::memset(static_cast<void*>(run.data()), 0, run.size_bytes());
}

// Re-keys the grapheme and hyperlink entries of src under dst; the style
// reference moves with the copied word.
void Page::moveCellSideData(Cell& src, Cell& dst, Row& dst_row) {
  dst = src;
  if (src.hasGrapheme()) {
    // Taking the old entry before putting the new one keeps the count below the map's limit, so
    // the put finds room even in a full map.
    const GraphemeEntry entry = *grapheme_map.take(memory, offsetOf(src));
    *grapheme_map.getOrPut(memory, offsetOf(dst)).value = entry;
    src.setContentTag(ContentTag::Codepoint);
    dst_row.setGrapheme(true);
  }
  if (src.hyperlink()) {
    if (const uint16_t* id = hyperlink_map.get(memory, offsetOf(src))) {
      // Copied out by value because getOrPut may rehash and move entries. The reference on the id
      // passes to the new cell, so nothing is used or released.
      const uint16_t moved = *id;
      hyperlink_map.remove(memory, offsetOf(src));
      *hyperlink_map.getOrPut(memory, offsetOf(dst)).value = moved;
      dst_row.setHyperlink(true);
    } else {
      // The source was flagged but had no entry, so the copy drops the flag too.
      dst.setHyperlink(false);
    }
    src.setHyperlink(false);
  }
}

void Page::moveCells(Row& src_row, uint16_t src_x, Row& dst_row, uint16_t dst_x, uint16_t len) {
  // Within one row the runs must not overlap: moving 5 cells from column 0 to column 3 would clear
  // columns 3 and 4 before they were read.
  assert(&src_row != &dst_row || src_x + len <= dst_x || dst_x + len <= src_x);
  clearCells(dst_row, dst_x, static_cast<uint16_t>(dst_x + len));
  const std::span<Cell> src = getCells(src_row).subspan(src_x, len);
  const std::span<Cell> dst = getCells(dst_row).subspan(dst_x, len);
  if (!src_row.managedMemory()) {
    std::memcpy(static_cast<void*>(dst.data()), src.data(), src.size_bytes());
  } else {
    for (size_t i = 0; i < len; ++i) moveCellSideData(src[i], dst[i], dst_row);
  }
  if (anyCell(dst, cellIsPlaceholder)) dst_row.setKittyVirtualPlaceholder(true);
  // Moving side data sets the grapheme and hyperlink flags but not this one.
  if (!dst_row.styled() && anyCell(dst, cellIsStyled)) dst_row.setStyled(true);
  // Style ids are wiped without a release, as their references now belong to the destination
  // cells.
  std::memset(static_cast<void*>(src.data()), 0, src.size_bytes());
  // After a shorter move the flags stay, since cells outside the run may still need them.
  if (len == size.cols) src_row.word &= ~Row::kSideDataMask;
}

}  // namespace tvt
