// Scroll up and down (SU, SD): the scrolling region's content moves by count
// rows while the cursor stays where it is.
#include <algorithm>

#include "terminal/terminal.h"

namespace tvt {

namespace {

struct CursorSpot {
  uint16_t x;
  uint16_t y;
  bool pending_wrap;
};

CursorSpot remember(const Cursor& cursor) { return {cursor.x, cursor.y, cursor.pending_wrap}; }

void restore(Screen& s, const CursorSpot& spot) {
  s.cursorAbsolute(spot.x, spot.y);
  s.cursor().pending_wrap = spot.pending_wrap;
}

}  // namespace

// A region from the top of the screen across every column scrolls like
// line feeds on its bottom margin, so its top rows enter the scrollback.
Expected<void, TerminalError> Terminal::scrollUp(uint16_t count) {
  Screen& s = screen();
  const CursorSpot spot = remember(s.cursor());
  const ScrollingRegion r = scrolling_region;
  Expected<void, TerminalError> result{};
  if (r.top == 0 && r.left == 0 && r.right + 1u == cols) {
    s.images().dirty = true;
    s.cursorAbsolute(0, r.bottom);
    const uint16_t times = std::min<uint16_t>(count, static_cast<uint16_t>(r.bottom + 1));
    for (uint16_t i = 0; i < times; ++i) {
      if (!s.cursorDownScroll()) {
        result = fail(TerminalError::OutOfMemory);
        break;
      }
    }
  } else {
    s.cursorAbsolute(r.left, r.top);
    result = deleteLines(count);
  }
  restore(s, spot);
  return result;
}

Expected<void, TerminalError> Terminal::scrollDown(uint16_t count) {
  Screen& s = screen();
  const CursorSpot spot = remember(s.cursor());
  s.cursorAbsolute(scrolling_region.left, scrolling_region.top);
  const auto result = insertLines(count);
  restore(s, spot);
  return result;
}

}  // namespace tvt
