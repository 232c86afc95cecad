// Switching between the primary and the alternate screen. Only the
// charset state follows the active screen; each screen keeps its content,
// cursor and saved cursor.
#include <algorithm>

#include "sys/log.h"
#include "terminal/terminal.h"

namespace tvt {

// The complete erase cannot fail; only its scroll-clear variant can.
void Terminal::eraseActiveScreen() { (void)eraseDisplay(EraseDisplayMode::Complete, false); }

// The new cursor keeps its pin and position until the copied style has an
// id in its page, then takes the old cursor's position.
void Terminal::copyCursorFrom(Screen& old_screen) {
  Screen& s = screen();
  s.endHyperlink();
  Cursor& c = s.cursor();
  const Cursor kept = c;
  const Cursor& old = old_screen.cursor();
  c.style = old.style;
  c.shape = old.shape;
  c.pending_wrap = old.pending_wrap;
  c.protected_ = old.protected_;
  c.semantic_content = old.semantic_content;
  c.semantic_clear = old.semantic_clear;
  c.next_implicit_id = old.next_implicit_id;
  if (auto updated = s.manualStyleUpdate(); !updated) {
    c = kept;
    log::warn("terminal", "cursor copy failed entering alt screen err=error.", errorName(updated.error()));
    return;
  }
  const bool pending_wrap = c.pending_wrap;
  s.cursorAbsolute(old.x, old.y);
  c.pending_wrap = pending_wrap;
}

Expected<void, TerminalError> Terminal::switchScreen(ModeTag tag, bool enabled) {
  const bool on_alternate = screens.activeKey() == ScreenKey::Alternate;
  if (tag == mode::kAltScreenSave && enabled) {
    saveCursor();
  } else if (tag == mode::kAltScreen && !enabled && on_alternate) {
    eraseActiveScreen();
  }
  const ScreenKey target = enabled ? ScreenKey::Alternate : ScreenKey::Primary;
  if (target == screens.activeKey()) {
    if (tag == mode::kAltScreenSave) enabled ? eraseActiveScreen() : restoreCursor();
    return {};
  }
  Screen& old_screen = screen();
  old_screen.endHyperlink();
  if (!screens.get(target)) {
    Screen& primary = *screens.get(ScreenKey::Primary);
    const ScreenOptions options{cols, rows, 0, primary.images().totalLimit(), primary.images().media};
    Screen* created = Screen::create(old_screen.allocator(), options);
    if (!created) return fail(TerminalError::OutOfMemory);
    screens.adopt(target, created);
  }
  Screen& next = *screens.get(target);
  next.charset = old_screen.charset;
  if (next.selection) {
    for (const SelectionEnd& end : {next.selection->start, next.selection->end}) {
      if (end.tracked) next.pages().untrackPin(const_cast<TrackedPin*>(end.tracked));
    }
    next.selection.reset();
    next.dirty |= 1;
  }
  next.images().dirty = true;
  flags.setDirtyClear(true);
  screens.activate(target);
  if (tag == mode::kAltScreenSave && !enabled) {
    restoreCursor();
    return {};
  }
  if (tag == mode::kAltScreenSave) eraseActiveScreen();
  copyCursorFrom(old_screen);
  return {};
}

}  // namespace tvt
