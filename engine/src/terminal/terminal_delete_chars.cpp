// Delete characters (DCH): shift the cells right of the deleted ones left up
// to the right margin and blank the columns freed there.
#include <algorithm>

#include "terminal/terminal.h"

namespace tvt {

void Terminal::deleteChars(uint16_t count) {
  Screen& s = screen();
  Cursor& cursor = s.cursor();
  const uint16_t x = cursor.x;
  const uint16_t right = scrolling_region.right;
  if (count == 0 || x < scrolling_region.left || x > right) return;
  const uint16_t rem = static_cast<uint16_t>(right - x + 1);
  const uint16_t k = std::min(count, rem);
  s.splitWideAtEdges(x);
  s.splitWideAtEdges(static_cast<uint16_t>(x + k));
  s.splitWideAtEdges(static_cast<uint16_t>(right + 1));

  Page& page = cursor.page_pin->pin().node->page;
  Row& row = *cursor.page_row;
  for (uint16_t src = static_cast<uint16_t>(x + k); src <= right; ++src) {
    page.moveCells(row, src, row, static_cast<uint16_t>(src - k), 1);
  }
  s.clearCells(page, row, static_cast<uint16_t>(right - k + 1), k);
  s.cursorResetWrap();
  cursor.page_row->setDirty(true);
}

}  // namespace tvt
