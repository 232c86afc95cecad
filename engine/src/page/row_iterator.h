// Walks the rows between two points one row at a time, page chunk by page
// chunk.
#pragma once

#include <optional>

#include "page/page_iterator.h"
#include "page/pin.h"
#include "page/point.h"

namespace tvt {

class PageList;

class RowIterator {
 public:
  // From top_left to bottom_right (the last row of top_left's space when not
  // given). Yields nothing when either end is outside the list.
  RowIterator(const PageList& list, Direction direction, Point top_left, std::optional<Point> bottom_right);

  // The next row (column 0), or none at the end.
  std::optional<Pin> next();

 private:
  PageIterator chunks_;
  std::optional<PageChunk> chunk_;
  Direction direction_;
  uint16_t row_ = 0;  // next row of chunk_ to yield, counted in the walk's direction
};

}  // namespace tvt
