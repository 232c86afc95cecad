// A position in the page list: a node, a row of its page and a column.
#pragma once

#include <cstdint>

namespace tvt {

struct PageNode;
struct PinWalk;

struct Pin {
  PageNode* node = nullptr;
  uint16_t y = 0;
  uint16_t x = 0;
  bool garbage = false;  // its row was discarded when the oldest page was recycled

  // n rows further down (up) along the list, same column. At the end of the
  // list the walk stops on its last (first) row and reports what was left.
  PinWalk down(uint64_t n) const;
  PinWalk up(uint64_t n) const;

  bool sameRow(const Pin& other) const { return node == other.node && y == other.y; }
  friend constexpr bool operator==(const Pin&, const Pin&) = default;
};

struct PinWalk {
  Pin pin;
  uint64_t remaining = 0;  // rows that could not be walked: 0 when the walk completed

  bool complete() const { return remaining == 0; }
};

}  // namespace tvt
