/*
 * Turns digit text into a bounded integer; parseSigned() deals with the sign and leaves digits,
 * underscores and limit to parseUnsigned().
 */
#include "osc/number.h"

namespace tvt::osc {

std::optional<uint64_t> parseUnsigned(std::string_view text, uint64_t max) {
  if (text.empty() || text.front() == '_' || text.back() == '_') return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c == '_') continue;
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tested before multiplying, so nothing overflows. With max 255 and value 25, digit 5 passes
    // as 250 / 10 = 25, but 6 fails as 249 / 10 = 24.
    if (digit > max || value > (max - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::optional<uint64_t> parseSigned(std::string_view text, uint64_t max) {
  if (text.empty()) return std::nullopt;
  if (text.front() == '+') return parseUnsigned(text.substr(1), max);
  if (text.front() == '-') {
    const auto value = parseUnsigned(text.substr(1), max);
    if (value && *value == 0) return value;
    return std::nullopt;
  }
  return parseUnsigned(text, max);
}

}  // namespace tvt::osc
