// Cursor movement: CUU, CUD, CUF, CUB with reverse wrap, CUP and its
// relatives, carriage return, and horizontal tabs.
#include <algorithm>

#include "terminal/terminal.h"

namespace tvt {

namespace {
uint16_t atLeastOne(uint16_t n) { return n == 0 ? 1 : n; }
uint16_t saturatingAdd(uint32_t a, uint32_t b) { return static_cast<uint16_t>(std::min<uint32_t>(a + b, 0xFFFF)); }
}  // namespace

void Terminal::moveCursorTo(uint16_t x, uint16_t y) {
  Screen& s = screen();
  if (x != s.cursor().x || y != s.cursor().y) s.cursorAbsolute(x, y);
}

void Terminal::cursorUp(uint16_t n) {
  Cursor& cursor = screen().cursor();
  cursor.pending_wrap = false;
  const uint16_t top = scrolling_region.top;
  const uint16_t limit = cursor.y >= top ? cursor.y - top : cursor.y;
  moveCursorTo(cursor.x, static_cast<uint16_t>(cursor.y - std::min(atLeastOne(n), limit)));
}

void Terminal::cursorDown(uint16_t n) {
  Cursor& cursor = screen().cursor();
  cursor.pending_wrap = false;
  const uint16_t bottom = scrolling_region.bottom;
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

void Terminal::cursorLeft(uint16_t count) {
  Cursor& cursor = screen().cursor();
  uint32_t n = atLeastOne(count);
  const bool wraparound = modes.get(mode::kWraparound);
  const bool extended = wraparound && modes.get(mode::kReverseWrapExtended);
  const bool reverse = wraparound && !extended && modes.get(mode::kReverseWrap);
  if (!extended && !reverse) {
    moveCursorTo(static_cast<uint16_t>(cursor.x - std::min<uint32_t>(n, cursor.x)), cursor.y);
    cursor.pending_wrap = false;
    return;
  }
  if (cursor.pending_wrap) {
    cursor.pending_wrap = false;
    --n;
  }
  const ScrollingRegion r = scrolling_region;
  const uint16_t left_limit = cursor.x < r.left ? 0 : r.left;
  if (reverse && cursor.x == left_limit && cursor.y <= r.top) {
    screen().cursorAbsolute(left_limit, r.top);
    return;
  }
  for (;;) {
    const uint32_t a = std::min<uint32_t>(cursor.x - left_limit, n);
    moveCursorTo(static_cast<uint16_t>(cursor.x - a), cursor.y);
    n -= a;
    if (n == 0) return;
    if (cursor.y == r.top) {
      if (reverse) return;
      moveCursorTo(r.right, r.bottom);
      --n;
      continue;
    }
    if (cursor.y == 0) return;
    if (reverse) {
      const Pin above = *screen().pages().pin(Point{PointTag::Active, 0, static_cast<uint16_t>(cursor.y - 1)});
      if (!above.node->page.getRow(above.y).wrap()) return;
    }
    moveCursorTo(r.right, static_cast<uint16_t>(cursor.y - 1));
    --n;
  }
}

void Terminal::setCursorPos(uint16_t row, uint16_t col) {
  const bool origin = modes.get(mode::kOrigin);
  const uint32_t row_offset = origin ? scrolling_region.top : 0;
  const uint32_t row_limit = origin ? scrolling_region.bottom + 1u : rows;
  const uint32_t col_offset = origin ? scrolling_region.left : 0;
  const uint32_t col_limit = origin ? scrolling_region.right + 1u : cols;
  screen().cursor().pending_wrap = false;
  const uint32_t y = std::min<uint32_t>(row_limit, std::max<uint16_t>(row, 1) + row_offset) - 1;
  const uint32_t x = std::min<uint32_t>(col_limit, std::max<uint16_t>(col, 1) + col_offset) - 1;
  moveCursorTo(static_cast<uint16_t>(x), static_cast<uint16_t>(y));
}

void Terminal::cursorColRelative(uint16_t n) {
  const Cursor& cursor = screen().cursor();
  setCursorPos(static_cast<uint16_t>(cursor.y + 1), saturatingAdd(cursor.x + 1u, n));
}

void Terminal::cursorRowRelative(uint16_t n) {
  const Cursor& cursor = screen().cursor();
  setCursorPos(saturatingAdd(cursor.y + 1u, n), static_cast<uint16_t>(cursor.x + 1));
}

void Terminal::carriageReturn() {
  Cursor& cursor = screen().cursor();
  cursor.pending_wrap = false;
  const uint16_t left = scrolling_region.left;
  const uint16_t x = modes.get(mode::kOrigin) || cursor.x >= left ? left : 0;
  moveCursorTo(x, cursor.y);
}

void Terminal::horizontalTab(uint16_t n) {
  Cursor& cursor = screen().cursor();
  for (uint16_t i = 0; i < n; ++i) {
    const uint16_t start = cursor.x;
    uint16_t x = start;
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
