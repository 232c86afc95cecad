/*
 * Finds prompts by scanning row marks up or down from a saved position. Each call takes current_,
 * looks for one prompt and stores the row where the following call resumes; an empty current_
 * means the walk has ended.
 */
#include "page/prompt_iterator.h"

#include "page/page_node.h"

namespace tvt {

namespace {

constexpr uint8_t kContinuation = 2;

uint8_t markOf(const Pin& pin) { return static_cast<uint8_t>(pin.node->page.getRow(pin.y).semanticPrompt()); }

std::optional<Pin> below(const Pin& pin) {
  const PinWalk walk = pin.down(1);
  return walk.complete() ? std::optional<Pin>(walk.pin) : std::nullopt;
}

std::optional<Pin> above(const Pin& pin) {
  const PinWalk walk = pin.up(1);
  return walk.complete() ? std::optional<Pin>(walk.pin) : std::nullopt;
}

Pin rowStart(Pin pin) {
  pin.x = 0;
  return pin;
}

}  // namespace

std::optional<Pin> PromptIterator::next() {
  if (!current_) return std::nullopt;
  return direction_ == Direction::RightDown ? nextDown() : nextUp();
}

std::optional<Pin> PromptIterator::nextDown() {
  Pin row = *current_;
  // Cleared first, so each early return below also ends the iteration.
  current_.reset();
  while (markOf(row) == 0) {
    if (isLimit(row)) return std::nullopt;
    const std::optional<Pin> next = below(row);
    if (!next) return std::nullopt;
    row = *next;
  }
  // Any non-zero mark counts here, so a walk starting inside a prompt reports that continuation
  // row.
  const Pin prompt = rowStart(row);
  if (isLimit(row)) return prompt;
  // Steps over the prompt's continuation rows, which would otherwise be returned as prompts by the
  // next call.
  std::optional<Pin> after = below(row);
  while (after && markOf(*after) == kContinuation) {
    if (isLimit(*after)) return prompt;
    after = below(*after);
  }
  current_ = after;
  return prompt;
}

std::optional<Pin> PromptIterator::nextUp() {
  Pin row = *current_;
  current_.reset();
  while (markOf(row) == 0) {
    if (isLimit(row)) return std::nullopt;
    const std::optional<Pin> prev = above(row);
    if (!prev) return std::nullopt;
    row = *prev;
  }
  if (markOf(row) != kContinuation && markOf(row) != 3) {
    current_ = above(row);
    return rowStart(row);
  }
  Pin topmost = row;
  // Climbs to the prompt's first row: marks 1, 2, 2 entered from the bottom give the row marked 1.
  for (;;) {
    if (isLimit(topmost)) return rowStart(topmost);
    const std::optional<Pin> prev = above(topmost);
    if (!prev) return rowStart(topmost);
    const uint8_t mark = markOf(*prev);
    if (mark == kContinuation) {
      topmost = *prev;
    } else if (mark == 0) {
      // No starting row exists above, so the topmost continuation stands in for it.
      current_ = prev;
      return rowStart(topmost);
    } else {
      current_ = above(*prev);
      return rowStart(*prev);
    }
  }
}

}  // namespace tvt
