// Colour texts as X11 programs write them: "#rgb" forms, names,
// "rgb:r/g/b" and "rgbi:r/g/b".
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "color/rgb.h"

namespace tvt::color {

// Each returns nullopt for a malformed text: the one error, InvalidFormat.
std::optional<Rgb> parseSpec(std::string_view text);
// One "rgb:" or "#" component of 1..4 hex digits, scaled to 8 bits.
std::optional<uint8_t> parseHexComponent(std::string_view text);
// One "rgbi:" component, a decimal number from 0.0 to 1.0.
std::optional<uint8_t> parseRgbi(std::string_view text);

}  // namespace tvt::color
