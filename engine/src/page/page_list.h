// The storage of one screen: a doubly linked list of pages, oldest first,
// whose rows read top to bottom form the screen's whole content. The last
// `rows` rows are the active area, everything above is the history, bounded
// in bytes. The list owns pools for its nodes, standard page buffers and
// tracked pins, and keeps every tracked pin valid across its changes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "page/capacity_adjustment.h"
#include "page/expected.h"
#include "page/large_page_cache.h"
#include "page/object_pool.h"
#include "page/page_error.h"
#include "page/page_iterator.h"
#include "page/page_list_error.h"
#include "page/page_node.h"
#include "page/page_pool.h"
#include "page/pin.h"
#include "page/point.h"
#include "page/prompt_iterator.h"
#include "page/resize_options.h"
#include "page/row_iterator.h"
#include "page/scroll.h"
#include "page/tracked_pin.h"
#include "sys/allocator.h"

namespace tvt {

class ReflowCursor;

class PageList {
 public:
  explicit PageList(const Allocator& allocator);
  ~PageList() { deinit(); }
  PageList(const PageList&) = delete;
  PageList& operator=(const PageList&) = delete;

  // max_size: scrollback limit in bytes (0: no scrollback).
  Expected<void, PageListError> init(uint16_t cols, uint16_t rows, uint64_t max_size);
  void deinit();

  // Structure.
  PageNode* first() const { return first_; }
  PageNode* last() const { return last_; }
  uint16_t cols() const { return cols_; }
  uint16_t rows() const { return rows_; }
  uint64_t totalRows() const { return total_rows_; }
  uint64_t pageSize() const { return page_size_; }
  // Page memory resident for the list: its pages, kept large buffers and
  // idle pool buffers. The scrollback limit bounds it.
  uint64_t heldBytes() const;
  uint64_t maxSize() const { return max_size_; }
  uint64_t minMaxSize() const { return min_max_size_; }
  uint64_t pageSerial() const { return page_serial_; }
  uint64_t pageSerialMin() const { return page_serial_min_; }
  size_t trackedPinCount() const { return tracked_count_; }
  const PagePool& pagePool() const { return page_pool_; }

  // A node with one used row after node, for a page of capacity; the row
  // counts in totalRows.
  Expected<PageNode*, PageListError> createPage(const Capacity& capacity, PageNode* after);
  // Gives an unlinked node's page memory and the node back.
  void destroyNode(PageNode* node);
  // Moves tracked pins off a node that is about to leave the list.
  void fixPinsOnRemove(PageNode* node);
  // Removes a node; the caller adjusts the row count.
  void erasePage(PageNode* node);
  // Moves rows [split, end) of node into a new node of the same capacity right
  // after it, with their tracked pins except `stay`, which the caller moves.
  // The row count is unchanged; on failure the list is as it was.
  Expected<PageNode*, PageListError> splitNode(PageNode* node, uint16_t split, const TrackedPin* stay);

  // Tracked pins.
  Expected<TrackedPin*, PageListError> trackPin(Pin pin);
  void untrackPin(TrackedPin* pin);
  // Moves a tracked pin, possibly to another node.
  void setTrackedPin(TrackedPin* tracked, Pin pin);

  // Points and pins.
  Pin getTopLeft(PointTag tag) const;
  std::optional<Pin> getBottomRight(PointTag tag) const;
  std::optional<Pin> pin(Point point) const;
  std::optional<Point> pointFromPin(PointTag tag, Pin pin) const;
  // At or below the active area's top-left.
  bool pinIsActive(Pin pin) const;

  // Growth and erasing.
  // The node that was added or recycled; null when the row fitted into the
  // last page.
  Expected<PageNode*, PageListError> grow();
  // Erases the rows from the first one down to bottom (the whole history when
  // none); a bottom inside the active area stops at the last history row.
  void eraseRows(std::optional<Point> bottom);
  Expected<void, CloneError> eraseRowShiftUp(Point point, uint64_t limit);
  Expected<void, PageListError> scrollClear();

  // Replaces node's page by one with the field doubled (or the same
  // capacity, which compacts dead style and hyperlink ids).
  Expected<PageNode*, PageListError> increaseCapacity(PageNode* node, std::optional<CapacityField> field);

  // Resizing. On failure the list is still consistent, at a size between
  // the old and the new one that cols() and rows() report.
  Expected<void, PageListError> resize(const ResizeOptions& options);
  // Columns first (cut off or widened in place), then rows.
  Expected<void, PageListError> resizeWithoutReflow(const ResizeOptions& options);
  // Lays every logical line out again at cols, keeping the cursor's distance
  // from the bottom.
  Expected<void, PageListError> reflow(uint16_t cols, std::optional<ResizeCursor> cursor);

  // Iteration.
  PageIterator pageIterator(Direction direction, Pin start, std::optional<Pin> limit) const {
    return PageIterator(direction, start, limit);
  }
  PromptIterator promptIterator(Direction direction, Pin start, std::optional<Pin> limit) const {
    return PromptIterator(direction, start, limit);
  }
  RowIterator rowIterator(Direction direction, Point top_left, std::optional<Point> bottom_right) const {
    return RowIterator(*this, direction, top_left, bottom_right);
  }

  // Viewport.
  void scroll(const Scroll& behaviour);
  ViewportTag viewport() const { return viewport_; }
  const TrackedPin* viewportPin() const { return viewport_pin_; }
  std::optional<uint64_t> viewportPinRowOffset() const { return viewport_pin_row_offset_; }

