#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "wire/decode/decoder.h"

namespace wire {

// Size and working directory of a new local tab (argument `args` of spawn_tab).
struct SpawnArgs {
  std::uint16_t cols = 0;
  std::uint16_t rows = 0;
  std::uint32_t cell_width_px = 0;
  std::uint32_t cell_height_px = 0;
  std::optional<std::string> cwd;

  friend bool operator==(const SpawnArgs&, const SpawnArgs&) = default;
};

}  // namespace wire

template <>
struct wire::Decoder<wire::SpawnArgs> {
  static lib::Result<SpawnArgs> decode(const Json& value);
};
