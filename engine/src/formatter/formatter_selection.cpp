/*
 * Ties a selection to pages that may since have gone. capture records the serial of each end's
 * page, and resolve later yields a range only if both ends still match, with the corners put in
 * top-left to bottom-right order.
 */
#include "formatter/formatter_selection.h"

#include "page/page_node.h"
#include "page/selection.h"

namespace tvt::formatter {

namespace {

// Compares addresses only; the serial is read from the list's own node, so a stale pointer is
// never followed.
std::optional<uint64_t> serialIn(const PageList& pages, const PageNode* node) {
  for (const PageNode* n = pages.first(); n; n = n->next) {
    if (n == node) return n->serial;
  }
  return std::nullopt;
}

std::optional<Pin> pinIn(const PageList& pages, const SelectionPoint& point) {
  // The empty test is needed because two missing serials would compare equal. Only after a match
  // is point.node read.
  if (!point.serial || serialIn(pages, point.node) != point.serial) return std::nullopt;
  const PageSize size = point.node->page.size;
  if (point.x >= size.cols || point.y >= size.rows) return std::nullopt;
  return Pin{point.node, point.y, point.x};
}

}  // namespace

SelectionPoint FormatterSelection::capture(const Terminal& terminal, PageNode* node, uint16_t x, uint16_t y) {
  SelectionPoint point{node, std::nullopt, x, y};
  for (const ScreenKey key : {ScreenKey::Primary, ScreenKey::Alternate}) {
    const Screen* screen = terminal.screens.get(key);
    if (!screen) continue;
    point.serial = serialIn(screen->pages(), node);
    if (point.serial) break;
  }
  return point;
}

std::optional<ContentRange> FormatterSelection::resolve(const PageList& pages) const {
  const std::optional<Pin> s = pinIn(pages, start);
  const std::optional<Pin> e = pinIn(pages, end);
  if (!s || !e) return std::nullopt;
  const Selection selection{{*s}, {*e}, rectangle};
  switch (selection.order(pages.first())) {
    case SelectionOrder::Forward: return ContentRange{*s, *e, rectangle};
    case SelectionOrder::Reverse: return ContentRange{*e, *s, rectangle};
    // Rectangles whose upper end lies to the right of the lower one.
    case SelectionOrder::MirroredForward:
      // The ends swap columns but keep their rows: column 9, row 2 and column 3, row 5 become
      // column 3, row 2 and column 9, row 5.
      return ContentRange{Pin{s->node, s->y, e->x}, Pin{e->node, e->y, s->x}, rectangle};
    case SelectionOrder::MirroredReverse:
      return ContentRange{Pin{e->node, e->y, s->x}, Pin{s->node, s->y, e->x}, rectangle};
  }
  return std::nullopt;
}

}  // namespace tvt::formatter
