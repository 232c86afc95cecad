// Widening every page without re-wrapping: in place when the page was laid
// out wide enough before, otherwise by copying its rows into pages of the new
// width (filling the spare rows of the page above first).
#include <algorithm>

#include "page/page_list.h"
#include "sys/log.h"

namespace tvt {

namespace {

bool spacerHeadAtEdge(const Page& page, uint16_t old_cols) {
  for (uint16_t y = 0; y < page.size.rows; ++y) {
    if (page.getCells(page.getRow(y))[old_cols - 1].wide() == Wide::SpacerHead) return true;
  }
  return false;
}

// Gives a destination row back: side data released, cells zeroed, no flags.
void dropRow(Page& page, uint16_t y) {
  Row& row = page.getRow(y);
  page.clearCells(row, 0, page.size.cols);
  row.word &= Row::kCellsMask;
}

// Copies source row y into a new last row of page; false (with the row
// given back) when its side data does not fit.
bool appendRow(Page& page, const Page& source, uint16_t y, bool keep_partial) {
  const uint16_t dst = page.size.rows++;
  Row& row = page.getRow(dst);
  const Row& src_row = source.getRow(y);
  const Expected<void, CloneError> cloned = page.cloneRowFrom(source, row, src_row, 0, page.size.cols);
  // A copy narrower than the row keeps the row's own wrap flags; these are
  // the source's.
  row.setWrap(src_row.wrap());
  row.setWrapContinuation(src_row.wrapContinuation());
  if (cloned) return true;
  log::warn("page_list", "unexpected cloneRowFrom failure during resizeWithoutReflowGrowCols: ", "error.",
            errorName(cloned.error()));
  if (keep_partial) return true;
  dropRow(page, dst);
  --page.size.rows;
  return false;
}

}  // namespace

Expected<void, PageListError> PageList::resizeWithoutReflowGrowCols(uint16_t cols) {
  const uint16_t old_cols = cols_;
  cols_ = cols;
  for (PageNode* node = first_; node;) {
    PageNode* next = node->next;
    if (Expected<void, PageListError> grown = growPageCols(node, old_cols); !grown) {
      // The pages widened so far go back to the old width: their extra
      // columns are still blank, so nothing is lost.
      shrinkCols(old_cols);
      return grown;
    }
    node = next;
  }
  return {};
}

Expected<void, PageListError> PageList::growPageCols(PageNode* node, uint16_t old_cols) {
  Page& page = node->page;
  if (page.capacity.cols >= cols_ && !spacerHeadAtEdge(page, old_cols)) {
    page.size.cols = cols_;
    return {};
  }
  const Capacity capacity = capacityAtWidth(page, cols_);
  const uint16_t rows = page.size.rows;
  PageNode* above = node->prev;
  uint16_t moved = 0;
  uint16_t above_base = 0;
  if (above) {
    Page& upper = above->page;
    above_base = upper.size.rows;
    const uint16_t spare = static_cast<uint16_t>(upper.capacity.rows - upper.size.rows);
    while (moved < std::min(spare, rows) && appendRow(upper, page, moved, false)) ++moved;
  }
  PageNode* first_new = nullptr;
  PageNode* after = above;
  for (uint16_t y = moved; y < rows;) {
    const Expected<PageNode*, PageListError> made = makeNode(capacity);
    if (!made) {
      for (PageNode* fresh = first_new; fresh && fresh != node;) {
        PageNode* following = fresh->next;
        unlink(fresh);
        destroyNode(fresh);
        fresh = following;
      }
      if (above) {
        for (uint16_t i = 0; i < moved; ++i) dropRow(above->page, static_cast<uint16_t>(above_base + i));
        above->page.size.rows = above_base;
      }
      return fail(made.error());
    }
    PageNode* fresh = *made;
    while (y < rows && fresh->page.size.rows < fresh->page.capacity.rows &&
           appendRow(fresh->page, page, y, fresh->page.size.rows == 0)) {
      ++y;
    }
    insertAfter(after, fresh);
    after = fresh;
    if (!first_new) first_new = fresh;
  }
  node->pins.takeEach([](Pin&) { return false; },
                      [&](TrackedPin* tracked) {
                        Pin& pin = tracked->pin_;
                        if (pin.y < moved) {
                          pin.node = above;
                          pin.y = static_cast<uint16_t>(above_base + pin.y);
                        } else {
                          uint16_t start = moved;
                          PageNode* target = first_new;
                          while (pin.y >= start + target->page.size.rows) {
                            start = static_cast<uint16_t>(start + target->page.size.rows);
                            target = target->next;
                          }
                          pin.node = target;
                          pin.y = static_cast<uint16_t>(pin.y - start);
                        }
                        pin.node->pins.push(tracked);
                      });
  const bool was_first = node == first_;
  unlink(node);
  if (was_first) raiseSerialMin(first_->serial);
  destroyNode(node);
  return {};
}

}  // namespace tvt
