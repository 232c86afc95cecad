/*
 * Turns a theme colour text into an Rgb by reading each digit as a value from 0 to 15 and then
 * joining the values into three channels.
 */
#include "tab/hex_color.h"

#include <optional>

#include "lib/unicode_text.h"

namespace tab {

namespace {

std::optional<std::uint8_t> hex_digit(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  return std::nullopt;
}

}  // namespace

Rgb parse_hex_color(std::string_view text) {
  std::string_view digits = lib::trim_whitespace(text);
  while (!digits.empty() && digits.front() == '#') digits.remove_prefix(1);
  // Checking the count first keeps the loop below within the six slots of values.
  if (digits.size() != 3 && digits.size() != 6) return {};
  std::uint8_t values[6] = {};
  for (std::size_t i = 0; i < digits.size(); ++i) {
    const auto d = hex_digit(digits[i]);
    if (!d) return {};
    values[i] = *d;
  }
  if (digits.size() == 3) {
    // Multiplying by 17 repeats the digit: "f80" reads as 15, 8 and 0 and gives 255, 136 and 0.
    return {static_cast<std::uint8_t>(values[0] * 17), static_cast<std::uint8_t>(values[1] * 17),
            static_cast<std::uint8_t>(values[2] * 17)};
  }
  return {static_cast<std::uint8_t>(values[0] * 16 + values[1]), static_cast<std::uint8_t>(values[2] * 16 + values[3]),
          static_cast<std::uint8_t>(values[4] * 16 + values[5])};
}

}  // namespace tab
