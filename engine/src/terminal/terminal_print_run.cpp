// Printing a run of code points. Plain printable characters written where
// nothing special can happen (no wrap, insert mode, character set,
// hyperlink, wide or grapheme neighbour) are stored as precomputed cell
// words; everything else goes through print.
#include <algorithm>

#include "simd/cell_run.h"
#include "terminal/print_run_cells.h"
#include "terminal/terminal.h"

namespace tvt {

namespace {

// A plain character over a cell whose only side data is a style other than
// the cursor's: the cell gives up its reference as print would, so the run
// can take it over. False when nothing was released.
bool releaseOtherStyle(Page& page, Cell& cell, uint32_t cp, uint16_t own_style) {
  const uint16_t style = cell.styleId();
  if (style == 0 || style == own_style || !simd::isPlainCodepoint(cp) ||
      (cell.word & print_run::sideDataBits()) != 0) {
    return false;
  }
  page.styles.release(page.memory, style);
  cell.setStyleId(0);
  return true;
}

}  // namespace

size_t Terminal::printPlainRun(std::span<const uint32_t> cps) {
  if (!simd::isPlainCodepoint(cps.front())) return 0;
  Screen& s = screen();
  Cursor& cursor = s.cursor();
  if (!print_run::open(*this)) return 0;
  const uint16_t right_limit =
      cursor.x > scrolling_region.right ? cols : static_cast<uint16_t>(scrolling_region.right + 1);
  // The last column of the region is left to print, which sets the
  // pending-wrap flag there.
  if (cursor.x + 1u >= right_limit) return 0;
  const uint16_t x = cursor.x;
  Page& page = cursor.page_pin->pin().node->page;
  Row& row = *cursor.page_row;
  static_assert(sizeof(Cell) == sizeof(uint64_t));
  Cell* cells = &page.getCells(row)[x];
  const size_t len = std::min<size_t>(cps.size(), right_limit - 1u - x);
  const simd::CellRunBits bits = print_run::runBits(cursor);
  releaseOtherStyle(page, cells[0], cps[0], cursor.style_id);
  simd::CellRunResult run = simd::storePlainCells(&cells[0].word, cps.data(), len, bits);
  while (run.stored < len && releaseOtherStyle(page, cells[run.stored], cps[run.stored], cursor.style_id)) {
    const simd::CellRunResult part = simd::storePlainCells(&cells[run.stored].word, cps.data() + run.stored,
                                                           len - run.stored, bits);
    run.stored += part.stored;
    run.unstyled += part.unstyled;
  }
  if (run.stored == 0) return 0;
  if (cursor.style_id != 0) {
    // The cursor's style gains a reference for every unstyled cell it now covers.
    if (run.unstyled != 0) page.styles.use(page.memory, cursor.style_id, static_cast<uint16_t>(run.unstyled));
    row.setStyled(true);
  }
  row.setDirty(true);
  previous_char = cps[run.stored - 1];
  s.cursorToColumn(static_cast<uint16_t>(x + run.stored));
  return run.stored;
}

}  // namespace tvt
