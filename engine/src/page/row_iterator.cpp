/*
 * Resolves two points to pins, lets a PageIterator cut the span between them into per-page chunks,
 * and hands out one pin per row. The constructor loads the first chunk, and next() loads another
 * once the current one is used up.
 */
#include "page/row_iterator.h"

#include "page/page_list.h"

namespace tvt {

namespace {

PageIterator chunksBetween(const PageList& list, Direction direction, Point top_left,
                           std::optional<Point> bottom_right) {
  const std::optional<Pin> top = list.pin(top_left);
  const std::optional<Pin> bottom = bottom_right ? list.pin(*bottom_right) : list.getBottomRight(top_left.tag);
  if (!top || !bottom) return PageIterator(direction, std::nullopt, std::nullopt);
  if (direction == Direction::RightDown) return PageIterator(direction, top, bottom);
  // The iterator takes the walk's starting end first, so an upward walk swaps the pins.
  return PageIterator(direction, bottom, top);
}

}  // namespace

RowIterator::RowIterator(const PageList& list, Direction direction, Point top_left, std::optional<Point> bottom_right)
    : chunks_(chunksBetween(list, direction, top_left, bottom_right)), direction_(direction) {
  chunk_ = chunks_.next();
}

std::optional<Pin> RowIterator::next() {
  while (chunk_ && row_ >= chunk_->end - chunk_->start) {
    chunk_ = chunks_.next();
    row_ = 0;
  }
  if (!chunk_) return std::nullopt;
  // For a chunk with start 2 and end 5, walking down yields 2, 3, 4 and walking up yields 4, 3, 2.
  const uint16_t y = direction_ == Direction::RightDown ? static_cast<uint16_t>(chunk_->start + row_)
                                                         : static_cast<uint16_t>(chunk_->end - 1 - row_);
  ++row_;
  return Pin{chunk_->node, y, 0};
}

}  // namespace tvt
