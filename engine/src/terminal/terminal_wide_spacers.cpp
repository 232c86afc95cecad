// Before whole-row edits move cells between rows, wide characters cut by the
// left or right margin lose their glyph: half of one would otherwise travel
// without the other.
#include "terminal/terminal.h"

namespace tvt {

namespace {

bool anyGrapheme(std::span<const Cell> cells) {
  for (const Cell& cell : cells) {
    if (cell.hasGrapheme()) return true;
  }
  return false;
}

// The cell keeps its style and becomes a narrow cell without a code point.
void dropGlyph(Page& page, Row& row, Cell& cell) {
  if (cell.hasGrapheme()) {
    page.clearGrapheme(cell);
    if (!anyGrapheme(page.getCells(row))) row.setGrapheme(false);
  }
  cell.setCodepoint(0);
  cell.setWide(Wide::Narrow);
}

}  // namespace

void Terminal::clearWideSpacersAtMargins(Page& page, Row& row) {
  const std::span<Cell> cells = page.getCells(row);
  const uint16_t left = scrolling_region.left;
  const uint16_t right = scrolling_region.right;
  Cell& last = cells[cols - 1];
  if ((right + 1u == cols || left <= 1) && last.wide() == Wide::SpacerHead) last.setWide(Wide::Narrow);
  if (left > 0 && cells[left].wide() == Wide::SpacerTail) {
    dropGlyph(page, row, cells[left - 1]);
    cells[left].setWide(Wide::Narrow);
  }
  if (right + 1u < cols && cells[right].wide() == Wide::Wide) {
    dropGlyph(page, row, cells[right]);
    cells[right + 1].setWide(Wide::Narrow);
  }
}

}  // namespace tvt
