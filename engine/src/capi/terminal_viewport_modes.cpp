// Moving the viewport and reading or writing single mode bits.
#include "capi/terminal_handle_access.h"
#include "tvt/terminal.h"

using tvt::capi::readableTerminal;
using tvt::capi::writableTerminal;

namespace {

tvt::Scroll scrollOf(const TvtTerminalScrollViewport& behavior) {
  switch (behavior.tag) {
    case TVT_SCROLL_VIEWPORT_TOP: return tvt::Scroll::top();
    case TVT_SCROLL_VIEWPORT_BOTTOM: return tvt::Scroll::active();
    case TVT_SCROLL_VIEWPORT_DELTA: break;
  }
  // Reached for DELTA alone, since tvt_terminal_scroll_viewport lets just the three known tags
  // through. The delta member is meaningful only under that tag.
  return tvt::Scroll::deltaRow(behavior.value.delta);
}

}  // namespace

extern "C" TVT_API void tvt_terminal_scroll_viewport(TvtTerminal* terminal, TvtTerminalScrollViewport behavior) {
  tvt::TerminalHandle* handle = writableTerminal(terminal, "tvt_terminal_scroll_viewport");
  if (!handle) return;
  // An unknown tag must be dropped here; scrollOf would otherwise treat it as DELTA and scroll by
  // whatever the value holds.
  if (behavior.tag != TVT_SCROLL_VIEWPORT_TOP && behavior.tag != TVT_SCROLL_VIEWPORT_BOTTOM &&
      behavior.tag != TVT_SCROLL_VIEWPORT_DELTA) {
    return;
  }
  tvt::Screen& screen = handle->terminal().screen();
  screen.pages().scroll(scrollOf(behavior));
  // Placements are drawn relative to the viewport.
  screen.images().dirty = true;
}

extern "C" TVT_API TvtResult tvt_terminal_mode_get(const TvtTerminal* terminal, TvtMode mode, bool* out) {
  const tvt::TerminalHandle* handle = readableTerminal(terminal);
  // bitOf serves as the test for a known mode and has to pass before the mode is looked up. An
  // unknown mode is thus an error and is not reported as a mode that is off.
  if (!handle || !out || !tvt::modes::bitOf(mode)) return TVT_INVALID_VALUE;
  *out = handle->terminal().modes.get(mode);
  return TVT_SUCCESS;
}

extern "C" TVT_API TvtResult tvt_terminal_mode_set(TvtTerminal* terminal, TvtMode mode, bool value) {
  tvt::TerminalHandle* handle = writableTerminal(terminal, "tvt_terminal_mode_set");
  if (!handle || !tvt::modes::bitOf(mode)) return TVT_INVALID_VALUE;
  // Changes the stored mode directly, without passing an escape sequence through the handle's
  // write.
  handle->terminal().modes.set(mode, value);
  return TVT_SUCCESS;
}
