// Insert blanks (ICH): shift the cells from the cursor to the right margin
// right, dropping those pushed past it, and blank the opened gap.
#include <algorithm>

#include "terminal/terminal.h"

namespace tvt {

void Terminal::insertBlanks(uint16_t count) {
  Screen& s = screen();
  Cursor& cursor = s.cursor();
  cursor.pending_wrap = false;
  const uint16_t left = scrolling_region.left;
  const uint16_t right = scrolling_region.right;
  if (cursor.x < left || cursor.x > right) return;

  Page& page = cursor.page_pin->pin().node->page;
  Row& row = *cursor.page_row;
  const std::span<Cell> cells = page.getCells(row);
  const uint16_t x = cursor.x;
  if (cells[x].wide() == Wide::SpacerTail) s.clearCells(page, row, x - 1u, 2);
  if (cells[right].wide() == Wide::Wide) s.clearCells(page, row, right, std::min<uint16_t>(2, cols - right));

  const uint16_t rem = static_cast<uint16_t>(right - x + 1);
  const uint16_t k = std::min(count, rem);
  if (k < rem) {
    const uint16_t last_kept = static_cast<uint16_t>(right - k);
    if (cells[last_kept].wide() == Wide::Wide) s.clearCells(page, row, last_kept, 2);
    for (int src = last_kept; src >= x; --src) {
      page.moveCells(row, static_cast<uint16_t>(src), row, static_cast<uint16_t>(src + k), 1);
    }
  }
  s.clearCells(page, row, x, k);
  row.setDirty(true);
}

}  // namespace tvt
