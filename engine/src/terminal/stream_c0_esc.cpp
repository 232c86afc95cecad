// C0 controls and escape sequences: cursor motion, character sets and their
// shifts, cursor save and restore, protection, the alignment test and reset.
#include "fmt/slice.h"
#include "terminal/stream_terminal_handler.h"
#include "terminal/stream_warning.h"

namespace tvt {

namespace warn = stream_warning;

namespace {
constexpr ModeTag kKeypadApplication = 66;
}  // namespace

// Settling comes before the switch, so SGR sequences still pending are registered with the page
// before any control, even an ignored one, is looked at.
void StreamTerminalHandler::execute(uint8_t byte) {
  settleStyle();
  switch (byte) {
    case 0x03:
    case 0x04:
    case 0x06:
      return Stream::logInvalidC0Character(byte);
    case 0x05:
      return enquiry();
    case 0x07:
      if (effects_.bell) effects_.bell(effects_.context);
      return;
    case 0x08:
      return terminal_->cursorLeft(1);
    case 0x09:
      return terminal_->horizontalTab(1);
    case 0x0A:
    case 0x0B:
    case 0x0C:
      return linefeed();
    case 0x0D:
      return terminal_->carriageReturn();
    case 0x0E:
      // SO and SI change only which slot GL points to; the sets designated into G0 to G3 stay as
      // they are.
      terminal_->screen().charset.gl = CharsetSlot::G1;
      return;
    case 0x0F:
      terminal_->screen().charset.gl = CharsetSlot::G0;
      return;
    default:
      // NUL, SOH and STX are ignored without a word.
      return;
  }
}

void StreamTerminalHandler::escDispatch(const Parser::Esc& esc) {
  settleStyle();
  // Intermediates are the bytes between ESC and the final byte, and the same final can mean
  // different things with and without them: ESC 8 restores the cursor, ESC # 8 runs the alignment
  // test.
  const bool plain = esc.intermediates.empty();
  Screen& screen = terminal_->screen();
  switch (esc.final) {
    case '0':
    case 'A':
    case 'B':
      // A bare ESC A or ESC B lands here too, and designateCharset rejects it for lack of an
      // intermediate.
      return designateCharset(esc);
    case '7':
      if (!plain) return warn::esc("invalid command: ", esc);
      return terminal_->saveCursor();
    case '8':
      if (plain) return terminal_->restoreCursor();
      if (esc.intermediates.size() == 1 && esc.intermediates[0] == '#') return decaln();
      return warn::esc("unimplemented ESC action: ", esc);
    case '=':
      if (!plain) return warn::esc("unimplemented setMode: ", esc);
      return setMode(kKeypadApplication);
    case '>':
      if (!plain) return warn::esc("unimplemented setMode: ", esc);
      return resetMode(kKeypadApplication);
    case 'D':
      if (!plain) return warn::esc("invalid index command: ", esc);
      return index();
    case 'E':
      if (!plain) return warn::esc("invalid next line command: ", esc);
      return nextLine();
    case 'H':
      if (!plain) return warn::esc("invalid tab set command: ", esc);
      return terminal_->tabSet();
    case 'M':
      if (!plain) return warn::esc("invalid reverse index command: ", esc);
      return reverseIndex();
    case 'N':
      return singleShift(esc, CharsetSlot::G2, "invalid single shift 2 command: ");
    case 'O':
      return singleShift(esc, CharsetSlot::G3, "invalid single shift 3 command: ");
    case 'V':
      if (!plain) return warn::esc("unimplemented ESC callback: ", esc);
      screen.cursor().protected_ = true;
      screen.protected_mode = ProtectedMode::Iso;
      return;
    case 'W':
      // The protected mode stays, so text written under SPA keeps its guard.
      if (!plain) return warn::esc("unimplemented ESC callback: ", esc);
      screen.cursor().protected_ = false;
      return;
    case 'Z':
      if (!plain) return warn::esc("unimplemented ESC callback: ", esc);
      return deviceAttributes(DeviceAttributesKind::Primary);
    case '\\':
      return;
    case 'c':
      if (!plain) return warn::esc("invalid full reset command: ", esc);
      return terminal_->fullReset();
    case 'n':
      return lockingShift(esc, CharsetSlot::G2, false, "invalid locking shift 2 command: ");
    case 'o':
      return lockingShift(esc, CharsetSlot::G3, false, "invalid locking shift 3 command: ");
    case '~':
      return lockingShift(esc, CharsetSlot::G1, true, "invalid locking shift 1 right command: ");
    case '}':
      return lockingShift(esc, CharsetSlot::G2, true, "invalid locking shift 2 right command: ");
    case '|':
      return lockingShift(esc, CharsetSlot::G3, true, "invalid locking shift 3 right command: ");
    default:
      return warn::esc("unimplemented ESC action: ", esc);
  }
}

// SCS: ESC ( F designates G0, ) G1, * G2, + G3. The 96-character
// designators are not supported.
void StreamTerminalHandler::designateCharset(const Parser::Esc& esc) {
  const auto slotOf = [](uint8_t b) -> std::optional<CharsetSlot> {
    switch (b) {
      case '(': return CharsetSlot::G0;
      case ')': return CharsetSlot::G1;
      case '*': return CharsetSlot::G2;
      case '+': return CharsetSlot::G3;
      default: return std::nullopt;
    }
  };
  // Exactly one intermediate is required; none, two or an unlisted byte all end in the warning.
  const std::optional<CharsetSlot> slot = esc.intermediates.size() == 1 ? slotOf(esc.intermediates[0]) : std::nullopt;
  if (!slot) {
    if (!log::enabled()) return;
    log::Line line(log::Level::Warning, warn::kScope);
    line.append("invalid charset intermediate: ");
    fmt::formatSliceU8(line, esc.intermediates);
    return;
  }
  // escDispatch sends only the finals 0, A and B, so what is left here is B. ESC ( 0 puts
  // DecSpecial in G0, and ESC ) A puts British in G1.
  const Charset charset = esc.final == '0' ? Charset::DecSpecial : esc.final == 'A' ? Charset::British : Charset::Ascii;
  terminal_->screen().charset.slot(*slot) = charset;
}

// Shifts GL, or GR when right is set, until another shift changes it: ESC n points GL at G2, ESC }
// points GR at G2.
void StreamTerminalHandler::lockingShift(const Parser::Esc& esc, CharsetSlot slot, bool right,
                                         std::string_view invalid) {
  if (!esc.intermediates.empty()) return warn::esc(invalid, esc);
  CharsetState& charset = terminal_->screen().charset;
  (right ? charset.gr : charset.gl) = slot;
}

void StreamTerminalHandler::singleShift(const Parser::Esc& esc, CharsetSlot slot, std::string_view invalid) {
  if (!esc.intermediates.empty()) return warn::esc(invalid, esc);
  CharsetState& charset = terminal_->screen().charset;
  charset.single_shift_slot = slot;
  charset.single_shift = true;
}

// DECALN: the whole screen filled with "E" in the cursor's colours, margins
// and origin mode reset, the cursor home.
void StreamTerminalHandler::decaln() {
  Screen& screen = terminal_->screen();
  Style& style = screen.cursor().style;
  // style refers to the cursor's own style, so a copy is kept to put back if the registration
  // fails. Only the underline colour and the flags are cleared; the other colours carry over into
  // the fill.
  const Style before = style;
  style.underline_color = StyleColor{};
  style.flags = 0;
  if (auto updated = screen.manualStyleUpdate(); !updated) {
    // This happens before the screen is touched, so a failure leaves margins, modes and cells as
    // they were.
    style = before;
    (void)screen.manualStyleUpdate();
    return warn::actionFailed("decaln", errorName(updated.error()));
  }
  // The margins are zero-based and inclusive: 24 rows by 80 columns give 0 to 23 and 0 to 79.
  terminal_->scrolling_region = {0, static_cast<uint16_t>(terminal_->rows - 1), 0,
                                 static_cast<uint16_t>(terminal_->cols - 1)};
  // Origin mode goes off before the cursor moves, so that 1, 1 means the corner of the screen.
  terminal_->modes.set(mode::kOrigin, false);
  terminal_->setCursorPos(1, 1);
  // The fill overwrites cells without releasing the styles they used, so the rows are cleared
  // first.
  screen.clearRows(Point{PointTag::Active, 0, 0}, std::nullopt, false);
  fillAlignmentRows();
  terminal_->setCursorPos(1, 1);
}

// Row by row with the cursor, so its style is registered in every page the
// rows live in.
void StreamTerminalHandler::fillAlignmentRows() {
  Screen& screen = terminal_->screen();
  const Cursor& cursor = screen.cursor();
  for (uint16_t y = 0;; ++y) {
    // Page, row and style id are read afresh on each pass, since cursorDown may carry the cursor
    // into another page, where its style may have a different id.
    Page& page = cursor.page_pin->pin().node->page;
    Row& row = *cursor.page_row;
    Cell cell = Cell::withCodepoint('E');
    cell.setStyleId(cursor.style_id);
    for (Cell& target : page.getCells(row)) {
      target = cell;
      // Each cell holds its own use of the style: a styled row of 80 cells adds 80, on top of the
      // cursor's own.
      if (cursor.style_id != 0) page.styles.use(page.memory, cursor.style_id);
    }
    if (cursor.style_id != 0) row.setStyled(true);
    row.setDirty(true);
    // The check sits before the move, so 24 rows take 23 moves and the cursor is not sent below
    // the last row.
    if (y + 1u == terminal_->rows) return;
    screen.cursorDown(1);
  }
}

}  // namespace tvt
