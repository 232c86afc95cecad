/*
 * Builds a terminal from its options and frees it again. The primary screen and the tab stops are
 * made first and handed over only once both exist, so a failure leaves no half-built terminal.
 */
#include "terminal/terminal.h"

namespace tvt {

Terminal* Terminal::create(const Allocator& allocator, const TerminalOptions& options) {
  Terminal* terminal = allocator.create<Terminal>(allocator);
  if (!terminal) return nullptr;
  Screen* primary = Screen::create(
      allocator, ScreenOptions{options.cols, options.rows, options.max_scrollback, options.image_limit, 0});
  auto stops = Tabstops::init(allocator, options.cols);
  if (!primary || !stops) {
    Screen::destroy(primary);
    allocator.destroy(terminal);
    return nullptr;
  }
  terminal->screens.initPrimary(primary);
  terminal->tabstops = std::move(stops.value());
  terminal->rows = options.rows;
  terminal->cols = options.cols;
  // Margins are 0-based and inclusive: 80 x 24 gives rows 0 to 23 and columns 0 to 79.
  terminal->scrolling_region = {0, static_cast<uint16_t>(options.rows - 1), 0, static_cast<uint16_t>(options.cols - 1)};
  return terminal;
}

void Terminal::destroy(Terminal* terminal) {
  if (!terminal) return;
  // Copied out first, because the member goes away with the terminal.
  const Allocator allocator = terminal->allocator_;
  allocator.destroy(terminal);
}

}  // namespace tvt
