// Dropping a page's dead styles in place: the style set's living items are
// renumbered densely and every styled cell takes its style's new id, so a
// set whose ids ran out has room again without laying out a new page.
#include "page/page.h"

namespace tvt {

void Page::compactStyles(std::span<uint16_t* const> held_ids) {
  styles.planCompaction(memory);
  for (uint16_t y = 0; y < size.rows; ++y) {
    Row& row = getRow(y);
    if (!row.styled()) continue;
    for (Cell& cell : getCells(row)) {
      if (cell.styleId() != 0) cell.setStyleId(styles.compactedId(memory, cell.styleId()));
    }
  }
  for (uint16_t* id : held_ids) {
    if (*id != 0) *id = styles.compactedId(memory, *id);
  }
  styles.finishCompaction(memory, {});
}

}  // namespace tvt
