// Appending code points to a cell's grapheme cluster.
#include "page/page_node.h"
#include "sys/log.h"
#include "terminal/screen.h"

namespace tvt {

namespace {
constexpr std::string_view kScope = "screen";

// Extra code points kept per cell. Real clusters (emoji sequences, stacked
// combining marks) stay far below this; beyond it further code points are
// dropped, so a program cannot make each append copy an ever longer cluster
// or fill a page's grapheme storage through one cell.
constexpr size_t kMaxGraphemeCodepoints = 64;

struct CellPlace {
  PageNode* node;
  uint16_t y;
  uint16_t x;
};

std::optional<CellPlace> inRow(PageNode* node, uint16_t y, const Cell& cell) {
  Page& page = node->page;
  const std::span<Cell> cells = page.getCells(page.getRow(y));
  if (&cell < cells.data() || &cell >= cells.data() + cells.size()) return std::nullopt;
  return CellPlace{node, y, static_cast<uint16_t>(&cell - cells.data())};
}

// The node, row and column of a cell in the cursor's page or the page above.
// The cell is nearly always on the cursor's row or the one above it (a
// cluster continued after a wrap), so those are tried before the scan.
std::optional<CellPlace> locate(Pin cursor, const Cell& cell) {
  if (const auto here = inRow(cursor.node, cursor.y, cell)) return here;
  if (cursor.y > 0) {
    if (const auto above = inRow(cursor.node, static_cast<uint16_t>(cursor.y - 1), cell)) return above;
  }
  PageNode* const cursor_node = cursor.node;
  for (PageNode* node : {cursor_node, cursor_node->prev}) {
    if (!node) continue;
    Page& page = node->page;
    for (uint16_t y = 0; y < page.size.rows; ++y) {
      const std::span<Cell> cells = page.getCells(page.getRow(y));
      if (&cell >= cells.data() && &cell < cells.data() + cells.size()) {
        return CellPlace{node, y, static_cast<uint16_t>(&cell - cells.data())};
      }
    }
  }
  return std::nullopt;
}
}  // namespace

Expected<void, ScreenError> Screen::appendGrapheme(Cell& cell, uint32_t cp) {
  const std::optional<CellPlace> place = locate(cursor_.page_pin->pin(), cell);
  if (!place) return fail(ScreenError::OutOfMemory);
  Page& page = place->node->page;
  if (const auto existing = cell.hasGrapheme() ? page.lookupGrapheme(cell) : std::nullopt;
      existing && existing->size() >= kMaxGraphemeCodepoints) {
    return {};
  }
  if (page.appendGrapheme(page.getRow(place->y), cell, cp)) return {};
  const auto grown = increaseCapacity(place->node, CapacityField::GraphemeBytes);
  if (!grown) return fail(grown.error());
  Page& larger = (*grown)->page;
  if (larger.appendGrapheme(larger.getRow(place->y), larger.getCell(place->y, place->x), cp)) {
    checkCursor();
    return {};
  }
  log::err(kScope, "grapheme append failed after capacity increase");
  return fail(ScreenError::OutOfMemory);
}

}  // namespace tvt
