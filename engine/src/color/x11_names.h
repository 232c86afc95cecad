// The X11 colour-name database, for lookups by name.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "color/rgb.h"

namespace tvt::color {

struct NamedColor {
  std::string_view name;
  Rgb rgb;
};

inline constexpr size_t kMinColorNameLen = 3;
inline constexpr size_t kMaxColorNameLen = 22;

// Every name, sorted by length; names of one length keep their database order.
std::span<const NamedColor> x11Colors();
// The names of exactly len bytes (empty outside 3..22).
std::span<const NamedColor> x11ColorsOfLength(size_t len);
// ASCII letters compare without regard to case; all other bytes exactly.
std::optional<Rgb> lookupX11Color(std::string_view name);

}  // namespace tvt::color
