// DECSC and DECRC: saving and restoring the cursor's position, style,
// protection, pending wrap, origin mode and character sets.
#include <algorithm>

#include "sys/log.h"
#include "terminal/terminal.h"

namespace tvt {

void Terminal::saveCursor() {
  Screen& s = screen();
  const Cursor& cursor = s.cursor();
  s.saved_cursor = SavedCursor{cursor.x,        cursor.y, cursor.style, cursor.protected_, cursor.pending_wrap,
                               modes.get(mode::kOrigin), s.charset};
}

void Terminal::restoreCursor() {
  Screen& s = screen();
  Cursor& cursor = s.cursor();
  const SavedCursor saved = s.saved_cursor.value_or(SavedCursor{});
  cursor.style = saved.style;
  if (auto updated = s.manualStyleUpdate(); !updated) {
    log::warn("terminal", "restoreCursor error updating style err=", "error.", errorName(updated.error()));
    cursor.style = Style{};
    // The default style needs no room in the page.
    (void)s.manualStyleUpdate();
  }
  s.charset = saved.charset;
  modes.set(mode::kOrigin, saved.origin);
  cursor.pending_wrap = saved.pending_wrap;
  cursor.protected_ = saved.protected_;
  s.cursorAbsolute(std::min<uint16_t>(saved.x, cols - 1), std::min<uint16_t>(saved.y, rows - 1));
}

}  // namespace tvt
