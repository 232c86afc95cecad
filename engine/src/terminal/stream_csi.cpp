// CSI dispatch by final byte: cursor motion, editing, erasing, tabs, SGR,
// margins and status requests. The mode, keyboard and other private forms
// are in stream_modes.cpp.
#include <algorithm>

#include "sgr/apply_attribute.h"
#include "sgr/apply_common.h"
#include "sgr/parser.h"
#include "terminal/stream_terminal_handler.h"
#include "terminal/stream_warning.h"

namespace tvt {

namespace warn = stream_warning;

namespace {

// The error stops here: it is logged, and the dispatch returns as if the action had worked.
void logFailure(std::string_view action, const Expected<void, TerminalError>& result) {
  if (!result) warn::actionFailed(action, errorName(result.error()));
}

}  // namespace

void StreamTerminalHandler::csiDispatch(const Parser::Csi& csi) {
  Terminal& t = *terminal_;
  const bool plain = csi.intermediates.empty();
  // A plain SGR must not settle, since it joins the batch that selectGraphicRendition builds. CSI
  // 1 m, CSI 31 m and then a cursor move register one combined style, not two. Every other
  // sequence, private m forms included, settles first.
  if (!plain || csi.final != 'm') settleStyle();
  switch (csi.final) {
    case '@':
      // countOf passes an explicit 0 through, so it is raised to 1 here: CSI 0 @ inserts one
      // blank.
      if (auto n = countOf(csi, "invalid ICH command: ", '@')) t.insertBlanks(std::max<uint16_t>(*n, 1));
      return;
    case 'A':
    case 'k':
      // k shares the handling of A, so the letter passed for warnings is A even when k arrived; j
      // is treated as D in the same way, and ` as G.
      if (auto n = countOf(csi, "invalid cursor up command: ", 'A')) t.cursorUp(*n);
      return;
    case 'B':
      if (auto n = countOf(csi, "invalid cursor down command: ", 'B')) t.cursorDown(*n);
      return;
    case 'C':
      if (auto n = countOf(csi, "invalid cursor right command: ", 'C')) t.cursorRight(*n);
      return;
    case 'D':
    case 'j':
      if (auto n = countOf(csi, "invalid cursor left command: ", 'D')) t.cursorLeft(*n);
      return;
    case 'E':
      if (auto n = countOf(csi, "invalid cursor down command: ", 'E')) {
        t.cursorDown(*n);
        t.carriageReturn();
      }
      return;
    case 'F':
      if (auto n = countOf(csi, "invalid cursor up command: ", 'F')) {
        t.cursorUp(*n);
        t.carriageReturn();
      }
      return;
    case 'G':
    case '`':
      if (auto n = countOf(csi, "invalid HPA command: ", 'G')) t.setCursorCol(*n);
      return;
    case 'H':
    case 'f':
      return cursorPosition(csi);
    case 'I':
      if (auto n = countOf(csi, "invalid horizontal tab command: ", 'I')) t.horizontalTab(*n);
      return;
    case 'J':
      return eraseInDisplay(csi);
    case 'K':
      return eraseInLine(csi);
    case 'L':
      if (auto n = countOf(csi, "invalid IL command: ", 'L')) logFailure("insert_lines", t.insertLines(*n));
      return;
    case 'M':
      if (auto n = countOf(csi, "invalid DL command: ", 'M')) logFailure("delete_lines", t.deleteLines(*n));
      return;
    case 'P':
      if (auto n = countOf(csi, "invalid delete characters command: ", 'P')) t.deleteChars(*n);
      return;
    case 'S':
      if (auto n = countOf(csi, "invalid scroll up command: ", 'S')) scrollUp(*n);
      return;
    case 'T':
      if (auto n = countOf(csi, "invalid scroll down command: ", 'T')) logFailure("scroll_down", t.scrollDown(*n));
      return;
    case 'W':
      return tabulationControl(csi);
    case 'X':
      if (auto n = countOf(csi, "invalid erase characters command: ", 'X')) t.eraseChars(*n);
      return;
    case 'Z':
      if (auto n = countOf(csi, "invalid horizontal tab back command: ", 'Z')) t.horizontalTabBack(*n);
      return;
    case 'a':
      if (auto n = countOf(csi, "invalid HPR command: ", 'a')) t.cursorColRelative(*n);
      return;
    case 'b':
      if (auto n = countOf(csi, "invalid print repeat command: ", 'b')) printRepeat(*n);
      return;
    case 'c':
      return deviceAttributesRequest(csi);
    case 'd':
      if (auto n = countOf(csi, "invalid VPA command: ", 'd')) t.setCursorRow(*n);
      return;
    case 'e':
      if (auto n = countOf(csi, "invalid VPR command: ", 'e')) t.cursorRowRelative(*n);
      return;
    case 'g':
      return tabClear(csi);
    case 'h':
    case 'l':
      return setOrResetModes(csi, csi.final == 'h');
    case 'm':
      if (plain) return selectGraphicRendition(csi);
      return privateMCommand(csi);
    case 'n':
      // An empty list is ruled out first, so reading the first intermediate is in bounds. The ?
      // form goes along with the plain one; other private forms go to privateNCommand.
      if (plain || csi.intermediates[0] == '?') return deviceStatusRequest(csi);
      return privateNCommand(csi);
    case 'p':
      return requestModeCommand(csi);
    case 'q':
      return privateQCommand(csi);
    case 'r':
      // With r, s and u, intermediates select an unrelated command: CSI r sets margins, CSI ? r
      // goes to saveOrRestoreModes. The plain margin handlers rely on this split and do not check
      // for intermediates themselves.
      if (plain) return topAndBottomMargins(csi);
      return saveOrRestoreModes(csi);
    case 's':
      if (plain) return saveCursorOrLeftRightMargins(csi);
      return privateSaveCommand(csi);
    case 't':
      return windowOperations(csi);
    case 'u':
      if (plain) return t.restoreCursor();
      return kittyKeyboard(csi);
    case '}':
      return statusDisplay(csi);
    default:
      return warn::csi("unimplemented CSI action: ", csi);
  }
}

// The count of a one-parameter row: 1 when absent, else the value as given.
std::optional<uint16_t> StreamTerminalHandler::countOf(const Parser::Csi& csi, std::string_view invalid, char row) {
  // Any intermediate rejects the sequence. row is only the letter the warning shows, apart from @,
  // which has a message of its own.
  if (!csi.intermediates.empty()) {
    if (row == '@') {
      warn::csi("ignoring unimplemented CSI @: ", csi);
    } else {
      warn::rawIntermediates(row, csi);
    }
    return std::nullopt;
  }
  // Extra parameters reject the sequence rather than being ignored: CSI 5 A gives 5, CSI 5 ; 2 A
  // warns and moves nothing.
  if (csi.params.size() > 1) {
    warn::csi(invalid, csi);
    return std::nullopt;
  }
  return csi.params.empty() ? uint16_t{1} : csi.params[0];
}

void StreamTerminalHandler::cursorPosition(const Parser::Csi& csi) {
  if (!csi.intermediates.empty()) return warn::rawIntermediates('H', csi);
  switch (csi.params.size()) {
    case 0: return terminal_->setCursorPos(1, 1);
    // A single parameter is the row: CSI 5 H goes to row 5, column 1.
    case 1: return terminal_->setCursorPos(csi.params[0], 1);
    case 2: return terminal_->setCursorPos(csi.params[0], csi.params[1]);
    default: return warn::csi("invalid CUP command: ", csi);
  }
}

void StreamTerminalHandler::eraseInDisplay(const Parser::Csi& csi) {
  constexpr std::string_view kInvalid = "invalid erase display command: ";
  // Only a lone ? makes the erase selective; any other intermediate rejects the sequence.
  const bool selective = csi.intermediates.size() == 1 && csi.intermediates[0] == '?';
  if (!csi.intermediates.empty() && !selective) return warn::csi(kInvalid, csi);
  if (csi.params.size() > 1) return warn::csi(kInvalid, csi);
  const uint16_t mode = csi.params.empty() ? 0 : csi.params[0];
  // The range is checked before the cast, so no mode other than 0 to 3 or 22 is passed on from
  // here.
  if (mode > 3 && mode != 22) return warn::csi(kInvalid, csi);
  logFailure("erase_display", terminal_->eraseDisplay(static_cast<EraseDisplayMode>(mode), selective));
}

void StreamTerminalHandler::eraseInLine(const Parser::Csi& csi) {
  constexpr std::string_view kInvalid = "invalid erase line command: ";
  const bool selective = csi.intermediates.size() == 1 && csi.intermediates[0] == '?';
  if (!csi.intermediates.empty() && !selective) return warn::csi(kInvalid, csi);
  if (csi.params.size() > 1) return warn::csi(kInvalid, csi);
  const uint16_t mode = csi.params.empty() ? 0 : csi.params[0];
  // Line erases take three modes, 0 to 2, and an absent parameter counts as 0.
  if (mode > 2) return warn::csi(kInvalid, csi);
  terminal_->eraseLine(static_cast<EraseLineMode>(mode), selective);
}

void StreamTerminalHandler::tabulationControl(const Parser::Csi& csi) {
  constexpr std::string_view kInvalid = "invalid cursor tabulation control: ";
  if (csi.intermediates.size() > 1) return warn::rawIntermediates('W', csi);
  if (csi.params.size() > 1) return warn::csi(kInvalid, csi);
  if (csi.intermediates.size() == 1) {
    // The private form is accepted only as CSI ? 5 W. It clears the stops first, so tabReset
    // starts from an empty set.
    if (csi.intermediates[0] != '?' || csi.params.size() != 1 || csi.params[0] != 5) return warn::csi(kInvalid, csi);
    terminal_->tabClearAll();
    return terminal_->tabReset();
  }
  switch (csi.params.empty() ? 0 : csi.params[0]) {
    case 0: return terminal_->tabSet();
    case 2: return terminal_->tabClear();
    case 5: return terminal_->tabClearAll();
    default: return warn::csi(kInvalid, csi);
  }
}

void StreamTerminalHandler::tabClear(const Parser::Csi& csi) {
  if (!csi.intermediates.empty()) return warn::rawIntermediates('g', csi);
  // Unlike in tabulationControl, there is no default: CSI g without a parameter is refused with a
  // warning.
  if (csi.params.size() != 1) return warn::csi("invalid tab clear command: ", csi);
  const uint16_t mode = csi.params[0];
  if (mode > 255) return warn::number("invalid tab clear mode: ", mode);
  switch (mode) {
    case 0: return terminal_->tabClear();
    case 3: return terminal_->tabClearAll();
    default: log::warn(warn::kScope, "unknown tab clear mode: ", "@enumFromInt(", mode, ")");
  }
}

// The attributes land on the cursor style at once; the page sees the style
// when the next action settles it, so the styles in between consecutive
// sequences are never registered.
void StreamTerminalHandler::selectGraphicRendition(const Parser::Csi& csi) {
  // A full queue is settled first, which empties it, so the snapshot below is taken from the style
  // just settled and the new sequence starts a fresh batch.
  if (pending_sgr_count_ == kMaxPendingSgr) settleStyle();
  Style& style = terminal_->screen().cursor().style;
  // Taken once per batch, before any attribute lands, because registerPendingStyle compares
  // against it and falls back to it.
  if (pending_sgr_count_ == 0) style_before_sgr_ = style;
  // Every parameter of a common form is an attribute, so it applies.
  bool applied = csi.params_sep.mask == 0 && sgr::applyCommonParams(style, csi.params);
  if (!applied) {
    // The full parser handles what the common path declines, including every sequence with
    // separator bits set.
    sgr::Parser parser(csi.params, csi.params_sep.mask);
    while (const std::optional<sgr::Attribute> attribute = parser.next()) {
      if (attribute->tag == sgr::AttributeTag::Unknown) continue;
      sgr::applyAttribute(style, *attribute);
      applied = true;
    }
    // A sequence made up of unknown attributes changed nothing, so it takes no place in the queue.
    if (!applied) return;
  }
  // The raw parameters are copied, not the parsed attributes, since a replay parses them again
  // with the same separators.
  PendingSgr& pending = pending_sgr_[pending_sgr_count_++];
  std::copy(csi.params.begin(), csi.params.end(), pending.params.begin());
  pending.count = static_cast<uint8_t>(csi.params.size());
  pending.separators = csi.params_sep.mask;
}

// When the page cannot take the combined style, the sequences are replayed
// one attribute at a time, which keeps every attribute that fits.
void StreamTerminalHandler::registerPendingStyle() {
  const uint8_t count = pending_sgr_count_;
  // The queue is emptied up front, so each way out of this method leaves it ready for the next
  // batch; the entries themselves stay readable for the replay.
  pending_sgr_count_ = 0;
  Screen& screen = terminal_->screen();
  // Sequences that end on the style they started from keep its
  // registration; a style the cell under the cursor holds is taken from it.
  if (screen.cursor().style == style_before_sgr_ || screen.takeCursorCellStyle()) return;
  // manualStyleUpdate may grow or split the page to make room, so it is reached only when neither
  // shortcut above applies.
  if (screen.manualStyleUpdate()) return;
  // The replay begins with the first queued sequence, so the style has to go back to the one the
  // batch started from. Otherwise attributes from later sequences would already be in it.
  screen.cursor().style = style_before_sgr_;
  for (uint8_t i = 0; i < count; ++i) {
    const PendingSgr& pending = pending_sgr_[i];
    sgr::Parser replay(std::span<const uint16_t>(pending.params.data(), pending.count), pending.separators);
    while (const std::optional<sgr::Attribute> attribute = replay.next()) setAttribute(*attribute);
  }
}

void StreamTerminalHandler::deviceAttributesRequest(const Parser::Csi& csi) {
  // The intermediate alone picks the kind: none for primary, > for secondary, = for tertiary.
  // Parameters are not looked at, so CSI 0 c and CSI c act the same.
  if (csi.intermediates.empty()) return deviceAttributes(DeviceAttributesKind::Primary);
  if (csi.intermediates.size() == 1 && csi.intermediates[0] == '>') {
    return deviceAttributes(DeviceAttributesKind::Secondary);
  }
  if (csi.intermediates.size() == 1 && csi.intermediates[0] == '=') {
    return deviceAttributes(DeviceAttributesKind::Tertiary);
  }
  warn::csi("invalid device attributes command: ", csi);
}

// DSR 5 and 6, and DSR ? 996; the dispatch leaves the others to
// privateNCommand.
void StreamTerminalHandler::deviceStatusRequest(const Parser::Csi& csi) {
  constexpr std::string_view kInvalid = "invalid device status report command: ";
  if (csi.intermediates.size() > 1 || csi.params.size() != 1) return warn::csi(kInvalid, csi);
  const uint16_t request = csi.params[0];
  if (csi.intermediates.empty()) {
    if (request != 5 && request != 6) return warn::csi(kInvalid, csi);
    return deviceStatusReport(request);
  }
  // The one intermediate left here is ?, because csiDispatch sends the other private forms
  // elsewhere.
  if (request != 996) return warn::csi(kInvalid, csi);
  // The flag is combined with the number so that deviceStatusReport can tell the ? form from a
  // plain request.
  deviceStatusReport(request | kStatusQuestionMark);
}

void StreamTerminalHandler::topAndBottomMargins(const Parser::Csi& csi) {
  // A missing margin is passed on as 0: CSI 5 r calls setTopAndBottomMargin(5, 0).
  switch (csi.params.size()) {
    case 0: return terminal_->setTopAndBottomMargin(0, 0);
    case 1: return terminal_->setTopAndBottomMargin(csi.params[0], 0);
    case 2: return terminal_->setTopAndBottomMargin(csi.params[0], csi.params[1]);
    default: return warn::csi("invalid DECSTBM command: ", csi);
  }
}

void StreamTerminalHandler::saveCursorOrLeftRightMargins(const Parser::Csi& csi) {
  switch (csi.params.size()) {
    // CSI s without parameters can be a cursor save or a margin command with nothing given, so
    // saveCursorOrMargins decides. With one or two parameters it can only mean margins.
    case 0: return saveCursorOrMargins();
    case 1: return terminal_->setLeftAndRightMargin(csi.params[0], 0);
    case 2: return terminal_->setLeftAndRightMargin(csi.params[0], csi.params[1]);
    default: return warn::csi("invalid DECSLRM command: ", csi);
  }
}

}  // namespace tvt
