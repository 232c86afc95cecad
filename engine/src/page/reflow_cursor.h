// The write position of a reflow in the page list being rebuilt: it makes
// rows and pages of the new width as old rows are copied into it, and
// carries each cell's grapheme, hyperlink and style into the page it lands
// in, enlarging that page (or moving the row to a fresh one) when they do
// not fit.
#pragma once

#include <cstdint>
#include <optional>

#include "page/capacity_adjustment.h"
#include "page/expected.h"
#include "page/page_list.h"

namespace tvt {

class ReflowCursor {
 public:
  // Writes into node, a one-row page that is the list's only page.
  ReflowCursor(PageList& list, PageNode* node) : list_(list), node_(node) {}

  // Copies old row y of source (its page's width) into the new layout.
  Expected<void, PageListError> reflowRow(PageNode* source, uint16_t y);

  PageNode* node() const { return node_; }
  uint16_t x() const { return x_; }
  uint16_t y() const { return y_; }
  uint64_t total() const { return total_; }

 private:
  enum class Placed : uint8_t { Advance, Again };

  Page& page() { return node_->page; }
  Row& row() { return page().getRow(y_); }
  Cell& cell() { return page().getCell(y_, x_); }
  uint16_t cols() const { return list_.cols_; }
  bool lastColumn() const { return x_ + 1 == cols(); }

  // The next destination row, in a new page of capacity when this one is full.
  Expected<void, PageListError> newRow(const Capacity& capacity);
  void advance();
  void movePinsAt(PageNode* source, uint16_t y, uint16_t x);
  Expected<uint16_t, PageListError> placeCell(PageNode* source, uint16_t y, uint16_t sx, const Capacity& capacity);
  Expected<Placed, PageListError> copyCell(const Page& source, const Cell& src, const Capacity& capacity);

  // Side data transfer of the cell under the cursor: Done (copied, or lost
  // for good after a logged failure), Skip the rest of the cell's data, or
  // place the cell Again in the page its row moved to.
  enum class Transfer : uint8_t { Done, Skip, Again };
  Expected<Transfer, PageListError> copyGrapheme(const Page& source, const Cell& src, const Capacity& capacity);
  Expected<Transfer, PageListError> copyHyperlink(const Page& source, const Cell& src, const Capacity& capacity);
  Expected<Transfer, PageListError> copyStyle(const Page& source, const Cell& src, const Capacity& capacity);
  // Replaces the destination page by one with field enlarged; Skip or Again
  // when it cannot grow any further.
  Expected<Transfer, PageListError> enlarge(std::optional<CapacityField> field, const Capacity& capacity);
  Expected<void, PageListError> moveLastRowToNewPage(const Capacity& capacity);

  PageList& list_;
  PageNode* node_;
  uint64_t new_rows_ = 0;  // row breaks owed but not yet made
  uint64_t total_ = 1;     // destination rows made so far
  uint16_t x_ = 0;
  uint16_t y_ = 0;
  bool pending_wrap_ = false;
  bool row_started_ = false;  // some old row has written into the current row
};

}  // namespace tvt
