// Growing the list by one row at the bottom, recycling the oldest page once
// the scrollback limit is reached, and pushing the active area into history.
#include <algorithm>

#include "page/page_list.h"

namespace tvt {

// The capacity the oldest page's memory is laid out again with to take a
// page of wanted's capacity: a page that grew keeps what it grew to as long
// as that covers every wanted budget, a standard buffer takes wanted when it
// fits. None: the memory cannot serve.
std::optional<Capacity> PageList::reusedCapacity(const Page& page, const Capacity& wanted) const {
  const Capacity& own = page.capacity;
  if (!isPooled(page.memory_len)) {
    const bool covers = own.cols == wanted.cols && own.rows >= wanted.rows && own.styles >= wanted.styles &&
                        own.hyperlink_bytes >= wanted.hyperlink_bytes &&
                        own.grapheme_bytes >= wanted.grapheme_bytes && own.string_bytes >= wanted.string_bytes;
    if (covers && Page::layout(own).total_size == page.memory_len) return own;
    return std::nullopt;
  }
  if (Page::layout(wanted).total_size <= page.memory_len) return wanted;
  return std::nullopt;
}

bool PageList::detachFirstPage() {
  PageNode* oldest = first_;
  const uint16_t oldest_rows = oldest->page.size.rows;
  if (total_rows_ - oldest_rows + 1 < rows_) return false;
  unlink(oldest);
  total_rows_ -= oldest_rows;
  if (viewport_ == ViewportTag::Pin && viewport_pin_row_offset_) {
    if (*viewport_pin_row_offset_ < oldest_rows) {
      viewport_ = ViewportTag::Top;
      viewport_pin_row_offset_.reset();
    } else {
      *viewport_pin_row_offset_ -= oldest_rows;
    }
  }
  movePinsTo(oldest, first_, true, true);
  viewport_pin_->pin_.garbage = false;
  return true;
}

// Reuses the first page as the new last page, for a page of capacity taking
// len bytes. None when the page must stay (the active area needs its rows)
// or could not serve; then the caller allocates a new page, and the oldest
// pages that a larger one would push over the limit are gone.
std::optional<PageNode*> PageList::recycleFirstPage(const Capacity& capacity, uint64_t len) {
  PageNode* oldest = first_;
  if (!detachFirstPage()) return std::nullopt;
  const std::optional<Capacity> reused = reusedCapacity(oldest->page, capacity);
  if (!reused) {
    destroyNode(oldest);
    while (first_ != last_ && page_size_ + len > effectiveMaxSize()) {
      oldest = first_;
      if (!detachFirstPage()) break;
      destroyNode(oldest);
    }
    raiseSerialMin(first_->serial);
    return std::nullopt;
  }
  oldest->page.zeroWrittenMemory();
  oldest->page = Page::init(oldest->page.memory, oldest->page.memory_len, *reused);
  oldest->page.size.rows = 1;
  const uint64_t old_serial = oldest->serial;
  oldest->serial = page_serial_++;
  append(oldest);
  ++total_rows_;
  raiseSerialMin(old_serial + 1);
  return oldest;
}

Expected<PageNode*, PageListError> PageList::grow() {
  Page& last = last_->page;
  if (last.size.rows < last.capacity.rows) {
    ++last.size.rows;
    ++total_rows_;
    return static_cast<PageNode*>(nullptr);
  }
  const Capacity capacity = nextPageCapacity();
  const uint64_t len = pageLength(capacity);
  if (first_ != last_ && page_size_ + len > effectiveMaxSize()) {
    if (const std::optional<PageNode*> recycled = recycleFirstPage(capacity, len)) return *recycled;
  }
  const Expected<PageNode*, PageListError> node = makeNode(capacity);
  if (!node) return node;
  (*node)->page.size.rows = 1;
  append(*node);
  ++total_rows_;
  return node;
}

Expected<void, PageListError> PageList::scrollClear() {
  const Pin top = getTopLeft(PointTag::Active);
  std::optional<uint64_t> lowest;
  Pin row = top;
  for (uint64_t y = 0; y < rows_; ++y) {
    const Page& page = row.node->page;
    const std::span<const Cell> cells = page.getCells(page.getRow(row.y));
    if (std::any_of(cells.begin(), cells.end(), [](const Cell& cell) { return cell.hasContent(); })) lowest = y;
    if (y + 1 < rows_) row = row.down(1).pin;
  }
  if (!lowest) return {};
  for (uint64_t y = 0; y <= *lowest; ++y) {
    if (const Expected<PageNode*, PageListError> grown = grow(); !grown) return fail(grown.error());
  }
  return {};
}

}  // namespace tvt
