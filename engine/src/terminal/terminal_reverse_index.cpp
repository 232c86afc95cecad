// Reverse index (RI): up one row; on the top margin the region's rows move
// down instead, leaving a blank row under the cursor.
#include "terminal/terminal.h"

namespace tvt {

Expected<void, TerminalError> Terminal::reverseIndex() {
  Screen& s = screen();
  Cursor& cursor = s.cursor();
  const ScrollingRegion r = scrolling_region;
  if (cursor.y != r.top || cursor.x < r.left || cursor.x > r.right) {
    cursorUp(1);
    return {};
  }
  const uint16_t x = cursor.x;
  const bool pending_wrap = cursor.pending_wrap;
  s.cursorAbsolute(r.left, r.top);
  const auto inserted = insertLines(1);
  s.cursorAbsolute(x, r.top);
  cursor.pending_wrap = pending_wrap;
  return inserted;
}

}  // namespace tvt
