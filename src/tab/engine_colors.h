#pragma once

#include "config/theme.h"
#include "tab/tab_engine.h"

namespace tab {

// The colours one frame resolves against.
struct FrameColors {
  Rgb foreground;
  Rgb background;
  Palette palette{};
};

// Foreground and background from the theme; the palette is the snapshot's,
// the terminal's current one: the theme's colours, which the tab sets as the
// terminal's defaults, with whatever programs changed on top.
FrameColors engine_colors_from_theme(const RenderColors& snapshot, const config::Theme& theme);

// The theme as the terminal's default colours: foreground, background,
// cursor, and the palette with its first 16 entries replaced. Programs that
// change colours (OSC 4, 10, 11) still override these defaults.
DefaultColors default_colors_from_theme(const config::Theme& theme, const Palette& base);

}  // namespace tab
