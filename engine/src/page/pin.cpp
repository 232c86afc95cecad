/*
 * Moves a position through the linked pages a page at a time, so the cost grows with the pages
 * crossed, not the rows. Both directions report the shortfall when the list ends first.
 */
#include "page/pin.h"

#include <algorithm>

#include "page/page_node.h"

namespace tvt {

PinWalk Pin::down(uint64_t n) const {
  Pin moved = *this;
  const uint64_t below = uint64_t{node->page.size.rows} - 1 - y;
  if (n <= below) {
    moved.y = static_cast<uint16_t>(std::min<uint64_t>(y + n, 0xFFFF));
    return {moved, 0};
  }
  // Counts from 1 in the next page: with 10 rows, y 7 and n 5, below is 2 and left 3, giving row
  // 2.
  uint64_t left = n - below;
  for (PageNode* next = node->next; next; next = next->next) {
    moved.node = next;
    if (next->page.size.rows >= left) {
      moved.y = static_cast<uint16_t>(left - 1);
      return {moved, 0};
    }
    left -= next->page.size.rows;
  }
  moved.y = static_cast<uint16_t>(moved.node->page.size.rows - 1);
  return {moved, left};
}

PinWalk Pin::up(uint64_t n) const {
  Pin moved = *this;
  if (y >= n) {
    moved.y = static_cast<uint16_t>(y - n);
    return {moved, 0};
  }
  uint64_t left = n - y;
  for (PageNode* prev = node->prev; prev; prev = prev->prev) {
    moved.node = prev;
    if (prev->page.size.rows >= left) {
      moved.y = static_cast<uint16_t>(prev->page.size.rows - left);
      return {moved, 0};
    }
    left -= prev->page.size.rows;
  }
  // The list ran out, so left is at least 1.
  moved.y = 0;
  return {moved, left};
}

}  // namespace tvt
