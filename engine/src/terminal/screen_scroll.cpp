// The scroll of an index on the bottom margin of a region that starts at the
// top of the screen and spans every column.
#include "page/page_node.h"
#include "terminal/screen.h"

namespace tvt {

namespace {
// Row words carry their cells, so rotating them moves rows with their side
// data inside one page: rows [first, last] move down one, last goes to first.
void rotateDown(Page& page, uint16_t first, uint16_t last) {
  Row* rows = &page.getRow(0);
  const Row moved = rows[last];
  for (uint16_t y = last; y > first; --y) rows[y] = rows[y - 1];
  rows[first] = moved;
}
}  // namespace

Expected<void, ScreenError> Screen::cursorDownScroll() {
  cursor_.page_row->setDirty(true);
  const uint64_t before = cursor_.page_pin->pin().node->serial;
  // The cursor ends on the row it was on; a replaced node may have reloaded
  // y from the pin in between, so it is set again before the pin moves.
  const uint16_t y = cursor_.y;
  if (no_scrollback) {
    if (auto discarded = discardTopRow(before); !discarded) return discarded;
  } else if (cursor_.y + 1u == pages_.rows()) {
    images_.dirty = true;
    const auto grown = pages_.grow();
    if (!grown) {
      adoptReplacedNode(before);
      return fail(ScreenError::OutOfMemory);
    }
    if (*grown == nullptr) {
      // The row fitted into the last page, the cursor's: no node changed.
      const Pin at = cursor_.page_pin->pin();
      moveCursorPin(Pin{at.node, static_cast<uint16_t>(at.y + 1), at.x});
    } else {
      adoptReplacedNode(before);
      cursor_.y = y;
      moveCursorPin(cursor_.page_pin->pin().down(1).pin);
    }
  } else {
    const auto grown = pages_.grow();
    adoptReplacedNode(before);
    if (!grown) return fail(ScreenError::OutOfMemory);
    cursor_.y = y;
    if (auto shifted = cursorDownShiftRows(); !shifted) return shifted;
    // The shift moved the cursor's pin alone; its row number follows it.
    reloadPosition();
  }
  cursor_.page_row->setDirty(true);
  if (cursor_.style_id != 0 && cursor_.style.bg_color.tag != ColorTag::None) {
    Page& page = cursorPage();
    fillBlank(page, *cursor_.page_row, 0, page.size.cols);
  }
  checkCursor();
  return {};
}

// A screen without scrollback has no history to lift rows into: the top row
// is dropped and the rows down to the cursor's move up, the ones below the
// cursor (below a bottom margin) staying where they are.
Expected<void, ScreenError> Screen::discardTopRow(uint64_t before) {
  images_.dirty = true;
  const uint16_t y = cursor_.y;
  if (y == 0) {
    Page& page = cursorPage();
    clearCells(page, *cursor_.page_row, 0, page.size.cols);
    return {};
  }
  const auto erased = pages_.eraseRowShiftUp(Point{PointTag::Active, 0, 0}, y);
  adoptReplacedNode(before);
  if (!erased) return fail(ScreenError::OutOfMemory);
  // The cursor's pin went up with its row; the cursor stays on its row,
  // which is the blank one now.
  cursor_.y = y;
  moveCursorPin(cursor_.page_pin->pin().down(1).pin);
  return {};
}

// The row rotated to the top of node belongs to the page above's last row
// position: it becomes a copy of that row. A page without room for the copy
// is replaced by a larger one once; the node holding the copy is returned.
Expected<PageNode*, ScreenError> Screen::copyLastRowAbove(PageNode* node) {
  for (int attempt = 0;; ++attempt) {
    Page& page = node->page;
    const Page& above = node->prev->page;
    Row& top = page.getRow(0);
    page.clearCells(top, 0, page.size.cols);
    const auto cloned =
        page.cloneRowFrom(above, top, above.getRow(static_cast<uint16_t>(above.size.rows - 1)), 0, page.size.cols);
    if (cloned) return node;
    if (attempt == 1) return fail(ScreenError::OutOfMemory);
    const auto larger = increaseCapacity(node, adjustmentFor(cloned.error()));
    if (!larger) return fail(larger.error());
    node = *larger;
  }
}

// After a grow lifted the active area: the cursor goes down one row and the
// rows from there to the end of the list go down one row, which leaves the
// cursor's row free and the rows below the margin where they were.
Expected<void, ScreenError> Screen::cursorDownShiftRows() {
  moveCursorPin(cursor_.page_pin->pin().down(1).pin);
  const Pin cursor = cursor_.page_pin->pin();
  const TrackedPin* cursor_pin = cursor_.page_pin;
  for (PageNode* node = pages_.last();; node = node->prev) {
    Page& page = node->page;
    const uint16_t first = node == cursor.node ? cursor.y : 0;
    const auto last = static_cast<uint16_t>(page.size.rows - 1);
    rotateDown(page, first, last);
    // Pins on the last row follow it to the next page's first row, which
    // already holds its copy; the list's own last row has nowhere to go.
    node->pins.takeEach(
        [&](Pin& p) {
          if (&p == &cursor_pin->pin() || p.y < first) return true;
          if (p.y < last || !node->next) {
            if (p.y < last) ++p.y;
            return true;
          }
          p.node = node->next;
          p.y = 0;
          return false;
        },
        [&](TrackedPin* moved) { node->next->pins.push(moved); });
    page.dirty = true;
    if (node == cursor.node) break;
    const auto copied = copyLastRowAbove(node);
    if (!copied) return fail(copied.error());
    node = *copied;
  }
  recomputeCursorCache();
  Page& page = cursorPage();
  clearCells(page, *cursor_.page_row, 0, page.size.cols);
  return {};
}

}  // namespace tvt
