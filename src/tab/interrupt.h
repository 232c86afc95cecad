#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

namespace tab {

// True when the bytes hold Ctrl-C (the value 3) anywhere.
inline bool contains_ctrl_c(std::span<const std::uint8_t> bytes) {
  return std::find(bytes.begin(), bytes.end(), std::uint8_t{3}) != bytes.end();
}

}  // namespace tab
