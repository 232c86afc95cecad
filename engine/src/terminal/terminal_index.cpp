// Index (IND and line feed): move the cursor down one row, scrolling the
// region when the cursor is on its bottom margin.
#include "sys/log.h"
#include "terminal/terminal.h"

namespace tvt {

namespace {

bool hasBackground(const Cursor& cursor) {
  return cursor.style_id != 0 && cursor.style.bg_color.tag != ColorTag::None;
}

}  // namespace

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
      // Through the region edit, which blanks the new row with the
      // cursor's background.
      result = scrollUp(1);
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
