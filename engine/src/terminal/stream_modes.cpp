// The CSI forms that set and query modes, save and restore them, choose the
// cursor style and protection, drive the keyboard protocols (modifyOtherKeys
// and the kitty flag stack), ask for window reports and pick the status
// display.
#include "terminal/stream_terminal_handler.h"
#include "terminal/stream_warning.h"

namespace tvt {

namespace warn = stream_warning;

namespace {

// True for exactly one intermediate equal to byte. An empty list gives false, so a caller that
// also allows the plain form has to test for it first, as setOrResetModes does.
bool onlyIntermediate(const Parser::Csi& csi, uint8_t byte) {
  return csi.intermediates.size() == 1 && csi.intermediates[0] == byte;
}

}  // namespace

// Without intermediates the numbers are ANSI modes, with a lone ? they are DEC modes. The two sets
// number their modes separately, so fromInt has to be told which one is meant. A command without
// parameters changes nothing.
void StreamTerminalHandler::setOrResetModes(const Parser::Csi& csi, bool set) {
  const bool ansi = csi.intermediates.empty();
  if (!ansi && !onlyIntermediate(csi, '?')) return warn::csi("invalid set mode command: ", csi);
  for (uint16_t number : csi.params) {
    const std::optional<ModeTag> tag = modes::fromInt(number, ansi);
    if (!tag) {
      warn::number("unimplemented mode: ", number);
      // An unknown number is skipped on its own: the modes before and after it in the same command
      // still take effect, in the order given.
      continue;
    }
    set ? setMode(*tag) : resetMode(*tag);
  }
}

// DECRQM in its DEC form only: CSI ? mode $ p.
void StreamTerminalHandler::requestModeCommand(const Parser::Csi& csi) {
  // Both bytes must be there, ? before $. The ANSI form, CSI mode $ p, holds only the $ and ends
  // in the warning.
  const bool decrqm = csi.intermediates.size() == 2 && csi.intermediates[0] == '?' && csi.intermediates[1] == '$';
  if (!decrqm) return warn::rawIntermediates('p', csi);
  if (csi.params.size() != 1) return warn::csi("invalid DECRQM command: ", csi);
  const uint16_t number = csi.params[0];
  // An unknown number is answered as well: requestModeFlag looks it up again, finds no tag and
  // reports state 0, so a program waiting for the reply still gets one.
  if (const std::optional<ModeTag> tag = modes::fromInt(number, false)) return requestMode(*tag);
  requestModeFlag(number, false);
}

// XTRESTORE: CSI ? modes r.
void StreamTerminalHandler::saveOrRestoreModes(const Parser::Csi& csi) {
  if (!onlyIntermediate(csi, '?')) return warn::csi("ignoring unimplemented CSI r with intermediates: ", csi);
  for (uint16_t number : csi.params) {
    const std::optional<ModeTag> tag = modes::fromInt(number, false);
    if (!tag) {
      warn::number("unimplemented restore mode: ", number);
      continue;
    }
    // restoreMode reads the saved value without clearing it, so one save can serve several
    // restores.
    restoreMode(*tag);
  }
}

// XTSAVE (CSI ? modes s) and XTSHIFTESCAPE (CSI > n s).
void StreamTerminalHandler::privateSaveCommand(const Parser::Csi& csi) {
  if (csi.intermediates.size() > 1) return warn::csi("ignoring unimplemented CSI s with intermediates: ", csi);
  // The > form shares the final byte s but takes a single value instead of a list of modes, so it
  // leaves before the ? test. A command with no intermediate fails both tests and is only warned
  // about.
  if (onlyIntermediate(csi, '>')) return shiftEscape(csi);
  if (!onlyIntermediate(csi, '?')) return warn::csi("unknown CSI s with intermediate: ", csi);
  for (uint16_t number : csi.params) {
    const std::optional<ModeTag> tag = modes::fromInt(number, false);
    if (!tag) {
      warn::number("unimplemented save mode: ", number);
      continue;
    }
    // There is one saved value per mode, not a stack: of two saves in a row, only the later one
    // can be restored.
    saveMode(*tag);
  }
}

// A missing parameter counts as 0, so CSI > s stores False just as CSI > 0 s does. A value above 1
// or a second parameter is refused and leaves the flag as it was.
void StreamTerminalHandler::shiftEscape(const Parser::Csi& csi) {
  const uint16_t value = csi.params.empty() ? 0 : csi.params[0];
  if (csi.params.size() > 1 || value > 1) return warn::csi("invalid XTSHIFTESCAPE command: ", csi);
  terminal_->flags.setMouseShiftCapture(value == 1 ? MouseShiftCapture::True : MouseShiftCapture::False);
}

// The lone intermediate picks the command; parameters are left to the chosen method, and xtversion
// takes none, so any that were sent are ignored there.
void StreamTerminalHandler::privateQCommand(const Parser::Csi& csi) {
  if (onlyIntermediate(csi, ' ')) return cursorStyle(csi);
  if (onlyIntermediate(csi, '"')) return characterProtection(csi);
  if (onlyIntermediate(csi, '>')) return xtversion();
  warn::rawIntermediates('q', csi);
}

// DECSCUSR: 0-2 block, 3-4 underline, 5-6 bar; odd values blink.
void StreamTerminalHandler::cursorStyle(const Parser::Csi& csi) {
  if (csi.params.size() > 1) return warn::csi("invalid set cursor style command: ", csi);
  const uint16_t value = csi.params.empty() ? 0 : csi.params[0];
  // This test must come before the shape is chosen, because the last branch below takes everything
  // above 4 and would turn a 7 into a bar.
  if (value > 6) return warn::number("invalid cursor style value: ", value);
  // For example, 3 gives a blinking underline and 6 a steady bar. A missing value and 0 both give
  // a steady block, the same as 2.
  const CursorShape shape = value <= 2 ? CursorShape::Block : value <= 4 ? CursorShape::Underline : CursorShape::Bar;
  terminal_->screen().cursor().shape = shape;
  // Written straight into the mode set: a style change has no mode side
  // effects.
  terminal_->modes.set(mode::kCursorBlinking, value % 2 == 1);
}

// DECSCA: 1 protects the cells written from now on, 0 and 2 stop it.
void StreamTerminalHandler::characterProtection(const Parser::Csi& csi) {
  const uint16_t value = csi.params.empty() ? 0 : csi.params[0];
  if (csi.params.size() > 1 || value > 2) return warn::csi("invalid set protected mode command: ", csi);
  Screen& screen = terminal_->screen();
  screen.cursor().protected_ = value == 1;
  // Turning protection off clears only the cursor's flag. protected_mode keeps its value after a 0
  // or 2, so it still tells that DEC protection was used on this screen.
  if (value == 1) screen.protected_mode = ProtectedMode::Dec;
}

// The caller must have seen at least one intermediate: the size test rules out only more than one,
// and the last line reads the first entry directly.
void StreamTerminalHandler::privateMCommand(const Parser::Csi& csi) {
  if (csi.intermediates.size() > 1) return warn::rawIntermediates('m', csi);
  if (onlyIntermediate(csi, '>')) return modifyKeyFormat(csi);
  warn::number("unknown CSI m with intermediate: ", csi.intermediates[0]);
}

// XTMODKEYS: only CSI > 4 ; 2 m turns modifyOtherKeys state 2 on.
void StreamTerminalHandler::modifyKeyFormat(const Parser::Csi& csi) {
  // CSI > m without parameters is a reset, so state 2 goes off.
  if (csi.params.empty()) return terminal_->flags.setModifyOtherKeys2(false);
  const uint16_t resource = csi.params[0];
  const bool known = resource == 0 || resource == 1 || resource == 2 || resource == 4;
  if (!known || csi.params.size() > 2) return warn::csi("invalid setModifyKeyFormat: ", csi);
  // Each form that gets this far writes the flag, so a valid command other than 4 ; 2 switches
  // state 2 off: CSI > 4 m and CSI > 1 ; 2 m both do. A refused one, such as CSI > 3 m, leaves it
  // alone.
  terminal_->flags.setModifyOtherKeys2(csi.params.size() == 2 && resource == 4 && csi.params[1] == 2);
}

// As in privateMCommand, at least one intermediate is required. CSI > n switches state 2 off
// whatever its parameters say.
void StreamTerminalHandler::privateNCommand(const Parser::Csi& csi) {
  if (csi.intermediates.size() > 1) return warn::rawIntermediates('n', csi);
  if (onlyIntermediate(csi, '>')) return terminal_->flags.setModifyOtherKeys2(false);
  warn::number("unknown CSI n with intermediate: ", csi.intermediates[0]);
}

// Needs at least one intermediate, since the switch reads the first. The stack belongs to the
// screen, so push, pop and set act on the flags of the screen that terminal_ hands out now.
void StreamTerminalHandler::kittyKeyboard(const Parser::Csi& csi) {
  if (csi.intermediates.size() > 1) return warn::csi("ignoring unimplemented CSI u: ", csi);
  KittyKeyboardStack& stack = terminal_->screen().kitty_keyboard;
  switch (csi.intermediates[0]) {
    case '?':
      return queryKittyKeyboard();
    case '>': {
      if (csi.params.size() != 1) return stack.push(0);
      // Checked before the cast to eight bits, which would otherwise cut a value such as 257 down
      // to 1 and push flags nobody asked for.
      if (csi.params[0] > KittyKeyboardStack::kFlagsMask) return warn::csi("invalid pushKittyKeyboard command: ", csi);
      return stack.push(static_cast<uint8_t>(csi.params[0]));
    }
    case '<':
      // A missing count, or more than one parameter, pops one entry.
      return stack.pop(csi.params.size() == 1 ? csi.params[0] : 1);
    case '=':
      return setKittyKeyboard(csi);
    default:
      return warn::csi("unknown CSI u with intermediate: ", csi);
  }
}

void StreamTerminalHandler::setKittyKeyboard(const Parser::Csi& csi) {
  KittyKeyboardStack& stack = terminal_->screen().kitty_keyboard;
  if (csi.params.empty()) return stack.set(KittyKeyboardSetMode::Replace, 0);
  const uint16_t flags = csi.params[0];
  // The second parameter chooses how the flags are combined with the current ones and defaults to
  // 1, so CSI = 5 u equals CSI = 5 ; 1 u. The range test below keeps the cast to
  // KittyKeyboardSetMode within 1 to 3; parameters past the second are ignored.
  const uint16_t how = csi.params.size() >= 2 ? csi.params[1] : 1;
  if (flags > KittyKeyboardStack::kFlagsMask || how < 1 || how > 3) {
    return warn::csi("invalid setKittyKeyboard command: ", csi);
  }
  stack.set(static_cast<KittyKeyboardSetMode>(how), static_cast<uint8_t>(flags));
}

// XTWINOPS: the size and title reports; resizing the window is not ours.
void StreamTerminalHandler::windowOperations(const Parser::Csi& csi) {
  if (!csi.intermediates.empty()) return warn::csi("ignoring unimplemented CSI t with intermediates: ", csi);
  if (csi.params.empty()) return warn::csi("ignoring CSI t with no parameters: ", csi, log::Level::Error);
  // The four reports take no arguments, so an extra parameter voids the request and no reply is
  // sent.
  const bool alone = csi.params.size() == 1;
  switch (csi.params[0]) {
    case 14:
      if (!alone) return warn::csi("ignoring CSI 14 t with extra parameters: ", csi);
      return windowOps(WindowOpsRequest::TextAreaPixels);
    case 16:
      if (!alone) return warn::csi("ignoring CSI 16 t with extra parameters: ", csi);
      return windowOps(WindowOpsRequest::CellPixels);
    case 18:
      if (!alone) return warn::csi("ignoring CSI 18 t with extra parameters: ", csi);
      return windowOps(WindowOpsRequest::TextAreaCells);
    case 21:
      if (!alone) return warn::csi("ignoring CSI 21 t with extra parameters: ", csi);
      return windowOps(WindowOpsRequest::Title);
    case 22:
    case 23: {
      // The title stack: accepted, and there is no stack to push or pop.
      const bool fits = (csi.params.size() == 2 || csi.params.size() == 3) && (csi.params[1] == 0 || csi.params[1] == 2);
      if (!fits) warn::csi("ignoring CSI 22/23 t with extra parameters: ", csi);
      return;
    }
    default:
      return warn::csi("ignoring CSI t with unimplemented parameter: ", csi);
  }
}

// DECSASD: 0 the main display, 1 the status line.
void StreamTerminalHandler::statusDisplay(const Parser::Csi& csi) {
  // The parameter count is tested before the value is read, so an empty list is refused, not taken
  // as 0.
  const bool fits = onlyIntermediate(csi, '$') && csi.params.size() == 1 && csi.params[0] <= 1;
  if (!fits) return warn::csi("unimplemented CSI callback: ", csi);
  terminal_->status_display = csi.params[0];
}

}  // namespace tvt
