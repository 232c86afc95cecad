// Erasing rows from the top of the list and shifting rows of a region up.
// Rows move inside a page by exchanging row words, never by copying cells.
#include <algorithm>

#include "page/page_iterator.h"
#include "page/page_list.h"

namespace tvt {

namespace {

Row* rowWords(Page& page) { return page.rows.ptr(page.memory); }

// Rows [first, last] move up one; the row at first ends at last.
void rotateUp(Page& page, uint16_t first, uint16_t last) {
  Row* rows = rowWords(page);
  std::rotate(rows + first, rows + first + 1, rows + last + 1);
  page.dirty = true;
}

// Releases the row's side data and leaves it blank with no flag but dirty.
void blankRow(Page& page, uint16_t y, bool dirty) {
  Row& row = page.getRow(y);
  page.clearCells(row, 0, page.size.cols);
  row.word &= Row::kCellsMask;
  row.setDirty(dirty);
}

// Drops the first n rows of a page that keeps some: the rest move to the top.
void eraseTopRows(PageNode* node, uint16_t n) {
  Page& page = node->page;
  Row* rows = rowWords(page);
  std::rotate(rows, rows + n, rows + page.size.rows);
  const uint16_t kept = static_cast<uint16_t>(page.size.rows - n);
  for (uint16_t y = 0; y < kept; ++y) rows[y].setDirty(true);
  for (uint16_t y = kept; y < page.size.rows; ++y) blankRow(page, y, false);
  page.size.rows = kept;
  node->pins.forEach([n](Pin& pin) {
    if (pin.y < n) {
      pin.y = pin.x = 0;
    } else {
      pin.y = static_cast<uint16_t>(pin.y - n);
    }
  });
}

}  // namespace

void PageList::eraseRows(std::optional<Point> bottom_point) {
  std::optional<Pin> bottom = bottom_point ? pin(*bottom_point) : getBottomRight(PointTag::History);
  // Only history rows go: the active area always keeps its rows.
  if (bottom && pinIsActive(*bottom)) bottom = getBottomRight(PointTag::History);
  if (!bottom) return;
  PageIterator chunks(Direction::RightDown, Pin{first_, 0, 0}, *bottom);
  uint64_t erased = 0;
  while (const std::optional<PageChunk> chunk = chunks.next()) {
    erased += chunk->end;
    if (chunk->fullPage()) {
      erasePage(chunk->node);
    } else {
      eraseTopRows(chunk->node, chunk->end);
    }
  }
  total_rows_ -= erased;
  switch (viewport_) {
    case ViewportTag::Active: break;
    case ViewportTag::Top:
      if (getTopLeft(PointTag::Active).sameRow(Pin{first_, 0, 0})) viewport_ = ViewportTag::Active;
      break;
    case ViewportTag::Pin:
      if (pinIsActive(viewport_pin_->pin())) {
        viewport_ = ViewportTag::Active;
        viewport_pin_row_offset_.reset();
      } else if (viewport_pin_row_offset_) {
        if (*viewport_pin_row_offset_ < erased) {
          viewport_ = ViewportTag::Top;
          viewport_pin_row_offset_.reset();
        } else {
          *viewport_pin_row_offset_ -= erased;
        }
      }
      break;
  }
}

// Pins on rows [first, last] of node move up one row. A pin on row 0 moves to
// the last row of into, or stays at row 0, column 0 when into is null.
void PageList::shiftPinsUp(PageNode* node, uint16_t first, uint16_t last, PageNode* into) {
  const Pin* viewport = viewport_pin_ ? &viewport_pin_->pin() : nullptr;
  bool viewport_moved = false;
  node->pins.takeEach(
      [&](Pin& pin) {
        if (pin.y < first || pin.y > last) return true;
        if (pin.y > 0) {
          pin.y = static_cast<uint16_t>(pin.y - 1);
          viewport_moved |= &pin == viewport;
          return true;
        }
        if (!into) {
          pin.x = 0;
          return true;
        }
        viewport_moved |= &pin == viewport;
        return false;
      },
      [&](TrackedPin* tracked) {
        tracked->pin_.node = into;
        tracked->pin_.y = static_cast<uint16_t>(into->page.size.rows - 1);
        into->pins.push(tracked);
      });
  if (viewport_moved && viewport_ == ViewportTag::Pin && viewport_pin_row_offset_ && *viewport_pin_row_offset_ > 0) {
    --*viewport_pin_row_offset_;
  }
}

// Copies src's first row into dst's last row, enlarging dst's page while a
// budget of it runs out. On a final failure the destination row is left
// blank, so no row is ever duplicated. The (possibly replaced) dst node.
Expected<PageNode*, CloneError> PageList::cloneRowAcross(PageNode* dst, PageNode* src) {
  bool compacted = false;
  for (;;) {
    Page& page = dst->page;
    const uint16_t y = static_cast<uint16_t>(page.size.rows - 1);
    const Expected<void, CloneError> cloned =
        page.cloneRowFrom(src->page, page.getRow(y), src->page.getRow(0), 0, page.size.cols);
    if (cloned) return dst;
    const std::optional<CapacityField> field = adjustmentFor(cloned.error());
    Expected<PageNode*, PageListError> larger = fail(PageListError::OutOfSpace);
    if (field || !compacted) larger = increaseCapacity(dst, field);
    compacted |= !field;
    if (!larger) {
      blankRow(dst->page, y, true);
      return fail(cloned.error());
    }
    dst = *larger;
  }
}

Expected<void, CloneError> PageList::eraseRowShiftUp(Point point, uint64_t limit) {
  const std::optional<Pin> at = pin(point);
  if (!at) return {};
  PageNode* node = at->node;
  const uint16_t y = at->y;
  blankRow(node->page, y, true);
  if (limit < uint64_t{node->page.size.rows} - y) {
    const uint16_t last = static_cast<uint16_t>(y + limit);
    rotateUp(node->page, y, last);
    shiftPinsUp(node, y, last, nullptr);
    return {};
  }
  const uint16_t node_last = static_cast<uint16_t>(node->page.size.rows - 1);
  rotateUp(node->page, y, node_last);
  shiftPinsUp(node, y, node_last, nullptr);
  // Rows of the region still below the blank row: it ends at row remaining
  // of a following node.
  uint64_t remaining = limit - (uint64_t{node->page.size.rows} - y);
  PageNode* previous = node;
  for (PageNode* next = node->next; next; next = next->next) {
    const Expected<PageNode*, CloneError> into = cloneRowAcross(previous, next);
    if (!into) return fail(into.error());
    previous = *into;
    Page& page = next->page;
    if (remaining < page.size.rows) {
      const uint16_t last = static_cast<uint16_t>(remaining);
      blankRow(page, 0, true);
      rotateUp(page, 0, last);
      shiftPinsUp(next, 0, last, previous);
      return {};
    }
    const uint16_t next_last = static_cast<uint16_t>(page.size.rows - 1);
    rotateUp(page, 0, next_last);
    shiftPinsUp(next, 0, next_last, previous);
    remaining -= page.size.rows;
    previous = next;
  }
  // The list ended first: its last row still holds the row moved up from it.
  blankRow(last_->page, static_cast<uint16_t>(last_->page.size.rows - 1), true);
  return {};
}

}  // namespace tvt
