// Index (IND and line feed): move the cursor down one row, scrolling the
// region when the cursor is on its bottom margin.
#include "page/capacity_adjustment.h"
#include "page/page_node.h"
#include "sys/log.h"
#include "terminal/terminal.h"

namespace tvt {

namespace {

bool hasBackground(const Cursor& cursor) {
  return cursor.style_id != 0 && cursor.style.bg_color.tag != ColorTag::None;
}

struct RowRef {
  Page& page;
  Row& row;
};

RowRef activeRow(PageList& pages, uint16_t y) {
  const Pin pin = *pages.pin(Point{PointTag::Active, 0, y});
  Page& page = pin.node->page;
  return {page, page.getRow(pin.y)};
}

}  // namespace

void Terminal::clearWideSpacersAtMargins(Page& page, Row& row) {
  const std::span<Cell> cells = page.getCells(row);
  const uint16_t left = scrolling_region.left;
  const uint16_t right = scrolling_region.right;
  if (left > 0 && cells[left].wide() == Wide::SpacerTail) screen().clearCells(page, row, left - 1u, 2);
  if (right + 1u < cols && cells[right].wide() == Wide::Wide) screen().clearCells(page, row, right, 2);
}

// Copies one row's margin cells onto the row above, across pages when needed;
// a page that runs out of room is replaced by a larger one once.
Expected<void, TerminalError> Terminal::copyRegionRowUp(uint16_t y) {
  PageList& pages = screen().pages();
  const uint16_t left = scrolling_region.left;
  const uint16_t width = static_cast<uint16_t>(scrolling_region.right - left + 1);
  for (int attempt = 0; attempt < 2; ++attempt) {
    const Pin dst = *pages.pin(Point{PointTag::Active, 0, y});
    const Pin src = *pages.pin(Point{PointTag::Active, 0, static_cast<uint16_t>(y + 1)});
    Page& dst_page = dst.node->page;
    Row& dst_row = dst_page.getRow(dst.y);
    Page& src_page = src.node->page;
    Row& src_row = src_page.getRow(src.y);
    if (dst.node == src.node) {
      dst_page.moveCells(src_row, left, dst_row, left, width);
      dst_row.setDirty(true);
      return {};
    }
    screen().clearCells(dst_page, dst_row, left, width);
    const auto cloned = dst_page.cloneRowFrom(src_page, dst_row, src_row, left, static_cast<uint16_t>(left + width));
    if (cloned) {
      dst_row.setDirty(true);
      return {};
    }
    if (attempt == 1) break;
    if (!screen().increaseCapacity(dst.node, adjustmentFor(cloned.error()))) break;
  }
  return fail(TerminalError::OutOfMemory);
}

// Moves the rows of the scrolling region up by one inside the margins; the
// bottom margin row becomes blank with the cursor's background.
Expected<void, TerminalError> Terminal::shiftRegionUp() {
  Screen& s = screen();
  const ScrollingRegion r = scrolling_region;
  for (uint16_t y = r.top; y <= r.bottom; ++y) {
    RowRef ref = activeRow(s.pages(), y);
    clearWideSpacersAtMargins(ref.page, ref.row);
  }
  for (uint16_t y = r.top; y < r.bottom; ++y) {
    if (auto copied = copyRegionRowUp(y); !copied) {
      s.cursorReload();
      return copied;
    }
  }
  RowRef bottom = activeRow(s.pages(), r.bottom);
  s.clearCells(bottom.page, bottom.row, r.left, static_cast<uint16_t>(r.right - r.left + 1));
  bottom.row.setDirty(true);
  s.cursorReload();
  return {};
}

// A full-width region below the top of the screen: the row at the top
// margin goes and the rows below it up to the bottom margin move up.
Expected<void, TerminalError> Terminal::eraseRegionTopRow() {
  Screen& s = screen();
  Cursor& cursor = s.cursor();
  const ScrollingRegion r = scrolling_region;
  const auto erased = s.pages().eraseRowShiftUp(Point{PointTag::Active, 0, r.top}, r.bottom - r.top);
  if (!erased) {
    s.cursorReload();
    return fail(TerminalError::OutOfMemory);
  }
  // The cursor's pin went up with its row; re-seat it on the bottom margin.
  cursor.y = static_cast<uint16_t>(cursor.y - 1);
  s.cursorDown(1);
  if (auto updated = s.manualStyleUpdate(); !updated) {
    log::warn("", "deleteLines manualStyleUpdate err=", "error.", errorName(updated.error()));
    cursor.style = Style{};
    if (auto reset = s.manualStyleUpdate(); !reset) return fail(TerminalError::OutOfMemory);
  }
  return {};
}

Expected<void, TerminalError> Terminal::index() {
  Screen& s = screen();
  Cursor& cursor = s.cursor();
  cursor.pending_wrap = false;
  const ScrollingRegion r = scrolling_region;
  Expected<void, TerminalError> result{};
  if (cursor.y < r.top || cursor.y > r.bottom) {
    if (cursor.y + 1u < rows) s.cursorDown(1);
  } else if (cursor.y != r.bottom) {
    s.cursorDown(1);
  } else if (cursor.x >= r.left && cursor.x <= r.right) {
    s.images().dirty = true;
    const bool full_width = r.left == 0 && r.right + 1u == cols;
    if (full_width && r.top == 0) {
      if (!s.cursorDownScroll()) result = fail(TerminalError::OutOfMemory);
    } else if (!full_width || hasBackground(cursor)) {
      result = shiftRegionUp();
    } else {
      result = eraseRegionTopRow();
    }
  }
  if (cursor.semantic_content != SemanticContent::Output) {
    if (cursor.semantic_clear) {
      cursor.semantic_content = SemanticContent::Output;
      cursor.semantic_clear = false;
    } else {
      cursor.page_row->setSemanticPrompt(SemanticPrompt::PromptContinuation);
    }
  }
  return result;
}

}  // namespace tvt
