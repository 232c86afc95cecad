// RIS: the terminal as it was created, with a fresh primary screen. The
// kitty image limit and media permissions are the host's settings, so the
// new screen keeps them rather than taking built-in values a program could
// raise by resetting.
#include "sys/log.h"
#include "terminal/terminal.h"

namespace tvt {

namespace {

ScreenOptions freshScreenOptions(Screen& primary, uint16_t cols, uint16_t rows) {
  ScreenOptions options;
  options.cols = cols;
  options.rows = rows;
  options.max_scrollback = primary.no_scrollback ? 0 : primary.pages().maxSize();
  options.image_limit = primary.images().totalLimit();
  options.image_media = primary.images().media;
  return options;
}

// Without memory for a fresh screen the old one stays, erased, with the
// cursor state a new screen would have.
void resetScreenState(Screen& screen) {
  screen.clearRows(Point{PointTag::Active, 0, 0}, std::nullopt, false);
  screen.cursorAbsolute(0, 0);
  screen.cursor().pending_wrap = false;
  screen.cursor().protected_ = false;
  screen.cursor().shape = CursorShape::Block;
  screen.saved_cursor.reset();
  screen.charset = CharsetState{};
  screen.protected_mode = ProtectedMode::Off;
  screen.kitty_keyboard = KittyKeyboardStack{};
}

}  // namespace

void Terminal::fullReset() {
  screens.removeAlternate();
  Screen* primary = screens.get(ScreenKey::Primary);
  if (Screen* fresh = Screen::create(allocator_, freshScreenOptions(*primary, cols, rows))) {
    screens.deinit();
    screens.initPrimary(fresh);
  } else {
    log::err("terminal", "full reset erased the old screen in place: out of memory for a new one");
    resetScreenState(*primary);
  }
  screen().images().dirty = true;
  modes = modes_default;
  modes_saved = ModePacked::defaults();
  flags = TerminalFlags::initial();
  flags.setDirtyClear(true);
  tabstops.clearAll();
  tabstops.reset();
  (void)pwd.assign({});
  (void)title.assign({});
  status_display = 0;
  previous_char.reset();
  scrolling_region = {0, static_cast<uint16_t>(rows - 1), 0, static_cast<uint16_t>(cols - 1)};
}

}  // namespace tvt
