/*
 * Writes a terminal out in a fixed order of steps: the range is resolved, the state that content
 * relies on goes first, then the content, then the state that content would disturb. Only VT goes
 * through all steps; the other formats stop after the content. The cursor position comes last
 * because earlier steps move the cursor. Any failed write ends the whole run, and the sink keeps
 * what it had received.
 */
#include "formatter/terminal_formatter.h"

#include "formatter/screen_extras.h"
#include "formatter/terminal_extras.h"
#include "page/page_node.h"

namespace tvt::formatter {

namespace {

// Both ends are inclusive, hence the subtraction of 1. The list must have at least one page, and
// the last page at least one row and column.
ContentRange wholeStore(const PageList& pages) {
  const PageNode* last = pages.last();
  const Pin bottom_right{pages.last(), static_cast<uint16_t>(last->page.size.rows - 1),
                         static_cast<uint16_t>(last->page.size.cols - 1)};
  return {Pin{pages.first(), 0, 0}, bottom_right, false};
}

}  // namespace

// Empty only when a selection is set and does not resolve.
std::optional<ContentRange> TerminalFormatter::range() const {
  const PageList& pages = terminal->screen().pages();
  if (!selection) return wholeStore(pages);
  return selection->resolve(pages);
}

Expected<void, FormatError> TerminalFormatter::format(Sink& sink) const {
  // Resolved before anything is written, so an invalid selection leaves the sink untouched.
  const std::optional<ContentRange> content_range = range();
  if (!content_range) return fail(FormatError::InvalidSelection);
  const Format format = content.format;
  if (format != Format::Plain && extras.has(extra::kPalette)) {
    const Palette& palette = terminal->colors.palette;
    auto w = format == Format::Html ? writeHtmlPalette(sink, palette) : writeVtPalette(sink, palette);
    if (!w) return w;
  }
  // The modes precede the content, which is therefore replayed under them.
  if (format == Format::Vt && extras.has(extra::kModes)) {
    if (auto w = writeModes(sink, terminal->modes, terminal->modes_default); !w) return w;
  }
  if (auto w = writeScreen(sink, *content_range); !w) return w;
  if (format != Format::Vt) return {};
  if (auto w = writeTerminalState(sink); !w) return w;
  return writeCursor(sink);
}

// The screen state follows the content because the styles and links inside the content would
// otherwise overwrite the final pen and link.
Expected<void, FormatError> TerminalFormatter::writeScreen(Sink& sink, const ContentRange& range) const {
  if (auto w = writeContent(sink, content, range); !w) return w;
  if (content.format != Format::Vt) return {};
  return writeScreenState(sink, terminal->screen(), extras.screen());
}

// Runs after the content, since margins already in force would confine the replayed text to their
// area.
Expected<void, FormatError> TerminalFormatter::writeTerminalState(Sink& sink) const {
  // Tab stops are placed with CHA, which counts from the left margin under
  // origin mode, so they go in before the margins are set.
  if (extras.has(extra::kTabstops)) {
    if (auto w = writeTabstops(sink, *terminal); !w) return w;
  }
  if (extras.has(extra::kScrollingRegion)) {
    if (auto w = writeScrollingRegion(sink, *terminal); !w) return w;
  }
  if (extras.has(extra::kKeyboard)) {
    if (auto w = writeKeyboard(sink, *terminal); !w) return w;
  }
  if (extras.has(extra::kPwd)) {
    if (auto w = writePwd(sink, *terminal); !w) return w;
  }
  return {};
}

// With origin mode replayed together with the margins, CUP counts from the
// margins' top-left corner.
Expected<void, FormatError> TerminalFormatter::writeCursor(Sink& sink) const {
  if (!(extras.screen() & screen_extra::kCursor)) return {};
  // If either extra is left out, the reader's home is still the screen corner. With all three
  // true, top margin 4 and cursor row 10 give row 7; otherwise the same cursor gives row 11.
  const bool relative = extras.has(extra::kModes) && extras.has(extra::kScrollingRegion) &&
                        terminal->modes.get(mode::kOrigin);
  const ScrollingRegion& region = terminal->scrolling_region;
  return writeCursorPosition(sink, terminal->screen(), relative ? region.left : 0, relative ? region.top : 0);
}

}  // namespace tvt::formatter
