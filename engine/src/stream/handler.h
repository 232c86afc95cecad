// What the stream dispatches to. The terminal's handler carries these out on
// the terminal; tests use a recording sink.
#pragma once

#include <concepts>
#include <cstdint>
#include <span>

#include "osc/command.h"
#include "parser/parser.h"

namespace tvt {

// A handler may also take printRun(std::span<const uint32_t>): a stretch of
// code points print would get one by one, handed over in one call.
template <typename H>
concept StreamHandler = requires(H& h, uint32_t codepoint, uint8_t byte, const Parser::Csi& csi,
                                 const Parser::Esc& esc, const osc::Command& command,
                                 std::span<const uint8_t> bytes) {
  // A printable code point (never a control below 0x20 or DEL).
  h.print(codepoint);
  // A C0 control 0x00..0x0F; the others are dropped by the stream.
  h.execute(byte);
  // Final byte 0x40..0x7D; C1 controls arrive here as ESC with final b - 0x40.
  h.csiDispatch(csi);
  h.escDispatch(esc);
  // A finished OSC command; it lives until the next OSC string starts.
  h.oscDispatch(command);
  // An APC string: start, its content in one or more runs, end. SOS and PM
  // strings never arrive.
  h.apcStart();
  h.apcPut(bytes);
  h.apcEnd();
};

}  // namespace tvt
