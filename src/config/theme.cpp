/*
 * Supplies the default colours and repairs a theme in place. Theme::sanitize passes each colour to
 * sanitize_color with the default of the same place, so one bad colour does not affect the others.
 */
#include "config/theme.h"

#include <algorithm>
#include <cctype>

#include "lib/debug_quote.h"
#include "lib/diagnostic_log.h"
#include "lib/unicode_text.h"

namespace config {

Theme Theme::defaults() {
  return Theme{
      "#1e1e2e",
      "#cdd6f4",
      "#f5e0dc",
      {"#45475a", "#f38ba8", "#a6e3a1", "#f9e2af", "#89b4fa", "#f5c2e7", "#94e2d5", "#bac2de", "#585b70", "#f38ba8",
       "#a6e3a1", "#f9e2af", "#89b4fa", "#f5c2e7", "#94e2d5", "#a6adc8"},
  };
}

void Theme::sanitize() {
  const Theme fallback = defaults();
  sanitize_color("background", background, fallback.background);
  sanitize_color("foreground", foreground, fallback.foreground);
  sanitize_color("cursor", cursor, fallback.cursor);
  for (std::size_t i = 0; i < palette.size(); ++i) {
    sanitize_color("palette[" + std::to_string(i) + "]", palette[i], fallback.palette[i]);
  }
}

void sanitize_color(std::string_view label, std::string& value, const std::string& fallback) {
  // A view into `value`, which stays untouched while the digits are examined.
  std::string_view digits = lib::trim_whitespace(value);
  while (!digits.empty() && digits.front() == '#') digits.remove_prefix(1);
  // all_of is true for no digits at all, so the length test below is what rejects "" and "#". The
  // unsigned char matters because isxdigit is undefined for negative values.
  const bool hex = std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isxdigit(c); });
  if (hex && (digits.size() == 3 || digits.size() == 6)) return;
  // Logged before the assignment, while `value` still holds the rejected text.
  lib::log_line("[config] theme." + std::string(label) + ": " + lib::debug_quote(value) +
                " is not a hex color; using " + fallback);
  value = fallback;
}

}  // namespace config
