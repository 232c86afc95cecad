// Re-wrapping the whole list at a new width. The old pages are detached and
// streamed row by row into fresh pages; each old page is given back as soon
// as its last row is copied, so two full copies never exist at once.
#include <algorithm>

#include "page/page_list.h"
#include "page/reflow_cursor.h"

namespace tvt {

Expected<void, PageListError> PageList::reflow(uint16_t cols, std::optional<ResizeCursor> cursor) {
  const uint16_t old_cols = cols_;
  cols_ = cols;
  TrackedPin* cursor_pin = nullptr;
  uint64_t old_count = 0;
  uint64_t old_below = 0;
  if (cursor) {
    if (const std::optional<Pin> at = pin(Point{PointTag::Active, cursor->x, cursor->y})) {
      old_count = continuationRowsAbove(*at);
      const Expected<TrackedPin*, PageListError> tracked = trackPin(*at);
      if (!tracked) {
        cols_ = old_cols;
        return fail(tracked.error());
      }
      cursor_pin = *tracked;
      old_below = rows_ - 1u - cursor->y;
    }
  }
  const Expected<PageNode*, PageListError> made = makeNode(capacityAtWidth(first_->page, cols));
  if (!made) {
    if (cursor_pin) untrackPin(cursor_pin);
    cols_ = old_cols;
    return fail(made.error());
  }
  PageNode* old_first = first_;
  first_ = last_ = *made;
  (*made)->page.size.rows = 1;
  ReflowCursor out(*this, *made);
  const Expected<void, PageListError> copied = reflowPages(old_first, out);
  total_rows_ = out.total();
  raiseSerialMin(first_->serial);
  Expected<void, PageListError> result = copied;
  while (result && total_rows_ < rows_) {
    if (const Expected<PageNode*, PageListError> grown = grow(); !grown) result = fail(grown.error());
  }
  // An aborted reflow or growth leaves a shorter active area rather than
  // one with rows missing.
  rows_ = static_cast<uint16_t>(std::min<uint64_t>(rows_, total_rows_));
  fixViewportAfterResize();
  if (result && cursor_pin) result = keepCursorDistance(cursor_pin, old_count, old_below);
  if (cursor_pin) untrackPin(cursor_pin);
  return copied ? result : fail(PageListError::OutOfMemory);
}

Expected<void, PageListError> PageList::reflowPages(PageNode* old_first, ReflowCursor& out) {
  for (PageNode* old = old_first; old;) {
    PageNode* next = old->next;
    for (uint16_t y = 0; y < old->page.size.rows; ++y) {
      if (Expected<void, PageListError> row = out.reflowRow(old, y); !row) {
        releaseOldPages(old, out);
        return row;
      }
    }
    old->next = nullptr;
    releaseOldPages(old, out);
    old = next;
  }
  return {};
}

// Gives back old pages from old to the end of their chain. Pins still on
// them (only after an abort) go to the write position, a live row.
void PageList::releaseOldPages(PageNode* old, const ReflowCursor& out) {
  while (old) {
    PageNode* next = old->next;
    old->pins.takeEach([](Pin&) { return false; },
                       [&](TrackedPin* tracked) {
                         tracked->pin_ = Pin{out.node(), out.y(), out.x(), tracked->pin_.garbage};
                         out.node()->pins.push(tracked);
                       });
    destroyNode(old);
    old = next;
  }
}

uint64_t PageList::continuationRowsAbove(Pin at) const {
  const Pin top = getTopLeft(PointTag::Active);
  uint64_t count = 0;
  for (Pin row = at;; row = row.up(1).pin) {
    if (row.node->page.getRow(row.y).wrapContinuation()) ++count;
    if (row.sameRow(top) || !row.up(1).complete()) break;
  }
  return count;
}

// The cursor keeps its distance from the bottom, less the rows that
// wrapping added above it.
Expected<void, PageListError> PageList::keepCursorDistance(const TrackedPin* cursor, uint64_t old_count,
                                                          uint64_t old_below) {
  const std::optional<Point> at = pointFromPin(PointTag::Active, cursor->pin());
  if (!at) return {};
  const uint64_t new_count = continuationRowsAbove(cursor->pin());
  const uint64_t now_below = rows_ - 1u - at->y;
  const uint64_t grown = new_count > old_count ? new_count - old_count : 0;
  const uint64_t needed = old_below > grown ? old_below - grown : 0;
  for (uint64_t i = now_below; i < needed; ++i) {
    if (const Expected<PageNode*, PageListError> grown = grow(); !grown) return fail(grown.error());
  }
  return {};
}

void PageList::movePinsOnCell(PageNode* from, uint16_t y, uint16_t x, Pin to) {
  if (from->pins.empty()) return;
  from->pins.takeEach([&](Pin& pin) { return pin.y != y || pin.x != x; },
                      [&](TrackedPin* tracked) {
                        tracked->pin_.node = to.node;
                        tracked->pin_.y = to.y;
                        tracked->pin_.x = to.x;
                        to.node->pins.push(tracked);
                      });
}

void PageList::movePinsOnRow(PageNode* from, uint16_t y, PageNode* to, uint16_t to_y) {
  from->pins.takeEach([&](Pin& pin) { return pin.y != y; },
                      [&](TrackedPin* tracked) {
                        tracked->pin_.node = to;
                        tracked->pin_.y = to_y;
                        to->pins.push(tracked);
                      });
}

}  // namespace tvt
