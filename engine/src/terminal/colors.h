// The terminal's colours: the palette with the entries programs changed, and
// the dynamic foreground, background and cursor colours.
#pragma once

#include <bitset>
#include <optional>

#include "color/rgb.h"
#include "terminal/palette.h"

namespace tvt {

// OSC 10-12 set current; their resets copy default into current; the host
// sets default.
struct DynamicColor {
  std::optional<color::Rgb> current;
  std::optional<color::Rgb> default_value;

  void reset() { current = default_value; }
};

struct Colors {
  std::bitset<256> changed_mask;
  Palette palette = kBuiltinPalette;
  Palette default_palette = kBuiltinPalette;
  DynamicColor background;
  DynamicColor foreground;
  DynamicColor cursor;

  void setPaletteEntry(uint8_t index, color::Rgb rgb) {
    palette[index] = rgb;
    changed_mask.set(index);
  }
  void resetPaletteEntry(uint8_t index) {
    palette[index] = default_palette[index];
    changed_mask.reset(index);
  }
};

}  // namespace tvt
