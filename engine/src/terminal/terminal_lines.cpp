// Insert and delete lines (IL, DL): the rows of the scrolling region from the
// cursor row down move count rows down or up within the left and right
// margins; the rows freed are blanked.
#include <algorithm>
#include <utility>

#include "page/page_node.h"
#include "sys/log.h"
#include "terminal/terminal.h"

namespace tvt {

namespace {

struct RowAt {
  Page& page;
  Row& row;
};

RowAt rowAt(const Pin& pin) {
  Page& page = pin.node->page;
  return {page, page.getRow(pin.y)};
}

}  // namespace

Expected<void, TerminalError> Terminal::insertLines(uint16_t count) { return shiftLines(count, false); }

Expected<void, TerminalError> Terminal::deleteLines(uint16_t count) { return shiftLines(count, true); }

// A pin walks the rem rows of the region from the cursor row down (delete)
// or from the bottom margin up (insert); the first rem - k take the content
// of the row k further along, the last k are blanked.
Expected<void, TerminalError> Terminal::shiftLines(uint16_t count, bool down) {
  Screen& s = screen();
  Cursor& cursor = s.cursor();
  const ScrollingRegion r = scrolling_region;
  if (count == 0 || cursor.y < r.top || cursor.y > r.bottom || cursor.x < r.left || cursor.x > r.right) return {};
  s.images().dirty = true;
  const bool full_width = r.left == 0 && r.right + 1u >= cols;
  const uint16_t y = cursor.y;
  const uint16_t rem = static_cast<uint16_t>(r.bottom - y + 1);
  const uint16_t k = std::min(count, rem);
  const std::string_view op = down ? "deleteLines" : "insertLines";
  PageList& pages = s.pages();
  const auto tracked = pages.trackPin(*pages.pin(Point{PointTag::Active, 0, down ? y : r.bottom}));
  if (!tracked) {
    log::err("terminal", op, " trackPin error err=", "error.", errorName(tracked.error()));
    return fail(TerminalError::OutOfMemory);
  }
  TrackedPin* row = *tracked;
  Expected<void, TerminalError> result{};
  for (uint16_t i = 0; i < rem && result; ++i) {
    if (i > 0) pages.setTrackedPin(row, down ? row->pin().down(1).pin : row->pin().up(1).pin);
    if (i < rem - k) {
      const Pin source = down ? row->pin().down(k).pin : row->pin().up(k).pin;
      result = takeRegionRow(*row, source, full_width, op);
    } else {
      blankRegionRow(row->pin());
    }
  }
  pages.untrackPin(row);
  s.cursorAbsolute(r.left, y);
  cursor.pending_wrap = false;
  return result;
}

// The target row takes the source row's content: whole rows (cells and row
// bits) when the region spans every column, else the cells between the
// margins. Inside one page the content moves; across pages it is copied.
Expected<void, TerminalError> Terminal::takeRegionRow(const TrackedPin& target, Pin source, bool full_width,
                                                      std::string_view op) {
  const uint16_t x0 = full_width ? 0 : scrolling_region.left;
  const uint16_t x1 = full_width ? cols : static_cast<uint16_t>(scrolling_region.right + 1);
  const RowAt dst = rowAt(target.pin());
  const RowAt src = rowAt(source);
  clearWideSpacersAtMargins(dst.page, dst.row);
  clearWideSpacersAtMargins(src.page, src.row);
  if (full_width) {
    for (Row* each : {&dst.row, &src.row}) {
      each->setWrap(false);
      each->setWrapContinuation(false);
    }
  }
  if (target.pin().node != source.node) return copyRegionRow(target, source, x0, x1, op);
  if (full_width) {
    std::swap(dst.row, src.row);
  } else {
    dst.page.moveCells(src.row, x0, dst.row, x0, static_cast<uint16_t>(x1 - x0));
  }
  dst.row.setDirty(true);
  return {};
}

// Copies cells [x0, x1) of the source row into the target row of another
// page. A target page without room for the cells' styles, graphemes or
// hyperlinks is replaced by a larger one and the copy retried; when it can
// grow no further the target cells are blanked and the edit stops there.
Expected<void, TerminalError> Terminal::copyRegionRow(const TrackedPin& target, Pin source, uint16_t x0, uint16_t x1,
                                                      std::string_view op) {
  const RowAt src = rowAt(source);
  bool compacted = false;
  for (;;) {
    const RowAt dst = rowAt(target.pin());
    const auto cloned = dst.page.cloneRowFrom(src.page, dst.row, src.row, x0, x1);
    if (cloned) {
      dst.row.setDirty(true);
      return {};
    }
    const std::optional<CapacityField> field = adjustmentFor(cloned.error());
    Expected<PageNode*, ScreenError> larger = fail(ScreenError::OutOfSpace);
    if (field || !compacted) larger = screen().increaseCapacity(target.pin().node, field);
    compacted |= !field;
    if (!larger) {
      const std::string_view cause =
          larger.error() == ScreenError::OutOfMemory ? "system allocator OOM" : "OutOfSpace";
      log::err("terminal", op, " stopped: increaseCapacity ", cause, " copying a row err=", "error.",
               errorName(cloned.error()));
      const RowAt failed = rowAt(target.pin());
      screen().clearCells(failed.page, failed.row, x0, static_cast<uint16_t>(x1 - x0));
      failed.row.setDirty(true);
      return fail(TerminalError::OutOfMemory);
    }
  }
}

void Terminal::blankRegionRow(const Pin& pin) {
  const RowAt at = rowAt(pin);
  const ScrollingRegion r = scrolling_region;
  clearWideSpacersAtMargins(at.page, at.row);
  screen().clearCells(at.page, at.row, r.left, static_cast<uint16_t>(r.right - r.left + 1));
  at.row.setDirty(true);
}

}  // namespace tvt
