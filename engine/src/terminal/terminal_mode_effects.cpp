// Setting a mode and what each mode does besides its bit.
#include "terminal/terminal.h"

namespace tvt {

namespace {

// An empty result means the mode is not one of these, and setMode goes on to its next check.
std::optional<MouseEvent> mouseEventOf(ModeTag tag) {
  switch (tag) {
    case mode::kMouseX10: return MouseEvent::X10;
    case mode::kMouseNormal: return MouseEvent::Normal;
    case mode::kMouseButton: return MouseEvent::Button;
    case mode::kMouseAny: return MouseEvent::Any;
    default: return std::nullopt;
  }
}

std::optional<MouseFormat> mouseFormatOf(ModeTag tag) {
  switch (tag) {
    case mode::kMouseUtf8: return MouseFormat::Utf8;
    case mode::kMouseSgr: return MouseFormat::Sgr;
    case mode::kMouseUrxvt: return MouseFormat::Urxvt;
    case mode::kMouseSgrPixels: return MouseFormat::SgrPixels;
    default: return std::nullopt;
  }
}

}  // namespace

// Origin mode moves to the top-left of the scrolling region.
void Terminal::moveCursorHome() {
  const bool origin = modes.get(mode::kOrigin);
  screen().cursorAbsolute(origin ? scrolling_region.left : 0, origin ? scrolling_region.top : 0);
}

Expected<void, TerminalError> Terminal::setMode(ModeTag tag, bool enabled) {
  // The bit is set before the effects run because moveCursorHome reads the origin bit to choose
  // its target.
  modes.set(tag, enabled);
  if (auto event = mouseEventOf(tag)) {
    // There is one event field for all four modes, so the last change wins: enabling Normal, then
    // Any, then disabling Normal leaves None. The format field works the same way, falling back to
    // X10.
    flags.setMouseEvent(enabled ? *event : MouseEvent::None);
    return {};
  }
  if (auto format = mouseFormatOf(tag)) {
    flags.setMouseFormat(enabled ? *format : MouseFormat::X10);
    return {};
  }
  switch (tag) {
    case mode::kColumn132: {
      // Without kEnableMode3 the request is refused, and the bit set above is taken back.
      if (!modes.get(mode::kEnableMode3)) {
        modes.set(mode::kColumn132, false);
        return {};
      }
      // Only the width changes. Erasing and homing come after the resize, so they work on the new
      // dimensions.
      if (auto resized = resize(screen().allocator(), enabled ? 132 : 80, rows); !resized) return resized;
      eraseActiveScreen();
      moveCursorHome();
      return {};
    }
    case mode::kOrigin:
      moveCursorHome();
      return {};
    case mode::kAltScreenLegacy:
    case mode::kAltScreen:
    case mode::kAltScreenSave:
      return switchScreen(tag, enabled);
    case mode::kSaveCursor:
      enabled ? saveCursor() : restoreCursor();
      return {};
    case mode::kLeftRightMargin:
      // Disabling restores the full width, since setLeftAndRightMargin ignores calls while the
      // mode is off. Enabling leaves the margins as they are.
      if (!enabled) {
        scrolling_region.left = 0;
        scrolling_region.right = static_cast<uint16_t>(cols - 1);
      }
      return {};
    default:
      return {};
  }
}

}  // namespace tvt
