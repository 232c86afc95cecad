/*
 * Renders a parser action as text, appended piece by piece to a log::Line that the caller owns.
 * formatAction writes the frame and the tag name, then formatPayload uses the same tag to choose
 * which union member to read and how to print it. Parser::logColonSeparatorsNotAllowed, a member
 * of the parser, is defined here because it quotes a whole action in its warning.
 */
#include "parser/action_format.h"

#include <string_view>

#include "fmt/slice.h"
#include "unicode/utf8_encode.h"

namespace tvt {

namespace {

// The switch has no default, so compilers that check enum switches can point out a tag added
// without a name. The empty result is reached just for a value outside the enum.
std::string_view tagName(Parser::Action::Tag tag) {
  using Tag = Parser::Action::Tag;
  switch (tag) {
    case Tag::print: return "print";
    case Tag::execute: return "execute";
    case Tag::csi_dispatch: return "csi_dispatch";
    case Tag::esc_dispatch: return "esc_dispatch";
    case Tag::osc_dispatch: return "osc_dispatch";
    case Tag::dcs_hook: return "dcs_hook";
    case Tag::dcs_put: return "dcs_put";
    case Tag::dcs_unhook: return "dcs_unhook";
    case Tag::apc_start: return "apc_start";
    case Tag::apc_put: return "apc_put";
    case Tag::apc_end: return "apc_end";
  }
  return "";
}

// Surrogates and values past U+10FFFF have no UTF-8 form; they are quoted as
// the replacement character.
void appendUtf8(log::Line& out, uint32_t cp) {
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
  char buf[unicode::kMaxUtf8Bytes];
  out.append(std::string_view(buf, unicode::encodeUtf8(cp, buf)));
}

// Digits are filled from the end of the buffer, lowest nibble first, so no reversal is needed.
// 0x1F600 sets n to 5 and the text starts at digits + 3. The do-while makes zero print as "0", and
// eight digits hold any 32-bit value. There is no padding: 0x41 prints as "41".
void appendUpperHex(log::Line& out, uint32_t value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  char digits[8];
  size_t n = 0;
  do {
    digits[sizeof(digits) - 1 - n++] = kHex[value & 0xF];
    value >>= 4;
  } while (value != 0);
  out.append(std::string_view(digits + sizeof(digits) - n, n));
}

void appendLowerHexByte(log::Line& out, uint8_t byte) {
  out.append("0x");
  out.appendHex(byte);
}

void formatCsiPayload(log::Line& out, const Parser::Csi& csi) {
  out.append(".{ .intermediates = ");
  fmt::formatSliceU8(out, csi.intermediates);
  out.append(", .params = ");
  fmt::formatSliceU16(out, csi.params);
  out.append(", .params_sep = .{ .mask = ");
  // The separator bits are printed as one decimal number: ':' after parameters 0 and 2 gives 5.
  out.appendUnsigned(csi.params_sep.mask);
  out.append(" }, .final = ");
  out.appendUnsigned(csi.final);
  out.append(" }");
}

void formatEscPayload(log::Line& out, const Parser::Esc& esc) {
  out.append(".{ .intermediates = ");
  fmt::formatSliceU8(out, esc.intermediates);
  out.append(", .final = ");
  out.appendUnsigned(esc.final);
  out.append(" }");
}

void formatDcsPayload(log::Line& out, const Parser::Dcs& dcs) {
  out.append(".{ .intermediates = ");
  fmt::formatSliceU8(out, dcs.intermediates);
  out.append(", .params = ");
  fmt::formatSliceU16(out, dcs.params);
  out.append(", .final = ");
  out.appendUnsigned(dcs.final);
  out.append(" }");
}

void formatPayload(log::Line& out, const Parser::Action& action) {
  using Tag = Parser::Action::Tag;
  switch (action.tag) {
    case Tag::print:
      out.append('\'');
      appendUtf8(out, action.print);
      out.append("' (U+");
      // appendUtf8 changes its own copy of the code point, so the hex keeps the real value: 0xD800
      // is quoted as the replacement character but still shown as U+D800.
      appendUpperHex(out, action.print);
      out.append(')');
      return;
    case Tag::execute: return appendLowerHexByte(out, action.execute);
    case Tag::dcs_put: return appendLowerHexByte(out, action.dcs_put);
    case Tag::apc_put: return appendLowerHexByte(out, action.apc_put);
    case Tag::csi_dispatch: return formatCsiPayload(out, action.csi_dispatch);
    case Tag::esc_dispatch: return formatEscPayload(out, action.esc_dispatch);
    case Tag::dcs_hook: return formatDcsPayload(out, action.dcs_hook);
    // The pointer is followed without a null check; Parser::exitAction emits this tag only when it
    // has a command.
    case Tag::osc_dispatch: return action.osc_dispatch->format(out);
    case Tag::dcs_unhook:
    case Tag::apc_start:
    case Tag::apc_end: return out.append("void");
  }
}

}  // namespace

void formatAction(log::Line& out, const Parser::Action& action) {
  out.append("terminal.Parser.Action{ .");
  out.append(tagName(action.tag));
  out.append(" = ");
  formatPayload(out, action);
  out.append(" }");
}

void Parser::logColonSeparatorsNotAllowed(const Action& action) {
  // Leaves before any text is built when logging is off.
  if (!log::enabled()) return;
  log::Line line(log::Level::Warning, "parser");
  line.append("CSI colon or mixed separators only allowed for 'm' command, got: ");
  formatAction(line, action);
}

}  // namespace tvt
