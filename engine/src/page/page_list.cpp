#include "page/page_list.h"

#include <algorithm>
#include <cstring>

namespace tvt {

namespace {

constexpr size_t kPreallocNodes = 4;
constexpr size_t kPreallocPages = 4;
constexpr size_t kPreallocPins = 8;
// Rows of the standard capacity when it cannot be re-fitted to the columns.
constexpr uint16_t kFallbackRows = 215;

}  // namespace

PageList::PageList(const Allocator& allocator)
    : allocator_(allocator),
      node_pool_(allocator),
      page_pool_(kStandardPageSize),
      large_pages_(allocator),
      pin_pool_(allocator) {}

Capacity PageList::standardCapacityFor(uint16_t cols) {
  const Expected<Capacity, PageError> adjusted = kStandardCapacity.adjust(cols);
  if (adjusted) return *adjusted;
  Capacity fallback = kStandardCapacity;
  fallback.cols = cols;
  fallback.rows = kFallbackRows;
  return fallback;
}

Capacity PageList::capacityAtWidth(const Page& page, uint16_t cols) {
  if (const Expected<Capacity, PageError> adjusted = page.capacity.adjust(cols)) return *adjusted;
  Capacity own = page.capacity;
  own.cols = cols;
  own.rows = std::min(own.rows, page.size.rows);
  return own;
}

// The smallest scrollback limit ever applied: room for the active area and
// one spare page, so growth can always recycle.
uint64_t PageList::minMaxSizeFor(uint16_t cols, uint16_t rows) {
  const uint64_t rows_per_page = standardCapacityFor(cols).rows;
  if (rows_per_page == 0) return 0;
  if (rows_per_page >= rows) return 2 * kStandardPageSize;
  return (uint64_t{rows} - 1) / rows_per_page * kStandardPageSize + 2 * kStandardPageSize;
}

Capacity PageList::nextPageCapacity() const {
  Capacity next = standardCapacityFor(cols_);
  const Page& last = last_->page;
  if (last.capacity.cols != cols_) return next;
  // A budget is carried over only while the last page holds more than a
  // standard page could, so plain output after a burst goes back to the
  // standard size.
  static constexpr PageLayout kStandard = PageLayout::of(kStandardCapacity);
  if (last.styles.living() >= kStandard.styles.items_capacity) next.styles = std::max(next.styles, last.capacity.styles);
  if (last.grapheme_map.count(last.memory) >= kStandard.grapheme_map.slot_count / 2) {
    next.grapheme_bytes = std::max(next.grapheme_bytes, last.capacity.grapheme_bytes);
  }
  if (last.hyperlink_set.living() >= kStandard.hyperlink_set.items_capacity) {
    next.hyperlink_bytes = std::max(next.hyperlink_bytes, last.capacity.hyperlink_bytes);
    next.string_bytes = std::max(next.string_bytes, last.capacity.string_bytes);
  }
  return next;
}

Expected<void, PageListError> PageList::init(uint16_t cols, uint16_t rows, uint64_t max_size) {
  deinit();
  cols_ = cols;
  rows_ = rows;
  max_size_ = max_size;
  min_max_size_ = minMaxSizeFor(cols, rows);
  // The page buffers the limit allows are mapped together, so the first
  // fill of the scrollback lies in one run of huge pages.
  if (!node_pool_.reserve(kPreallocNodes) || !page_pool_.reserve(kPreallocPages, effectiveMaxSize()) ||
      !pin_pool_.reserve(kPreallocPins)) {
    deinit();
    return fail(PageListError::OutOfMemory);
  }
  if (Expected<void, PageListError> made = initPages(cols, rows); !made) {
    deinit();
    return made;
  }
  const Expected<TrackedPin*, PageListError> viewport_pin = trackPin(Pin{first_, 0, 0});
  if (!viewport_pin) {
    deinit();
    return fail(PageListError::OutOfMemory);
  }
  viewport_pin_ = *viewport_pin;
  viewport_ = ViewportTag::Active;
  viewport_pin_row_offset_.reset();
  total_rows_ = rows;
  page_serial_min_ = 0;
  return {};
}

void PageList::deinit() {
  for (PageNode* node = first_; node; node = node->next) {
    if (!isPooled(node->page.memory_len)) large_pages_.freeBuffer(node->page.memory, node->page.memory_len);
  }
  first_ = last_ = nullptr;
  viewport_pin_ = nullptr;
  tracked_count_ = 0;
  page_size_ = 0;
  total_rows_ = 0;
  page_serial_ = 0;
  page_serial_min_ = 0;
  node_pool_.release();
  page_pool_.release();
  large_pages_.release();
  pin_pool_.release();
}

uint64_t PageList::pageLength(const Capacity& capacity) const {
  const uint64_t len = Page::layout(capacity).total_size;
  return isPooled(len) ? page_pool_.bufferSize() : len;
}

uint64_t PageList::heldBytes() const { return page_size_ + large_pages_.keptBytes() + page_pool_.idleBytes(); }

uint64_t PageList::roomBeside(uint64_t len) const {
  const uint64_t held = heldBytes() + len;
  const uint64_t limit = effectiveMaxSize();
  return limit > held ? limit - held : 0;
}

uint64_t PageList::keptBudget(uint64_t len) const {
  const uint64_t needed = page_size_ + page_pool_.idleBytes() + len;
  const uint64_t limit = effectiveMaxSize();
  return limit > needed ? limit - needed : 0;
}

// Fresh memory is only taken once the kept large buffers left room for it.
Expected<PageList::PageMemory, PageListError> PageList::allocPageMemory(const Capacity& capacity) {
  const size_t len = Page::layout(capacity).total_size;
  if (isPooled(len)) {
    // An idle buffer is resident already; a fresh one needs the room.
    if (page_pool_.idleBytes() == 0) large_pages_.trim(keptBudget(kStandardPageSize));
    uint8_t* memory = page_pool_.take(roomBeside(0));
    if (!memory) return fail(PageListError::OutOfMemory);
    return PageMemory{memory, page_pool_.bufferSize()};
  }
  if (uint8_t* kept = large_pages_.take(len)) return PageMemory{kept, len};
  large_pages_.trim(keptBudget(len));
  void* memory = allocator_.alloc(len, alignLog2(kPageAlignment));
  if (!memory) return fail(PageListError::OutOfMemory);
  std::memset(memory, 0, len);
  return PageMemory{static_cast<uint8_t*>(memory), len};
}

void PageList::releasePageMemory(Page& page) {
  // Idle and kept buffers stay resident only while they fit the scrollback
  // limit beside the list.
  const bool fits = heldBytes() + page.memory_len <= effectiveMaxSize();
  if (isPooled(page.memory_len)) {
    if (!fits) {
      page_pool_.giveUnbacked(page.memory);
      return;
    }
    page.zeroWrittenMemory();
    page_pool_.give(page.memory);
    return;
  }
  // The page knows what it wrote: clearing that is far less than the block.
  page.zeroWrittenMemory();
  large_pages_.give(page.memory, page.memory_len, keptBudget(0));
}

Expected<PageNode*, PageListError> PageList::makeNode(const Capacity& capacity) {
  PageNode* node = node_pool_.take();
  if (!node) return fail(PageListError::OutOfMemory);
  const Expected<PageMemory, PageListError> memory = allocPageMemory(capacity);
  if (!memory) {
    node_pool_.give(node);
    return fail(memory.error());
  }
  node->page = Page::init(memory->memory, memory->len, capacity);
  node->serial = page_serial_++;
  page_size_ += memory->len;
  return node;
}

Expected<void, PageListError> PageList::initPages(uint16_t cols, uint16_t rows) {
  const Capacity capacity = standardCapacityFor(cols);
  uint32_t remaining = rows;
  do {
    const Expected<PageNode*, PageListError> node = makeNode(capacity);
    if (!node) return fail(node.error());  // init's deinit frees what was made
    (*node)->page.size.rows = static_cast<uint16_t>(std::min<uint32_t>(remaining, capacity.rows));
    remaining -= (*node)->page.size.rows;
    append(*node);
  } while (remaining > 0);
  return {};
}

Expected<PageNode*, PageListError> PageList::createPage(const Capacity& capacity, PageNode* after) {
  const Expected<PageNode*, PageListError> node = makeNode(capacity);
  if (!node) return node;
  (*node)->page.size.rows = 1;
  insertAfter(after, *node);
  ++total_rows_;  // keeps the row count the sum of used rows; reflow recounts anyway
  return node;
}

void PageList::insertAfter(PageNode* after, PageNode* node) {
  node->prev = after;
  node->next = after ? after->next : first_;
  if (node->next) node->next->prev = node;
  else last_ = node;
  if (after) after->next = node;
  else first_ = node;
}

void PageList::unlink(PageNode* node) {
  if (node->prev) node->prev->next = node->next;
  else first_ = node->next;
  if (node->next) node->next->prev = node->prev;
  else last_ = node->prev;
  node->prev = node->next = nullptr;
}

void PageList::destroyNode(PageNode* node) {
  page_size_ -= node->page.memory_len;
  releasePageMemory(node->page);
  node_pool_.give(node);
}

void PageList::movePinsTo(PageNode* from, PageNode* to, bool to_origin, bool garbage) {
  from->pins.takeEach([](Pin&) { return false; },
                      [&](TrackedPin* tracked) {
                        tracked->pin_.node = to;
                        if (to_origin) tracked->pin_.y = tracked->pin_.x = 0;
                        if (garbage) tracked->pin_.garbage = true;
                        to->pins.push(tracked);
                      });
}

void PageList::fixPinsOnRemove(PageNode* node) {
  PageNode* target = node->prev ? node->prev : node->next;
  if (target) movePinsTo(node, target, true, false);
}

void PageList::raiseSerialMin(uint64_t candidate) {
  // A replaced page takes a new serial in place, so serials need not rise
  // along the list: never claim more than the lowest one still in it.
  for (const PageNode* node = first_; node; node = node->next) candidate = std::min(candidate, node->serial);
  page_serial_min_ = std::max(page_serial_min_, candidate);
}

void PageList::erasePage(PageNode* node) {
  const bool was_first = node == first_;
  fixPinsOnRemove(node);
  unlink(node);
  if (was_first && first_) raiseSerialMin(first_->serial);
  destroyNode(node);
}

Expected<TrackedPin*, PageListError> PageList::trackPin(Pin pin) {
  TrackedPin* tracked = pin_pool_.take();
  if (!tracked) return fail(PageListError::OutOfMemory);
  tracked->pin_ = pin;
  pin.node->pins.push(tracked);
  ++tracked_count_;
  return tracked;
}

void PageList::untrackPin(TrackedPin* tracked) {
  tracked->pin_.node->pins.remove(tracked);
  --tracked_count_;
  pin_pool_.give(tracked);
}

}  // namespace tvt
