// The handler actions the dispatches share: printing, line feeds, mode
// changes and SGR, each logging the failure of its terminal operation.
#include "terminal/stream_terminal_handler.h"

#include "sgr/apply_attribute.h"
#include "terminal/stream_warning.h"

namespace tvt {

using stream_warning::actionFailed;

// The pending SGR style has to be registered first, because the cell is written with the cursor's
// style.
void StreamTerminalHandler::print(uint32_t codepoint) {
  settleStyle();
  if (auto printed = terminal_->print(codepoint); !printed) actionFailed("print", errorName(printed.error()));
}

// Plain stretches and simple mixed text are stored in steps of many
// characters; every other character goes through print, so a failure is
// logged and dropped per character.
void StreamTerminalHandler::printRun(std::span<const uint32_t> codepoints) {
  settleStyle();
  while (!codepoints.empty()) {
    // The plain path is tried first, then the mixed one. When both return 0, neither can store the
    // front character, so print handles that one alone.
    size_t taken = terminal_->printPlainRun(codepoints);
    if (taken == 0) taken = terminal_->printMixedRun(codepoints);
    if (taken == 0) {
      print(codepoints.front());
      // One character counts as taken even if print failed, so the loop always advances and ends.
      taken = 1;
    }
    codepoints = codepoints.subspan(taken);
  }
}

void StreamTerminalHandler::linefeed() {
  // A failed index returns here, so the cursor keeps its column even when linefeed mode is set.
  if (auto moved = terminal_->index(); !moved) return actionFailed("linefeed", errorName(moved.error()));
  if (terminal_->modes.get(mode::kLinefeed)) terminal_->carriageReturn();
}

void StreamTerminalHandler::index() {
  if (auto moved = terminal_->index(); !moved) actionFailed("index", errorName(moved.error()));
}

// Unlike linefeed, the carriage return here does not depend on a mode, but it is likewise skipped
// when index fails.
void StreamTerminalHandler::nextLine() {
  if (auto moved = terminal_->index(); !moved) return actionFailed("next_line", errorName(moved.error()));
  terminal_->carriageReturn();
}

void StreamTerminalHandler::setMode(ModeTag tag) {
  if (auto set = terminal_->setMode(tag, true); !set) actionFailed("set_mode", errorName(set.error()));
}

void StreamTerminalHandler::resetMode(ModeTag tag) {
  if (auto reset = terminal_->setMode(tag, false); !reset) actionFailed("reset_mode", errorName(reset.error()));
}

void StreamTerminalHandler::scrollUp(uint16_t count) {
  if (auto scrolled = terminal_->scrollUp(count); !scrolled) actionFailed("scroll_up", errorName(scrolled.error()));
}

void StreamTerminalHandler::reverseIndex() {
  if (auto moved = terminal_->reverseIndex(); !moved) actionFailed("reverse_index", errorName(moved.error()));
}

void StreamTerminalHandler::printRepeat(uint16_t count) {
  // With no previous character there is nothing to repeat.
  if (!terminal_->previous_char) return;
  const uint32_t cp = *terminal_->previous_char;
  // A count of 0 prints once. The first failure ends the loop, so a long repeat logs one line, not
  // one per round.
  for (uint32_t i = 0; i < (count == 0 ? 1u : count); ++i) {
    if (auto printed = terminal_->print(cp); !printed) return actionFailed("print_repeat", errorName(printed.error()));
  }
}

void StreamTerminalHandler::setAttribute(const sgr::Attribute& attribute) {
  if (attribute.tag == sgr::AttributeTag::Unknown) return;
  Screen& screen = terminal_->screen();
  // This is a reference into the cursor, so applyAttribute changes the live style; the copy in
  // before is what allows the way back.
  Style& style = screen.cursor().style;
  const Style before = style;
  sgr::applyAttribute(style, attribute);
  if (screen.manualStyleUpdate()) return;
  // The page could not take the new style. The old one is put back and registered again, and if
  // that works the attribute is dropped without a log line.
  style = before;
  auto restored = screen.manualStyleUpdate();
  if (restored) return;
  log::warn("screen", "setAttribute error restoring old style after failure err=", "error.",
            errorName(restored.error()));
  style = Style{};
  // The default style needs no room in the page.
  (void)screen.manualStyleUpdate();
}

void StreamTerminalHandler::reply(std::span<const uint8_t> bytes) {
  // Without a writePty effect the answer is dropped.
  if (effects_.writePty) effects_.writePty(effects_.context, bytes);
}

}  // namespace tvt
