// Conversions between pins and points in the four coordinate spaces.
#include <algorithm>

#include "page/page_list.h"

namespace tvt {

// The Active corner is not stored; it is found by counting rows_ rows back from the end of the
// list, so it shifts by itself as rows are added or trimmed.
Pin PageList::getTopLeft(PointTag tag) const {
  switch (tag) {
    case PointTag::Screen:
    case PointTag::History: return Pin{first_, 0, 0};
    case PointTag::Viewport:
      if (viewport_ == ViewportTag::Top) return Pin{first_, 0, 0};
      if (viewport_ == ViewportTag::Pin) return Pin{viewport_pin_->pin().node, viewport_pin_->pin().y, 0};
      [[fallthrough]];
    case PointTag::Active: break;
  }
  // With rows_ 24, a last page of 10 rows leaves 14 to find; an 80-row page before it then gives y
  // = 66.
  uint64_t left = rows_;
  for (PageNode* node = last_; node; node = node->prev) {
    if (node->page.size.rows >= left) return Pin{node, static_cast<uint16_t>(node->page.size.rows - left), 0};
    left -= node->page.size.rows;
  }
  // The list holds fewer than rows_ rows, so the active area starts at its first row.
  return Pin{first_, 0, 0};
}

std::optional<Pin> PageList::getBottomRight(PointTag tag) const {
  const uint16_t x = static_cast<uint16_t>(cols_ - 1);
  switch (tag) {
    case PointTag::Screen:
    case PointTag::Active: return Pin{last_, static_cast<uint16_t>(last_->page.size.rows - 1), x};
    case PointTag::Viewport: {
      Pin bottom = getTopLeft(PointTag::Viewport).down(rows_ - 1u).pin;
      bottom.x = x;
      return bottom;
    }
    case PointTag::History: {
      const Pin active = getTopLeft(PointTag::Active);
      // The active area starts at the very first row, so there is no history and no row above to
      // step to.
      if (active.node == first_ && active.y == 0) return std::nullopt;
      Pin bottom = active.up(1).pin;
      bottom.x = x;
      return bottom;
    }
  }
  return std::nullopt;
}

std::optional<Pin> PageList::pin(Point point) const {
  if (point.x >= cols_) return std::nullopt;
  const Pin start = getTopLeft(point.tag);
  // The row is bounded only by the end of the list, not of the tagged area: a History point can
  // land on an active row, which eraseRows checks for.
  const PinWalk walk = start.down(point.y);
  if (!walk.complete()) return std::nullopt;
  return Pin{walk.pin.node, walk.pin.y, point.x};
}

std::optional<Point> PageList::pointFromPin(PointTag tag, Pin pin) const {
  const Pin start = getTopLeft(tag);
  if (pin.node == start.node) {
    if (pin.y < start.y) return std::nullopt;
    return Point{tag, pin.x, static_cast<uint32_t>(pin.y - start.y)};
  }
  // Rows from start to the end of its page: start.y 66 of 80 gives 14, so row 3 of the next page
  // becomes y = 17.
  uint64_t y = uint64_t{start.node->page.size.rows} - start.y;
  for (PageNode* node = start.node->next; node; node = node->next) {
    if (node == pin.node) {
      return Point{tag, pin.x, static_cast<uint32_t>(std::min<uint64_t>(y + pin.y, UINT32_MAX))};
    }
    y += node->page.size.rows;
  }
  // The walk only goes forward, so a pin on a page before the start has no point in this space.
  return std::nullopt;
}

bool PageList::pinIsActive(Pin pin) const {
  const Pin top = getTopLeft(PointTag::Active);
  if (pin.node == top.node) return pin.y >= top.y;
  for (PageNode* node = top.node->next; node; node = node->next) {
    if (node == pin.node) return true;
  }
  return false;
}

}  // namespace tvt
