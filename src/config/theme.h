#pragma once

#include <array>
#include <string>
#include <string_view>

namespace config {

// The terminal colours: hexadecimal colour texts "#rgb" or "#rrggbb".
struct Theme {
  std::string background;
  std::string foreground;
  std::string cursor;
  std::array<std::string, 16> palette;

  static Theme defaults();

  // Replaces every colour that is not a hex colour by the default theme's
  // colour of the same place, with one diagnostic line per replacement.
  void sanitize();

  friend bool operator==(const Theme&, const Theme&) = default;
};

// Checks one colour: after trimming white space and skipping leading '#',
// exactly 3 or 6 hex digits pass and `value` stays as it was; otherwise
// "[config] theme.{label}: {value} is not a hex color; using {fallback}" is
// logged and `value` becomes `fallback`.
void sanitize_color(std::string_view label, std::string& value, const std::string& fallback);

}  // namespace config
