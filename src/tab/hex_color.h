#pragma once

#include <string_view>

#include "tab/tab_engine.h"

namespace tab {

// A theme colour text: white space trimmed, every leading '#' removed, then
// exactly 3 hex digits (each doubled) or 6; anything else is black.
Rgb parse_hex_color(std::string_view text);

// 0xRRGGBB, the form colours take on the wire.
inline std::uint32_t wire_color(Rgb c) {
  return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | std::uint32_t{c.b};
}

}  // namespace tab
