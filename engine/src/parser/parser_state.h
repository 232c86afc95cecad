// States and transition actions of the VT parser, numbered as stored.
#pragma once

#include <cstdint>

namespace tvt {

enum class ParserState : uint8_t {
  ground = 0,
  escape = 1,
  escape_intermediate = 2,
  csi_entry = 3,
  csi_intermediate = 4,
  csi_param = 5,
  csi_ignore = 6,
  dcs_entry = 7,
  dcs_param = 8,
  dcs_intermediate = 9,
  dcs_passthrough = 10,
  dcs_ignore = 11,
  osc_string = 12,
  sos_pm_apc_string = 13,
};

inline constexpr int kParserStateCount = 14;

// `none` and `ignore` both produce no action; they are kept apart so the table
// reads like the state diagram it encodes.
enum class TransitionAction : uint8_t {
  none = 0,
  ignore = 1,
  print = 2,
  execute = 3,
  collect = 4,
  param = 5,
  esc_dispatch = 6,
  csi_dispatch = 7,
  put = 8,
  osc_put = 9,
  apc_put = 10,
};

}  // namespace tvt
