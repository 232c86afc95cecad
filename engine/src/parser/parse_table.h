// The VT parser's transition table, built at compile time from the rule rows
// of the DEC VT500 parser diagram (Paul Williams' model). Rows are kept as
// data so the table reads like the diagram; the generator applies the
// "anywhere" rows to every state first and lets each state's own rows win.
#pragma once

#include <array>
#include <cstdint>

#include "parser/parser_state.h"

namespace tvt {

// One cell of the table. When state equals the current state, Parser::step runs just the action
// and skips the exit and entry actions, so a row's target also decides whether a string is ended
// or a sequence restarted.
struct Transition {
  ParserState state;
  TransitionAction action;
};

namespace parse_table_detail {

using S = ParserState;
using A = TransitionAction;

enum class Bytes : uint8_t { range, c0 };  // c0: 0x00..0x17, 0x19, 0x1C..0x1F

// Bytes lo to hi, both ends included, lead to next and run action. With stay set, next is not read
// and the current state is kept.
struct Rule {
  bool anywhere;
  S state;  // ignored for anywhere rows
  Bytes kind;
  uint8_t lo;
  uint8_t hi;
  bool stay;
  S next;
  A action;
};

// The state field is a filler, since build() applies the row to every state in turn. Where next is
// already the current state, as with 0x18 in ground, step sees no change of state and runs the
// action alone.
constexpr Rule any(uint8_t lo, uint8_t hi, S next, A action) {
  return {true, S::ground, Bytes::range, lo, hi, false, next, action};
}
// Both ground values are fillers: apply() writes back the state whose column it is filling, so
// 0xA0 in csi_param stays in csi_param instead of falling to ground.
constexpr Rule anyStay(uint8_t lo, uint8_t hi, A action) {
  return {true, S::ground, Bytes::range, lo, hi, true, S::ground, action};
}
constexpr Rule to(S state, uint8_t lo, uint8_t hi, S next, A action) {
  return {false, state, Bytes::range, lo, hi, false, next, action};
}
constexpr Rule stay(S state, uint8_t lo, uint8_t hi, A action) {
  return {false, state, Bytes::range, lo, hi, true, state, action};
}
// The bounds span 0x00 to 0x1F, and apply() then drops the bytes that inC0 refuses.
constexpr Rule c0Stay(S state, A action) {
  return {false, state, Bytes::c0, 0x00, 0x1F, true, state, action};
}

// Order matters among the rows of one state, because a later row overwrites an earlier one. In
// escape, 0x30..0x7E first maps to esc_dispatch, then the single-byte rows replace some cells:
// 0x5B ends up as csi_entry with no action. Moving those rows above the wide one would turn ESC [
// into a plain escape dispatch. Rows of a state also beat the anywhere rows wherever both name a
// byte, so a wide range such as 0x20..0xFF in osc_string hides the C1 transitions there.
inline constexpr Rule kRules[] = {
    // Anywhere.
    any(0x18, 0x18, S::ground, A::execute),
    any(0x1A, 0x1A, S::ground, A::execute),
    any(0x1B, 0x1B, S::escape, A::none),
    any(0x80, 0x8F, S::ground, A::execute),
    any(0x91, 0x97, S::ground, A::execute),
    any(0x99, 0x9A, S::ground, A::execute),
    any(0x90, 0x90, S::dcs_entry, A::none),
    any(0x98, 0x98, S::sos_pm_apc_string, A::none),
    any(0x9E, 0x9F, S::sos_pm_apc_string, A::none),
    any(0x9B, 0x9B, S::csi_entry, A::none),
    any(0x9C, 0x9C, S::ground, A::none),
    any(0x9D, 0x9D, S::osc_string, A::none),
    anyStay(0xA0, 0xFF, A::none),

    // DEL is a fill character: ignored, never printed as a cell.
    c0Stay(S::ground, A::execute),
    stay(S::ground, 0x20, 0x7E, A::print),
    stay(S::ground, 0x7F, 0x7F, A::ignore),

    c0Stay(S::escape, A::execute),
    to(S::escape, 0x20, 0x2F, S::escape_intermediate, A::collect),
    to(S::escape, 0x30, 0x7E, S::ground, A::esc_dispatch),
    to(S::escape, 0x5B, 0x5B, S::csi_entry, A::none),
    to(S::escape, 0x5D, 0x5D, S::osc_string, A::none),
    to(S::escape, 0x50, 0x50, S::dcs_entry, A::none),
    to(S::escape, 0x58, 0x58, S::sos_pm_apc_string, A::none),
    to(S::escape, 0x5E, 0x5F, S::sos_pm_apc_string, A::none),
    stay(S::escape, 0x7F, 0x7F, A::ignore),

    c0Stay(S::escape_intermediate, A::execute),
    stay(S::escape_intermediate, 0x20, 0x2F, A::collect),
    to(S::escape_intermediate, 0x30, 0x7E, S::ground, A::esc_dispatch),
    stay(S::escape_intermediate, 0x7F, 0x7F, A::ignore),

    c0Stay(S::csi_entry, A::execute),
    to(S::csi_entry, 0x20, 0x2F, S::csi_intermediate, A::collect),
    to(S::csi_entry, 0x30, 0x39, S::csi_param, A::param),
    to(S::csi_entry, 0x3B, 0x3B, S::csi_param, A::param),
    to(S::csi_entry, 0x3A, 0x3A, S::csi_ignore, A::none),
    to(S::csi_entry, 0x3C, 0x3F, S::csi_param, A::collect),
    to(S::csi_entry, 0x40, 0x7E, S::ground, A::csi_dispatch),
    stay(S::csi_entry, 0x7F, 0x7F, A::ignore),

    c0Stay(S::csi_param, A::execute),
    to(S::csi_param, 0x20, 0x2F, S::csi_intermediate, A::collect),
    stay(S::csi_param, 0x30, 0x3B, A::param),
    to(S::csi_param, 0x3C, 0x3F, S::csi_ignore, A::none),
    to(S::csi_param, 0x40, 0x7E, S::ground, A::csi_dispatch),
    stay(S::csi_param, 0x7F, 0x7F, A::ignore),

    c0Stay(S::csi_intermediate, A::execute),
    stay(S::csi_intermediate, 0x20, 0x2F, A::collect),
    to(S::csi_intermediate, 0x30, 0x3F, S::csi_ignore, A::none),
    to(S::csi_intermediate, 0x40, 0x7E, S::ground, A::csi_dispatch),
    stay(S::csi_intermediate, 0x7F, 0x7F, A::ignore),

    c0Stay(S::csi_ignore, A::execute),
    stay(S::csi_ignore, 0x20, 0x3F, A::ignore),
    stay(S::csi_ignore, 0x7F, 0x7F, A::ignore),
    to(S::csi_ignore, 0x40, 0x7E, S::ground, A::none),

    c0Stay(S::dcs_entry, A::ignore),
    to(S::dcs_entry, 0x20, 0x2F, S::dcs_intermediate, A::collect),
    to(S::dcs_entry, 0x30, 0x39, S::dcs_param, A::param),
    to(S::dcs_entry, 0x3B, 0x3B, S::dcs_param, A::param),
    to(S::dcs_entry, 0x3A, 0x3A, S::dcs_ignore, A::none),
    to(S::dcs_entry, 0x3C, 0x3F, S::dcs_param, A::collect),
    to(S::dcs_entry, 0x40, 0x7E, S::dcs_passthrough, A::none),
    stay(S::dcs_entry, 0x7F, 0x7F, A::ignore),

    c0Stay(S::dcs_param, A::ignore),
    to(S::dcs_param, 0x20, 0x2F, S::dcs_intermediate, A::collect),
    stay(S::dcs_param, 0x30, 0x39, A::param),
    stay(S::dcs_param, 0x3B, 0x3B, A::param),
    to(S::dcs_param, 0x3A, 0x3A, S::dcs_ignore, A::none),
    to(S::dcs_param, 0x3C, 0x3F, S::dcs_ignore, A::none),
    to(S::dcs_param, 0x40, 0x7E, S::dcs_passthrough, A::none),
    stay(S::dcs_param, 0x7F, 0x7F, A::ignore),

    c0Stay(S::dcs_intermediate, A::ignore),
    stay(S::dcs_intermediate, 0x20, 0x2F, A::collect),
    to(S::dcs_intermediate, 0x30, 0x3F, S::dcs_ignore, A::none),
    to(S::dcs_intermediate, 0x40, 0x7E, S::dcs_passthrough, A::none),
    stay(S::dcs_intermediate, 0x7F, 0x7F, A::ignore),

    c0Stay(S::dcs_passthrough, A::put),
    stay(S::dcs_passthrough, 0x20, 0x7E, A::put),
    stay(S::dcs_passthrough, 0x7F, 0x7F, A::ignore),

    c0Stay(S::dcs_ignore, A::ignore),
    stay(S::dcs_ignore, 0x20, 0x7F, A::none),

    // An OSC ends only on BEL, ESC, CAN or SUB: C1 bytes, ST included, are
    // content.
    stay(S::osc_string, 0x00, 0x06, A::ignore),
    stay(S::osc_string, 0x08, 0x17, A::ignore),
    stay(S::osc_string, 0x19, 0x19, A::ignore),
    stay(S::osc_string, 0x1C, 0x1F, A::ignore),
    to(S::osc_string, 0x07, 0x07, S::ground, A::none),
    stay(S::osc_string, 0x20, 0xFF, A::osc_put),

    c0Stay(S::sos_pm_apc_string, A::apc_put),
    stay(S::sos_pm_apc_string, 0x20, 0x7F, A::apc_put),
    stay(S::sos_pm_apc_string, 0x98, 0x98, A::none),
    stay(S::sos_pm_apc_string, 0x9E, 0xFF, A::none),
};

// Leaves out 0x18, 0x1A and 0x1B, which the anywhere rows handle. If they were accepted here, each
// c0Stay row would overwrite those cells, and ESC inside csi_param would be executed in place
// instead of starting a new sequence.
constexpr bool inC0(unsigned byte) {
  return byte <= 0x17 || byte == 0x19 || (byte >= 0x1C && byte <= 0x1F);
}

using Table = std::array<std::array<Transition, kParserStateCount>, 256>;

// Writes one rule into the column of one state. The caller chooses the column, so the rule's own
// state field is not consulted here.
constexpr void apply(Table& table, const Rule& rule, int state) {
  // The counter is wider than a byte so that a rule with hi 0xFF can end; a uint8_t would wrap
  // from 255 to 0 and loop forever.
  for (unsigned b = rule.lo; b <= rule.hi; ++b) {
    if (rule.kind == Bytes::c0 && !inC0(b)) continue;
    table[b][state] = {rule.stay ? static_cast<S>(state) : rule.next, rule.action};
  }
}

// Fills the columns state by state in three layers, each overwriting the last: a default, the
// anywhere rows, then the state's own rows. For 0x9C in osc_string these give osc_string with
// none, then ground with none, and finally osc_string with osc_put, so the byte is kept as
// content. In csi_param no own row names 0x9C, so the anywhere result, ground, remains.
constexpr Table build() {
  Table table{};
  for (int s = 0; s < kParserStateCount; ++s) {
    // A byte that no row names keeps the state and does nothing.
    for (unsigned b = 0; b < 256; ++b) table[b][s] = {static_cast<S>(s), A::none};
    for (const Rule& rule : kRules) {
      if (rule.anywhere) apply(table, rule, s);
    }
    // Must stay a separate pass after the anywhere rows. In a single pass the winner would depend
    // on where the rows sit in kRules.
    for (const Rule& rule : kRules) {
      if (!rule.anywhere && static_cast<int>(rule.state) == s) apply(table, rule, s);
    }
  }
  return table;
}

}  // namespace parse_table_detail

// Indexed by byte, then by current state.
inline constexpr parse_table_detail::Table kParseTable = parse_table_detail::build();

}  // namespace tvt
