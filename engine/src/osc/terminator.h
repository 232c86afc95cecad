// Which byte ended an OSC string.
#pragma once

#include <cstdint>
#include <optional>

namespace tvt::osc {

enum class Terminator : uint8_t { st = 0, bel = 1 };

// BEL (0x07) when present, ST for everything else, including an absent byte.
inline Terminator terminatorFrom(std::optional<uint8_t> byte) {
  return byte && *byte == 0x07 ? Terminator::bel : Terminator::st;
}

}  // namespace tvt::osc
