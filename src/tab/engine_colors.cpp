/*
 * Builds two sets of colours from the theme's hex strings, one for resolving a frame and one for
 * the terminal's defaults.
 */
#include "tab/engine_colors.h"

#include "tab/hex_color.h"

namespace tab {

FrameColors engine_colors_from_theme(const RenderColors& snapshot, const config::Theme& theme) {
  FrameColors colors;
  colors.foreground = parse_hex_color(theme.foreground);
  colors.background = parse_hex_color(theme.background);
  colors.palette = snapshot.palette;
  return colors;
}

DefaultColors default_colors_from_theme(const config::Theme& theme, const Palette& base) {
  DefaultColors colors;
  colors.foreground = parse_hex_color(theme.foreground);
  colors.background = parse_hex_color(theme.background);
  colors.cursor = parse_hex_color(theme.cursor);
  colors.palette = base;
  // Entries past the theme's palette keep the colour from `base`, so the theme's list must not be
  // the longer one.
  for (std::size_t i = 0; i < theme.palette.size(); ++i) colors.palette[i] = parse_hex_color(theme.palette[i]);
  return colors;
}

}  // namespace tab