 private:
  struct PageMemory {
    uint8_t* memory;
    size_t len;
  };

  static Capacity standardCapacityFor(uint16_t cols);
  // The capacity of a page added at the bottom: the standard one, with the
  // budgets the last page needed beyond it, so a stream rich in styles,
  // graphemes or hyperlinks does not grow every new page again.
  Capacity nextPageCapacity() const;
  uint64_t effectiveMaxSize() const { return std::max(max_size_, min_max_size_); }
  bool isPooled(size_t len) const { return len <= page_pool_.bufferSize(); }
  // The bytes a page of capacity takes from the list's memory.
  uint64_t pageLength(const Capacity& capacity) const;
  // What the limit leaves beside the held bytes and len more.
  uint64_t roomBeside(uint64_t len) const;
  // What the limit leaves the kept large buffers beside the pages, the idle
  // buffers and len more.
  uint64_t keptBudget(uint64_t len) const;
  Expected<PageMemory, PageListError> allocPageMemory(const Capacity& capacity);
  // Takes back an unlinked page's memory, zeroed: standard buffers into the
  // pool, larger ones into the cache while the list and the cache fit the
  // limit.
  void releasePageMemory(Page& page);
  // A detached node holding an initialised page with no used rows.
  Expected<PageNode*, PageListError> makeNode(const Capacity& capacity);
  Expected<void, PageListError> initPages(uint16_t cols, uint16_t rows);
  void insertAfter(PageNode* after, PageNode* node);
  void append(PageNode* node) { insertAfter(last_, node); }
  void unlink(PageNode* node);
  void raiseSerialMin(uint64_t candidate);
  void movePin(TrackedPin* tracked, PageNode* node, uint16_t y, uint16_t x);
  void movePinsTo(PageNode* from, PageNode* to, bool to_origin, bool garbage);

  std::optional<Capacity> reusedCapacity(const Page& page, const Capacity& wanted) const;
  std::optional<PageNode*> recycleFirstPage(const Capacity& capacity, uint64_t len);
  // Unlinks the first page for recycling: its rows leave the count, the
  // viewport and tracked pins move off it. False when the active area
  // needs its rows (nothing changed).
  bool detachFirstPage();
  void shiftPinsUp(PageNode* node, uint16_t first, uint16_t last, PageNode* into);
  Expected<PageNode*, CloneError> cloneRowAcross(PageNode* dst, PageNode* src);

  friend class ReflowCursor;
  static uint64_t minMaxSizeFor(uint16_t cols, uint16_t rows);
  // page's capacity re-fitted to cols, or (when not one row fits) its own
  // budgets at cols for as many rows as it holds.
  static Capacity capacityAtWidth(const Page& page, uint16_t cols);
  void shrinkCols(uint16_t cols);
  Expected<void, PageListError> resizeWithoutReflowGrowCols(uint16_t cols);
  Expected<void, PageListError> growPageCols(PageNode* node, uint16_t old_cols);
  Expected<void, PageListError> growRows(uint16_t rows, std::optional<ResizeCursor> cursor);
  void shrinkRows(uint16_t rows);
  void fixViewportAfterResize();
  // Reflows the old pages from old_first into the list the cursor writes.
  Expected<void, PageListError> reflowPages(PageNode* old_first, ReflowCursor& out);
  void releaseOldPages(PageNode* old, const ReflowCursor& out);
  uint64_t continuationRowsAbove(Pin pin) const;
  Expected<void, PageListError> keepCursorDistance(const TrackedPin* cursor, uint64_t old_count, uint64_t old_below);
  // Tracked pins at one cell (or on one row, columns kept) move elsewhere.
  void movePinsOnCell(PageNode* from, uint16_t y, uint16_t x, Pin to);
  void movePinsOnRow(PageNode* from, uint16_t y, PageNode* to, uint16_t to_y);

  void scrollToRow(uint64_t row);
  void scrollDeltaRow(int64_t delta);
  void scrollDeltaPrompt(int64_t delta);
  void pinViewportAt(Pin pin);
  void setViewportPin(Pin pin);
  Pin pinAtRow(uint64_t row) const;

  Allocator allocator_;
  ObjectPool<PageNode> node_pool_;
  PagePool page_pool_;
  LargePageCache large_pages_;
  ObjectPool<TrackedPin> pin_pool_;
  PageNode* first_ = nullptr;
  PageNode* last_ = nullptr;
  uint64_t page_serial_ = 0;
  uint64_t page_serial_min_ = 0;
  uint64_t page_size_ = 0;
  uint64_t max_size_ = 0;
  uint64_t min_max_size_ = 0;
  uint64_t total_rows_ = 0;
  size_t tracked_count_ = 0;
  TrackedPin* viewport_pin_ = nullptr;
  ViewportTag viewport_ = ViewportTag::Active;
  std::optional<uint64_t> viewport_pin_row_offset_;
  uint16_t cols_ = 0;
  uint16_t rows_ = 0;
};

// Inline: the cursor moves its pin on every printed run.
inline void PageList::movePin(TrackedPin* tracked, PageNode* node, uint16_t y, uint16_t x) {
  if (tracked->pin_.node != node) {
    tracked->pin_.node->pins.remove(tracked);
    node->pins.push(tracked);
  }
  tracked->pin_.node = node;
  tracked->pin_.y = y;
  tracked->pin_.x = x;
}

inline void PageList::setTrackedPin(TrackedPin* tracked, Pin pin) {
  movePin(tracked, pin.node, pin.y, pin.x);
  tracked->pin_.garbage = pin.garbage;
}

}  // namespace tvt
