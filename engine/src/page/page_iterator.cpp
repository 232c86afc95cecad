/*
 * Cuts the rows between two pins into one range per page, with next_ holding where the following
 * call resumes.
 */
#include "page/page_iterator.h"

#include "page/page_node.h"

namespace tvt {

bool PageChunk::fullPage() const { return start == 0 && end == node->page.size.rows; }

std::optional<PageChunk> PageIterator::next() {
  if (!next_) return std::nullopt;
  return direction_ == Direction::RightDown ? nextDown() : nextUp();
}

std::optional<PageChunk> PageIterator::nextDown() {
  const Pin at = *next_;
  if (!limit_ || limit_->node != at.node) {
    PageNode* following = at.node->next;
    next_ = following ? std::optional<Pin>(Pin{following, 0, 0}) : std::nullopt;
    return PageChunk{at.node, at.y, at.node->page.size.rows};
  }
  next_.reset();
  // A start already past the limit in the same page yields nothing: going down from row 5 to 3 is
  // empty.
  if (at.y > limit_->y) return std::nullopt;
  return PageChunk{at.node, at.y, static_cast<uint16_t>(limit_->y + 1)};
}

std::optional<PageChunk> PageIterator::nextUp() {
  const Pin at = *next_;
  if (!limit_ || limit_->node != at.node) {
    PageNode* previous = at.node->prev;
    // Going up, a page is entered at its last used row, 49 of 50.
    next_ = previous ? std::optional<Pin>(Pin{previous, static_cast<uint16_t>(previous->page.size.rows - 1), 0})
                     : std::nullopt;
    return PageChunk{at.node, 0, static_cast<uint16_t>(at.y + 1)};
  }
  next_.reset();
  if (at.y < limit_->y) return std::nullopt;
  // The limit row is included: from 7 up to 3 gives [3, 8).
  return PageChunk{at.node, limit_->y, static_cast<uint16_t>(at.y + 1)};
}

}  // namespace tvt
