// The built-in 256-colour palette: 16 named colours, the 6 x 6 x 6 cube and
// 24 greys.
#pragma once

#include <array>
#include <cstdint>

#include "color/rgb.h"

namespace tvt {

using Palette = std::array<color::Rgb, 256>;

namespace palette_detail {
// Level 0 is black, then the steps are even: 1 gives 95, 2 gives 135 and 5 gives 255.
constexpr uint8_t cubeLevel(unsigned v) { return v == 0 ? 0 : static_cast<uint8_t>(55 + 40 * v); }
}  // namespace palette_detail

constexpr Palette builtinPalette() {
  constexpr std::array<uint32_t, 16> kNamed{0x1d1f21, 0xcc6666, 0xb5bd68, 0xf0c674, 0x81a2be, 0xb294bb,
                                            0x8abeb7, 0xc5c8c6, 0x666666, 0xd54e53, 0xb9ca4a, 0xe7c547,
                                            0x7aa6da, 0xc397d8, 0x70c0b1, 0xeaeaea};
  Palette p{};
  for (unsigned i = 0; i < 16; ++i) {
    // The casts keep the low byte of each shift, so 0xcc6666 splits into cc, 66, 66.
    p[i] = {static_cast<uint8_t>(kNamed[i] >> 16), static_cast<uint8_t>(kNamed[i] >> 8),
            static_cast<uint8_t>(kNamed[i])};
  }
  for (unsigned r = 0; r < 6; ++r) {
    for (unsigned g = 0; g < 6; ++g) {
      for (unsigned b = 0; b < 6; ++b) {
        // Blue varies fastest: r 5, g 0, b 0 lands at 16 + 180 = 196, pure red. The last cube
        // entry is 231.
        p[16 + 36 * r + 6 * g + b] = {palette_detail::cubeLevel(r), palette_detail::cubeLevel(g),
                                      palette_detail::cubeLevel(b)};
      }
    }
  }
  for (unsigned k = 0; k < 24; ++k) {
    // Runs from 8 at index 232 to 238 at index 255, leaving out pure black and white, which the
    // cube has.
    const auto grey = static_cast<uint8_t>(8 + 10 * k);
    p[232 + k] = {grey, grey, grey};
  }
  return p;
}

inline constexpr Palette kBuiltinPalette = builtinPalette();

}  // namespace tvt
