// Cursor movement: CUU, CUD, CUF, CUB with reverse wrap, CUP and its
// relatives, carriage return, and horizontal tabs.
#include <algorithm>

#include "terminal/terminal.h"

namespace tvt {

namespace {
uint16_t atLeastOne(uint16_t n) { return n == 0 ? 1 : n; }

// A 1-based position on one axis (0 means 1) counted from offset, kept below
// limit, as a 0-based coordinate.
uint16_t axisPosition(uint16_t pos, uint32_t offset, uint32_t limit) {
  // The sum is 32 bits wide, so a large position cannot overflow before it is clamped. With offset
  // 0 and limit 80, position 0 gives 0 and position 100 gives 79.
  return static_cast<uint16_t>(std::min<uint32_t>(limit, std::max<uint16_t>(pos, 1) + offset) - 1);
}

// The 1-based position n steps past the 0-based coordinate at, in a frame
// that starts at offset; a coordinate before the frame counts as its start.
uint16_t stepFrom(uint16_t at, uint16_t n, uint32_t offset) {
  // The result is meant for axisPosition, which adds the offset back. From coordinate 4 with n 2
  // and offset 3, the target is 7 and the result 4, which axisPosition turns into 4 + 3 - 1 = 6.
  const uint32_t target = at + 1u + n;
  return static_cast<uint16_t>(target <= offset ? 0 : std::min<uint32_t>(target - offset, 0xFFFF));
}
}  // namespace

void Terminal::moveCursorTo(uint16_t x, uint16_t y) {
  Screen& s = screen();
  if (x != s.cursor().x || y != s.cursor().y) s.cursorAbsolute(x, y);
}

void Terminal::cursorUp(uint16_t n) {
  Cursor& cursor = screen().cursor();
  cursor.pending_wrap = false;
  const uint16_t top = scrolling_region.top;
  // The top margin stops the cursor only if it starts at or below it; from above, row 0 is the
  // limit. With top 5, ten steps up from row 7 end at row 5, and from row 3 at row 0.
  const uint16_t limit = cursor.y >= top ? cursor.y - top : cursor.y;
  moveCursorTo(cursor.x, static_cast<uint16_t>(cursor.y - std::min(atLeastOne(n), limit)));
}

void Terminal::cursorDown(uint16_t n) {
  Cursor& cursor = screen().cursor();
  cursor.pending_wrap = false;
  const uint16_t bottom = scrolling_region.bottom;
  // Mirrors cursorUp: a cursor already below the bottom margin may go on to the last row.
  const uint16_t limit = cursor.y <= bottom ? bottom - cursor.y : rows - 1 - cursor.y;
  const uint16_t step = std::min(atLeastOne(n), limit);
  if (step > 0) screen().cursorDown(step);
}

void Terminal::cursorRight(uint16_t n) {
  Cursor& cursor = screen().cursor();
  cursor.pending_wrap = false;
  const uint16_t right = scrolling_region.right;
  const uint16_t limit = cursor.x <= right ? right - cursor.x : cols - 1 - cursor.x;
  moveCursorTo(static_cast<uint16_t>(cursor.x + std::min(atLeastOne(n), limit)), cursor.y);
}

// Moves left in one of three ways: plainly, with reverse wrap, or with extended reverse wrap. Both
// wrapping forms also need wraparound mode, and the extended one wins when both are set.
void Terminal::cursorLeft(uint16_t count) {
  Cursor& cursor = screen().cursor();
  uint32_t n = atLeastOne(count);
  const bool wraparound = modes.get(mode::kWraparound);
  const bool extended = wraparound && modes.get(mode::kReverseWrapExtended);
  const bool reverse = wraparound && !extended && modes.get(mode::kReverseWrap);
  if (!extended && !reverse) {
    // The plain form ignores the left margin and stops at column 0.
    moveCursorTo(static_cast<uint16_t>(cursor.x - std::min<uint32_t>(n, cursor.x)), cursor.y);
    cursor.pending_wrap = false;
    return;
  }
  // Leaving the pending wrap state uses up one step without moving the cursor.
  if (cursor.pending_wrap) {
    cursor.pending_wrap = false;
    --n;
  }
  const ScrollingRegion r = scrolling_region;
  // A cursor already left of the margin may run on to column 0.
  const uint16_t left_limit = cursor.x < r.left ? 0 : r.left;
  // Plain reverse wrap has no row to go back to here, so the cursor is set to the region's top
  // row, even if it was above it.
  if (reverse && cursor.x == left_limit && cursor.y <= r.top) {
    screen().cursorAbsolute(left_limit, r.top);
    return;
  }
  // Each round moves within the row, then spends one step on the jump to the row above. With
  // margins 0 and 9, five steps from column 2 use two to reach column 0, one to reach column 9
  // above, and two more to end at column 7.
  for (;;) {
    const uint32_t a = std::min<uint32_t>(cursor.x - left_limit, n);
    moveCursorTo(static_cast<uint16_t>(cursor.x - a), cursor.y);
    n -= a;
    if (n == 0) return;
    // At the top of the region the extended form continues from its bottom right corner, while
    // plain reverse wrap stops.
    if (cursor.y == r.top) {
      if (reverse) return;
      moveCursorTo(r.right, r.bottom);
      --n;
      continue;
    }
    // Reached by a cursor above the region; it also keeps cursor.y - 1 from going below zero.
    if (cursor.y == 0) return;
    if (reverse) {
      const Pin above = *screen().pages().pin(Point{PointTag::Active, 0, static_cast<uint16_t>(cursor.y - 1)});
      // Plain reverse wrap crosses only into a row that was soft wrapped; a row without that mark
      // ends the movement.
      if (!above.node->page.getRow(above.y).wrap()) return;
    }
    moveCursorTo(r.right, static_cast<uint16_t>(cursor.y - 1));
    --n;
  }
}

uint16_t Terminal::cursorColumnFor(uint16_t col) const {
  const bool origin = modes.get(mode::kOrigin);
  // The right margin is inclusive, so 1 is added to make it a limit. With margins 10 and 19 under
  // origin mode, column 3 gives 12 and column 50 gives 19.
  return axisPosition(col, origin ? scrolling_region.left : 0, origin ? scrolling_region.right + 1u : cols);
}

uint16_t Terminal::cursorRowFor(uint16_t row) const {
  const bool origin = modes.get(mode::kOrigin);
  return axisPosition(row, origin ? scrolling_region.top : 0, origin ? scrolling_region.bottom + 1u : rows);
}

void Terminal::setCursorPos(uint16_t row, uint16_t col) {
  // Cleared here because moveCursorTo does nothing when the position stays the same.
  screen().cursor().pending_wrap = false;
  moveCursorTo(cursorColumnFor(col), cursorRowFor(row));
}

void Terminal::setCursorCol(uint16_t col) {
  Cursor& cursor = screen().cursor();
  cursor.pending_wrap = false;
  moveCursorTo(cursorColumnFor(col), cursor.y);
}

void Terminal::setCursorRow(uint16_t row) {
  Cursor& cursor = screen().cursor();
  cursor.pending_wrap = false;
  moveCursorTo(cursor.x, cursorRowFor(row));
}

void Terminal::cursorColRelative(uint16_t n) {
  const uint16_t offset = modes.get(mode::kOrigin) ? scrolling_region.left : 0;
  // stepFrom takes the offset off because setCursorCol adds it again. A count of 0 is not raised
  // to 1 here: inside the margins the column stays.
  setCursorCol(stepFrom(screen().cursor().x, n, offset));
}

void Terminal::cursorRowRelative(uint16_t n) {
  const uint16_t offset = modes.get(mode::kOrigin) ? scrolling_region.top : 0;
  setCursorRow(stepFrom(screen().cursor().y, n, offset));
}

void Terminal::carriageReturn() {
  Cursor& cursor = screen().cursor();
  cursor.pending_wrap = false;
  const uint16_t left = scrolling_region.left;
  // A cursor left of the margin returns to column 0, unless origin mode holds it to the margin.
  const uint16_t x = modes.get(mode::kOrigin) || cursor.x >= left ? left : 0;
  moveCursorTo(x, cursor.y);
}

void Terminal::horizontalTab(uint16_t n) {
  Cursor& cursor = screen().cursor();
  for (uint16_t i = 0; i < n; ++i) {
    const uint16_t start = cursor.x;
    uint16_t x = start;
    // Without a further stop the tab ends at the right margin. A cursor at or past that margin
    // does not move, which ends the whole loop early.
    while (x < scrolling_region.right) {
      ++x;
      if (tabstops.get(x)) break;
    }
    if (x == start) return;
    moveCursorTo(x, cursor.y);
  }
}

void Terminal::horizontalTabBack(uint16_t n) {
  Cursor& cursor = screen().cursor();
  // The left margin bounds back tabs only under origin mode; otherwise they can reach column 0.
  const uint16_t left_limit = modes.get(mode::kOrigin) ? scrolling_region.left : 0;
  for (uint16_t i = 0; i < n; ++i) {
    const uint16_t start = cursor.x;
    uint16_t x = start;
    while (x > left_limit) {
      --x;
      if (tabstops.get(x)) break;
    }
    if (x == start) return;
    // Moving off the last column, the next character no longer wraps.
    cursor.pending_wrap = false;
    moveCursorTo(x, cursor.y);
  }
}

void Terminal::tabSet() { tabstops.set(screen().cursor().x); }
void Terminal::tabClear() { tabstops.unset(screen().cursor().x); }
void Terminal::tabClearAll() { tabstops.clearAll(); }
void Terminal::tabReset() { tabstops.reset(); }

}  // namespace tvt
