/*
 * Turns colour texts into 8-bit RGB values. parseSpec picks the form: a leading '#' commits to
 * parseHash, otherwise the X11 names are tried first and an "rgb" prefix then leads to
 * parseRgbForm. The numeric forms run parseHexComponent or parseRgbi once per channel, and one bad
 * channel fails the whole colour.
 */
#include "color/parse_color.h"

#include <charconv>

#include "color/x11_names.h"

namespace tvt::color {
namespace {

// parseSpec checks this minimum so that parseRgbForm can read text[3] and text[4] without a length
// test.
constexpr size_t kMinRgbLen = 9;  // "rgb:f/f/f"

std::optional<uint8_t> hexDigit(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
  return std::nullopt;
}

std::optional<Rgb> parseHash(std::string_view digits) {
  if (digits.size() != 3 && digits.size() != 6 && digits.size() != 9 && digits.size() != 12) {
    return std::nullopt;
  }
  // Each channel takes a third of the digits: 12 digits give n = 4, with parts starting at 0, 4
  // and 8.
  const size_t n = digits.size() / 3;
  const auto r = parseHexComponent(digits.substr(0, n));
  const auto g = parseHexComponent(digits.substr(n, n));
  const auto b = parseHexComponent(digits.substr(2 * n, n));
  if (!r || !g || !b) return std::nullopt;
  return Rgb{*r, *g, *b};
}

std::string_view trimSpaces(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// "rgb:" and "rgbi:" share the r/g/b layout; the blue part runs to the end.
std::optional<Rgb> parseRgbForm(std::string_view text) {
  const bool intensity = text[3] == 'i';
  const size_t colon = intensity ? 4 : 3;
  if (text[colon] != ':') return std::nullopt;
  const size_t slash1 = text.find('/', colon + 1);
  if (slash1 == std::string_view::npos) return std::nullopt;
  const size_t slash2 = text.find('/', slash1 + 1);
  if (slash2 == std::string_view::npos) return std::nullopt;
  const auto component = intensity ? parseRgbi : parseHexComponent;
  const auto r = component(text.substr(colon + 1, slash1 - colon - 1));
  if (!r) return std::nullopt;
  const auto g = component(text.substr(slash1 + 1, slash2 - slash1 - 1));
  if (!g) return std::nullopt;
  const auto b = component(text.substr(slash2 + 1));
  if (!b) return std::nullopt;
  return Rgb{*r, *g, *b};
}

}  // namespace

std::optional<uint8_t> parseHexComponent(std::string_view text) {
  if (text.empty() || text.size() > 4 || text.front() == '_' || text.back() == '_') {
    return std::nullopt;
  }
  uint32_t value = 0;
  for (char c : text) {
    if (c == '_') continue;
    const auto digit = hexDigit(c);
    if (!digit) return std::nullopt;
    value = value * 16 + *digit;
  }
  // n digits span 0..16^n - 1; underscores count as digits for n.
  const uint32_t max = (uint32_t{1} << (4 * text.size())) - 1;
  // The division rounds down: "8" gives 8 * 255 / 15 = 136 and "8000" gives 32768 * 255 / 65535 =
  // 127. Four digits times 255 still fit in 32 bits.
  return static_cast<uint8_t>(value * 255 / max);
}

std::optional<uint8_t> parseRgbi(std::string_view text) {
  std::string_view number = text;
  bool negative = false;
  // from_chars accepts no leading plus, so the sign is taken off here and applied after parsing.
  if (!number.empty() && (number[0] == '+' || number[0] == '-')) {
    negative = number[0] == '-';
    number.remove_prefix(1);
  }
  // Plain decimal notation only: no "inf", "nan" or a second sign.
  if (number.empty() || !(number[0] == '.' || (number[0] >= '0' && number[0] <= '9'))) {
    return std::nullopt;
  }
  double value = 0;
  const char* end = number.data() + number.size();
  const auto [ptr, ec] = std::from_chars(number.data(), end, value, std::chars_format::general);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  if (negative) value = -value;
  // Negative zero compares equal to 0.0, so "-0" is accepted and gives 0.
  if (!(value >= 0.0 && value <= 1.0)) return std::nullopt;
  // The cast truncates: 0.5 becomes 127.5 and then 127.
  return static_cast<uint8_t>(value * 255.0);
}

std::optional<Rgb> parseSpec(std::string_view text) {
  if (text.empty()) return std::nullopt;
  if (text[0] == '#') return parseHash(text.substr(1));
  // Only the name lookup sees trimmed text; the '#' and "rgb" tests use it as given, so a leading
  // space rules both out.
  const std::string_view name = trimSpaces(text);
  if (name.size() >= kMinColorNameLen && name.size() <= kMaxColorNameLen) {
    if (const auto rgb = lookupX11Color(name)) return rgb;
  }
  if (text.size() >= kMinRgbLen && text.starts_with("rgb")) return parseRgbForm(text);
  return std::nullopt;
}

}  // namespace tvt::color
