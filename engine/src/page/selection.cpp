/*
 * Tells how a selection's ends lie relative to each other. A pin's y counts only within its own
 * page, so both ends are first turned into list-wide rows by summing the sizes of the pages before
 * them.
 */
#include "page/selection.h"

#include "page/page_node.h"

namespace tvt {

namespace {

struct Position {
  uint64_t row = 0;
  uint16_t col = 0;
};

// Row 0, column 0 when the pin's node is not in the list from first on.
Position positionOf(const Pin& pin, const PageNode* first) {
  uint64_t row = 0;
  for (const PageNode* node = first; node; node = node->next) {
    if (node == pin.node) return {row + pin.y, pin.x};
    row += node->page.size.rows;
  }
  return {};
}

}  // namespace

SelectionOrder Selection::order(const PageNode* first) const {
  const Position s = positionOf(start.pin(), first);
  const Position e = positionOf(end.pin(), first);
  if (!rectangle) {
    const bool forward = s.row < e.row || (s.row == e.row && s.col <= e.col);
    return forward ? SelectionOrder::Forward : SelectionOrder::Reverse;
  }
  // Start at row 5, column 2 with end at row 3, column 8 gives MirroredReverse; equal columns
  // count as unmirrored.
  if (s.row > e.row) return s.col >= e.col ? SelectionOrder::Reverse : SelectionOrder::MirroredReverse;
  if (s.row == e.row) return s.col > e.col ? SelectionOrder::Reverse : SelectionOrder::Forward;
  return s.col > e.col ? SelectionOrder::MirroredForward : SelectionOrder::Forward;
}

}  // namespace tvt
