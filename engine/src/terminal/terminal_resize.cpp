// Resizing both screens. The primary re-wraps its lines when autowrap is on;
// the alternate never does. A screen whose page list fails part-way leaves
// the screens at different sizes, so then every screen is cut down to the
// smallest size any of them reached (cutting never allocates) and the
// terminal takes that size: its size fields always match its page lists.
#include <algorithm>

#include "page/page_node.h"
#include "sys/log.h"
#include "terminal/terminal.h"

namespace tvt {

namespace {

struct ResizeRequest {
  uint16_t cols;
  uint16_t rows;
  bool reflow;
  std::optional<ShellRedraw> clear_prompt;  // none: leave the prompt alone
};

// What the cursor holds in its page, taken off while the pages change: a
// reflow frees the page its ids live in.
struct DetachedCursor {
  Style style;
  CursorHyperlink* link = nullptr;
};

DetachedCursor detachCursor(Screen& screen) {
  Cursor& cursor = screen.cursor();
  Page& page = cursor.page_pin->pin().node->page;
  DetachedCursor detached{cursor.style, cursor.hyperlink};
  if (cursor.style_id != 0) page.styles.release(page.memory, cursor.style_id);
  if (cursor.hyperlink_id != 0) page.hyperlink_set.release(page.memory, cursor.hyperlink_id);
  cursor.style = Style{};
  cursor.style_id = 0;
  cursor.hyperlink = nullptr;
  cursor.hyperlink_id = 0;
  return detached;
}

void reattachCursor(Screen& screen, DetachedCursor detached) {
  if (CursorHyperlink* link = detached.link) {
    std::optional<std::span<const uint8_t>> id;
    if (link->explicit_id) id = link->id.bytes();
    if (auto started = screen.startHyperlink(link->uri.bytes(), id); !started) {
      log::err("screen", "failed to update hyperlink on resize err=", "error.", errorName(started.error()));
    }
    screen.retireHyperlink(link);
  }
  screen.cursor().style = detached.style;
  if (auto updated = screen.manualStyleUpdate(); !updated) {
    log::err("screen", "failed to update style on cursor reload err=", "error.", errorName(updated.error()));
    screen.cursor().style = Style{};
    screen.cursor().style_id = 0;
  }
}

void blankRow(Screen& screen, const Pin& pin) {
  Page& page = pin.node->page;
  screen.clearCells(page, page.getRow(pin.y), 0, page.size.cols);
}

// The shell is about to redraw its prompt at the new width: blank what it
// will draw again, so the old copy is not re-wrapped under it.
void clearPrompt(Screen& screen, ShellRedraw redraw) {
  const Pin cursor = screen.cursor().page_pin->pin();
  if (redraw == ShellRedraw::LastLine) {
    blankRow(screen, cursor);
    return;
  }
  std::optional<Pin> start = screen.pages().promptIterator(Direction::LeftUp, cursor, std::nullopt).next();
  if (!start) {
    log::warn("screen", "cursor on prompt line but promptIterator found no prompt");
    return;
  }
  for (Pin row = *start;;) {
    blankRow(screen, row);
    const PinWalk below = row.down(1);
    if (!below.complete()) break;
    row = below.pin;
  }
}

// The saved cursor follows its text; one whose row left the active area
// goes to the top-left.
void placeSavedCursor(Screen& screen, TrackedPin* pin) {
  SavedCursor& saved = *screen.saved_cursor;
  PageList& pages = screen.pages();
  if (const std::optional<Point> at = pages.pointFromPin(PointTag::Active, pin->pin())) {
    saved.x = pin->pin().x;
    saved.y = static_cast<uint16_t>(at->y);
    if (saved.pending_wrap && saved.x + 1 != pages.cols()) {
      saved.pending_wrap = false;
      ++saved.x;
    }
  } else {
    saved.x = saved.y = 0;
    saved.pending_wrap = false;
  }
  pages.untrackPin(pin);
}

Expected<void, PageListError> resizeScreen(Screen& screen, const ResizeRequest& request) {
  PageList& pages = screen.pages();
  screen.images().dirty = true;
  TrackedPin* saved_pin = nullptr;
  if (screen.saved_cursor) {
    const SavedCursor& saved = *screen.saved_cursor;
    const std::optional<Pin> at = pages.pin(Point{PointTag::Active, saved.x, saved.y});
    // Without a pin to follow the text, the saved cursor is only kept on
    // the screen (below).
    if (at) {
      if (const Expected<TrackedPin*, PageListError> tracked = pages.trackPin(*at)) saved_pin = *tracked;
    }
  }
  const DetachedCursor detached = detachCursor(screen);
  const Cursor& cursor = screen.cursor();
  if (request.clear_prompt && *request.clear_prompt != ShellRedraw::None &&
      cursor.semantic_content != SemanticContent::Output) {
    clearPrompt(screen, *request.clear_prompt);
  }
  ResizeOptions options;
  options.cols = request.cols;
  options.rows = request.rows;
  options.cursor = ResizeCursor{cursor.x, cursor.y};
  options.reflow = request.reflow;
  const Expected<void, PageListError> resized = pages.resize(options);
  if (screen.no_scrollback) pages.eraseRows(std::nullopt);
  screen.cursorReload();
  if (saved_pin) {
    placeSavedCursor(screen, saved_pin);
  } else if (screen.saved_cursor) {
    SavedCursor& saved = *screen.saved_cursor;
    saved.x = std::min<uint16_t>(saved.x, static_cast<uint16_t>(pages.cols() - 1));
    saved.y = std::min<uint16_t>(saved.y, static_cast<uint16_t>(pages.rows() - 1));
  }
  reattachCursor(screen, detached);
  return resized;
}

}  // namespace

Expected<void, TerminalError> Terminal::resize(const Allocator& allocator, uint16_t new_cols, uint16_t new_rows) {
  if (new_cols == cols && new_rows == rows) return {};
  std::optional<Tabstops> new_tabstops;
  if (new_cols != cols) {
    Expected<Tabstops, TabstopsError> made = Tabstops::init(allocator, new_cols);
    if (!made) return fail(TerminalError::OutOfMemory);
    new_tabstops.emplace(std::move(made.value()));
  }
  const Screen* primary = screens.get(ScreenKey::Primary);
  bool failed = false;
  screens.forEach([&](Screen& screen) {
    if (failed) return;
    const bool is_primary = &screen == primary;
    const ResizeRequest request{new_cols, new_rows, is_primary && modes.get(mode::kWraparound),
                                is_primary ? std::optional(flags.shellRedraw()) : std::nullopt};
    failed = !resizeScreen(screen, request);
  });
  uint16_t final_cols = new_cols;
  uint16_t final_rows = new_rows;
  if (failed) {
    screens.forEach([&](Screen& screen) {
      final_cols = std::min(final_cols, screen.pages().cols());
      final_rows = std::min(final_rows, screen.pages().rows());
    });
    screens.forEach([&](Screen& screen) {
      if (screen.pages().cols() == final_cols && screen.pages().rows() == final_rows) return;
      (void)resizeScreen(screen, ResizeRequest{final_cols, final_rows, false, std::nullopt});
    });
    if (final_cols != new_cols) new_tabstops.reset();
    if (final_cols != cols && !new_tabstops) {
      // Without memory for them the old stops stay; columns past the
      // screen's edge are never asked for.
      if (Expected<Tabstops, TabstopsError> made = Tabstops::init(allocator, final_cols)) {
        new_tabstops.emplace(std::move(made.value()));
      }
    }
  }
  if (new_tabstops) tabstops = std::move(*new_tabstops);
  flags.setDirtyClear(true);
  cols = final_cols;
  rows = final_rows;
  scrolling_region = {0, static_cast<uint16_t>(rows - 1), 0, static_cast<uint16_t>(cols - 1)};
  if (failed) return fail(TerminalError::OutOfMemory);
  return {};
}

}  // namespace tvt
