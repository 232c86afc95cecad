// Moving the viewport: glued to the active area, at the top of the history,
// or pinned to a history row.
#include "page/page_list.h"
#include "page/prompt_iterator.h"

namespace tvt {

// With max_size_ zero the viewport stays on the active area whatever was asked for, so none of the
// row and prompt walks below run.
void PageList::scroll(const Scroll& behaviour) {
  if (max_size_ == 0) {
    viewport_ = ViewportTag::Active;
    return;
  }
  switch (behaviour.tag) {
    case ScrollTag::Active: viewport_ = ViewportTag::Active; return;
    case ScrollTag::Top: viewport_ = ViewportTag::Top; return;
    case ScrollTag::Row: scrollToRow(behaviour.row); return;
    case ScrollTag::DeltaRow: scrollDeltaRow(behaviour.delta); return;
    case ScrollTag::DeltaPrompt: scrollDeltaPrompt(behaviour.delta); return;
    case ScrollTag::Pin: pinViewportAt(behaviour.pin); return;
  }
}

// The row'th row of the list, walking whole pages from the nearer end.
Pin PageList::pinAtRow(uint64_t row) const {
  // Callers pass a row below total_rows_. With pages of 26, 50 and 24 rows, row 70 is past the
  // middle of 100, so the walk starts at the end: from_end is 30, the last page takes 24 of it,
  // and the 6 left give y = 50 - 6 = 44 on the middle page.
  if (row < total_rows_ / 2) {
    for (PageNode* node = first_;; node = node->next) {
      if (row < node->page.size.rows || !node->next) return Pin{node, static_cast<uint16_t>(row), 0};
      row -= node->page.size.rows;
    }
  }
  uint64_t from_end = total_rows_ - row;  // at least 1
  for (PageNode* node = last_;; node = node->prev) {
    if (from_end <= node->page.size.rows || !node->prev) {
      return Pin{node, static_cast<uint16_t>(node->page.size.rows - from_end), 0};
    }
    from_end -= node->page.size.rows;
  }
}

// Leaves viewport_pin_row_offset_ alone: each caller has to reset, set or adjust it to match the
// new pin. The garbage mark is cleared because verifyPageList reports a viewport pin that carries
// it.
void PageList::setViewportPin(Pin pin) {
  pin.garbage = false;
  setTrackedPin(viewport_pin_, pin);
  viewport_ = ViewportTag::Pin;
}

void PageList::scrollToRow(uint64_t row) {
  if (row == 0) {
    viewport_ = ViewportTag::Top;
    return;
  }
  // The first row of the active area has index total_rows_ - rows_: with 1000 rows and 24 active,
  // row 976 and beyond mean the active area.
  if (row >= total_rows_ - rows_) {
    viewport_ = ViewportTag::Active;
    return;
  }
  // A known offset turns the jump into a short walk from the pin: from 290 to 300 is 10 rows down,
  // and scrollDeltaRow brings the offset to 300 itself.
  if (viewport_ == ViewportTag::Pin && viewport_pin_row_offset_) {
    scrollDeltaRow(static_cast<int64_t>(row) - static_cast<int64_t>(*viewport_pin_row_offset_));
    return;
  }
  setViewportPin(pinAtRow(row));
  viewport_pin_row_offset_ = row;
}

void PageList::scrollDeltaRow(int64_t delta) {
  if (viewport_ == ViewportTag::Pin) {
    const Pin at = viewport_pin_->pin();
    if (delta > 0) {
      const PinWalk walk = at.down(static_cast<uint64_t>(delta));
      // Running off the end or reaching the active area glues the viewport there. The offset is
      // then out of date, but scrollToRow reads it only while the tag is Pin.
      if (!walk.complete() || pinIsActive(walk.pin)) {
        viewport_ = ViewportTag::Active;
        return;
      }
      setViewportPin(Pin{walk.pin.node, walk.pin.y, at.x});
    } else if (delta < 0) {
      const PinWalk walk = at.up(static_cast<uint64_t>(-delta));
      if (!walk.complete()) {
        viewport_ = ViewportTag::Top;
        return;
      }
      setViewportPin(Pin{walk.pin.node, walk.pin.y, at.x});
    }
    // Unsigned wrap-around makes the cast of a negative delta subtract: 300 plus -10 gives 290.
    if (viewport_pin_row_offset_) *viewport_pin_row_offset_ += static_cast<uint64_t>(delta);
    return;
  }
  Pin candidate;
  if (viewport_ == ViewportTag::Top) {
    if (delta <= 0) return;
    candidate = Pin{first_, 0, 0}.down(static_cast<uint64_t>(delta)).pin;
  } else {
    if (delta >= 0) return;
    candidate = getTopLeft(PointTag::Active).up(static_cast<uint64_t>(-delta)).pin;
  }
  pinViewportAt(candidate);
}

// The row index of an arbitrary pin is unknown, so the cached offset is dropped rather than left
// describing the previous pin.
void PageList::pinViewportAt(Pin pin) {
  viewport_pin_row_offset_.reset();
  if (pinIsActive(pin)) {
    viewport_ = ViewportTag::Active;
  } else if (pin.node == first_ && pin.y == 0) {
    viewport_ = ViewportTag::Top;
  } else {
    setViewportPin(Pin{pin.node, pin.y, 0});
  }
}

void PageList::scrollDeltaPrompt(int64_t delta) {
  if (delta == 0) return;
  const Pin top = getTopLeft(PointTag::Viewport);
  std::optional<Pin> start;
  if (delta > 0) {
    PinWalk below = top.down(1);
    if (!below.complete()) return;
    // Starting on a prompt, its continuation rows are passed over first, so the search finds the
    // next prompt and not the rest of this one.
    if (top.node->page.getRow(top.y).semanticPrompt() != SemanticPrompt::None) {
      while (below.pin.node->page.getRow(below.pin.y).semanticPrompt() == SemanticPrompt::PromptContinuation) {
        below = below.pin.down(1);
        if (!below.complete()) return;
      }
    }
    start = below.pin;
  } else {
    const PinWalk above = top.up(1);
    if (!above.complete()) return;
    start = above.pin;
  }
  PromptIterator prompts(delta > 0 ? Direction::RightDown : Direction::LeftUp, *start, std::nullopt);
  std::optional<Pin> target;
  const uint64_t count = delta > 0 ? static_cast<uint64_t>(delta) : static_cast<uint64_t>(-delta);
  for (uint64_t i = 0; i < count; ++i) {
    const std::optional<Pin> found = prompts.next();
    // With fewer prompts than asked for, the viewport goes to the last one found; with none it
    // does not move.
    if (!found) break;
    target = found;
  }
  if (!target) return;
  viewport_pin_row_offset_.reset();
  if (pinIsActive(*target)) {
    viewport_ = ViewportTag::Active;
  } else {
    setViewportPin(*target);
  }
}

}  // namespace tvt
