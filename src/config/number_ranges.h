#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace config {

// The numbers config.toml and set_terminal_prefs may hold for a key:
// finite, and wide around what the settings page offers, so a hand-edited
// size still loads.
struct NumberRange {
  double min;
  double max;
};
inline constexpr NumberRange FONT_SIZES{1, 400};
inline constexpr NumberRange LINE_HEIGHTS{0.5, 5};

// "invalid value {value} for `{key}`: expected a number from {min} to
// {max}" when `value` is outside `range` (NaN and the infinities always
// are), else none.
std::optional<std::string> out_of_range(std::string_view key, double value, NumberRange range);

}  // namespace config
