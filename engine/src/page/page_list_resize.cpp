// Changing a page list's size: the entry that orders column and row changes
// around a reflow, cutting columns off, and adding or trimming rows.
#include <algorithm>

#include "page/page_list.h"

namespace tvt {

namespace {

// Trimming treats background-only and styled blanks as blank.
bool rowIsBlank(const Page& page, const Row& row) {
  const std::span<const Cell> cells = page.getCells(row);
  return std::all_of(cells.begin(), cells.end(), [](const Cell& cell) {
    const ContentTag tag = cell.contentTag();
    return cell.codepoint() == 0 || tag == ContentTag::BgColorPalette || tag == ContentTag::BgColorRgb;
  });
}

bool rowHasPin(const PageNode& node, uint16_t y) {
  bool found = false;
  node.pins.forEach([&](const Pin& pin) { found = found || pin.y == y; });
  return found;
}

}  // namespace

Expected<void, PageListError> PageList::resize(const ResizeOptions& options) {
  viewport_pin_row_offset_.reset();
  if (!options.reflow) return resizeWithoutReflow(options);
  const uint64_t old_min_max_size = min_max_size_;
  const uint16_t new_cols = options.cols.value_or(cols_);
  // The first step moves the cursor's row; the second is told where it is
  // then, not where it was.
  TrackedPin* cursor_pin = nullptr;
  if (options.cursor) {
    if (const std::optional<Pin> at = pin(Point{PointTag::Active, options.cursor->x, options.cursor->y})) {
      const Expected<TrackedPin*, PageListError> tracked = trackPin(*at);
      if (!tracked) return fail(tracked.error());
      cursor_pin = *tracked;
    }
  }
  const auto cursorNow = [&]() -> std::optional<ResizeCursor> {
    if (!cursor_pin) return options.cursor;
    const std::optional<Point> at = pointFromPin(PointTag::Active, cursor_pin->pin());
    if (!at) return std::nullopt;
    return ResizeCursor{options.cursor->x, static_cast<uint16_t>(at->y)};
  };
  min_max_size_ = minMaxSizeFor(new_cols, options.rows.value_or(rows_));
  Expected<void, PageListError> result;
  if (new_cols > cols_) {
    result = reflow(new_cols, options.cursor);
    ResizeOptions rows_only = options;
    rows_only.cursor = cursorNow();
    if (result) result = resizeWithoutReflow(rows_only);
  } else if (new_cols < cols_) {
    ResizeOptions rows_only = options;
    rows_only.cols = cols_;
    result = resizeWithoutReflow(rows_only);
    if (result) result = reflow(new_cols, cursorNow());
  } else {
    result = resizeWithoutReflow(options);
  }
  if (cursor_pin) untrackPin(cursor_pin);
  if (!result) {
    min_max_size_ = old_min_max_size;
    return result;
  }
  fixViewportAfterResize();
  return {};
}

Expected<void, PageListError> PageList::resizeWithoutReflow(const ResizeOptions& options) {
  const uint64_t old_min_max_size = min_max_size_;
  if (!options.reflow) min_max_size_ = minMaxSizeFor(options.cols.value_or(cols_), options.rows.value_or(rows_));
  if (options.cols && *options.cols != cols_) {
    if (*options.cols < cols_) {
      shrinkCols(*options.cols);
    } else if (Expected<void, PageListError> grown = resizeWithoutReflowGrowCols(*options.cols); !grown) {
      min_max_size_ = old_min_max_size;
      return grown;
    }
  }
  if (options.rows && *options.rows != rows_) {
    if (*options.rows < rows_) {
      shrinkRows(*options.rows);
    } else if (Expected<void, PageListError> grown = growRows(*options.rows, options.cursor); !grown) {
      min_max_size_ = old_min_max_size;
      return grown;
    }
  }
  return {};
}

void PageList::shrinkCols(uint16_t cols) {
  for (PageNode* node = first_; node; node = node->next) {
    Page& page = node->page;
    for (uint16_t y = 0; y < page.size.rows; ++y) page.clearCells(page.getRow(y), cols, page.size.cols);
    page.size.cols = cols;
    node->pins.forEach([cols](Pin& pin) { pin.x = std::min<uint16_t>(pin.x, static_cast<uint16_t>(cols - 1)); });
  }
  cols_ = cols;
}

// With the cursor above the last row, blank rows appear below it; otherwise
// the active area takes rows back from the history before adding blank ones.
// A failed growth keeps the rows added so far in the active area.
Expected<void, PageListError> PageList::growRows(uint16_t rows, std::optional<ResizeCursor> cursor) {
  const uint16_t old_rows = rows_;
  const bool below_cursor = cursor && cursor->y + 1 < old_rows;
  const uint64_t needed = below_cursor ? rows - old_rows : (total_rows_ < rows ? rows - total_rows_ : 0);
  const uint64_t active_before = below_cursor ? old_rows : std::min<uint64_t>(total_rows_, rows);
  for (uint64_t added = 0; added < needed; ++added) {
    // Recycling the oldest page must leave the rows this step needs.
    rows_ = static_cast<uint16_t>(active_before + added + 1);
    if (Expected<PageNode*, PageListError> grown = grow(); !grown) {
      rows_ = static_cast<uint16_t>(active_before + added);
      return fail(grown.error());
    }
  }
  rows_ = rows;
  if (!below_cursor) fixViewportAfterResize();
  return {};
}

// Blank rows at the bottom that no pin points at go; the rest of the old
// active area moves into the history.
void PageList::shrinkRows(uint16_t rows) {
  uint64_t trim = rows_ - rows;
  uint64_t trimmed = 0;
  while (trim > 0) {
    PageNode* node = last_;
    Page& page = node->page;
    const uint16_t y = static_cast<uint16_t>(page.size.rows - 1);
    Row& row = page.getRow(y);
    if (!rowIsBlank(page, row) || rowHasPin(*node, y)) break;
    page.clearCells(row, 0, page.size.cols);
    row.word &= Row::kCellsMask;
    --page.size.rows;
    if (page.size.rows == 0) erasePage(node);
    --trim;
    ++trimmed;
  }
  total_rows_ -= trimmed;
  rows_ = rows;
}

// A pinned viewport that ended inside the active area follows it.
void PageList::fixViewportAfterResize() {
  if (viewport_ == ViewportTag::Pin && pinIsActive(viewport_pin_->pin())) {
    viewport_ = ViewportTag::Active;
    viewport_pin_row_offset_.reset();
  }
}

}  // namespace tvt
