// The colours and attributes a cell is drawn with. Cells refer to a style by
// its id in their page's style set; the default style is id 0 and never stored.
#pragma once

#include <cstdint>

namespace tvt {

enum class ColorTag : uint8_t { None = 0, Palette = 1, Rgb = 2 };

struct Rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  friend constexpr bool operator==(Rgb, Rgb) = default;
};

struct StyleColor {
  ColorTag tag = ColorTag::None;
  uint8_t palette = 0;
  Rgb rgb;

  static constexpr StyleColor index(uint8_t i) { return {ColorTag::Palette, i, {}}; }
  static constexpr StyleColor fromRgb(Rgb c) { return {ColorTag::Rgb, 0, c}; }

  // Only the value the tag selects takes part.
  friend constexpr bool operator==(const StyleColor& a, const StyleColor& b) {
    if (a.tag != b.tag) return false;
    if (a.tag == ColorTag::Palette) return a.palette == b.palette;
    if (a.tag == ColorTag::Rgb) return a.rgb == b.rgb;
    return true;
  }

  // 24-bit value of the hash input: palette index or r | g << 8 | b << 16.
  constexpr uint64_t packedValue() const {
    if (tag == ColorTag::Palette) return palette;
    if (tag == ColorTag::Rgb) return uint64_t{rgb.r} | uint64_t{rgb.g} << 8 | uint64_t{rgb.b} << 16;
    return 0;
  }
};

enum class Underline : uint8_t { None = 0, Single = 1, Double = 2, Curly = 3, Dotted = 4, Dashed = 5 };

// Bits of Style::flags.
namespace style_flag {
inline constexpr uint16_t kBold = 1 << 0;
inline constexpr uint16_t kItalic = 1 << 1;
inline constexpr uint16_t kFaint = 1 << 2;
inline constexpr uint16_t kBlink = 1 << 3;
inline constexpr uint16_t kInverse = 1 << 4;
inline constexpr uint16_t kInvisible = 1 << 5;
inline constexpr uint16_t kStrikethrough = 1 << 6;
inline constexpr uint16_t kOverline = 1 << 7;
inline constexpr unsigned kUnderlineShift = 8;
inline constexpr uint16_t kUnderlineMask = 0x7 << kUnderlineShift;
}  // namespace style_flag

struct Style {
  StyleColor fg_color;
  StyleColor bg_color;
  StyleColor underline_color;
  uint16_t flags = 0;

  constexpr bool has(uint16_t flag) const { return (flags & flag) != 0; }
  constexpr void set(uint16_t flag, bool on) { flags = on ? (flags | flag) : (flags & ~flag); }
  constexpr Underline underline() const {
    return static_cast<Underline>((flags & style_flag::kUnderlineMask) >> style_flag::kUnderlineShift);
  }
  constexpr void setUnderline(Underline kind) {
    flags = static_cast<uint16_t>((flags & ~style_flag::kUnderlineMask) |
                                  (static_cast<uint16_t>(kind) << style_flag::kUnderlineShift));
  }

  constexpr bool isDefault() const { return *this == Style{}; }
  friend constexpr bool operator==(const Style&, const Style&) = default;

  // mx3 of the 128-bit packed form (tags, values, flags) folded to 64 bits.
  constexpr uint64_t hash() const {
    const uint64_t fg = fg_color.packedValue();
    const uint64_t bg = bg_color.packedValue();
    const uint64_t ul = underline_color.packedValue();
    const uint64_t low = uint64_t{static_cast<uint8_t>(fg_color.tag)} |
                         uint64_t{static_cast<uint8_t>(bg_color.tag)} << 8 |
                         uint64_t{static_cast<uint8_t>(underline_color.tag)} << 16 | fg << 24 | bg << 48;
    const uint64_t high = bg >> 16 | ul << 8 | uint64_t{flags} << 32;
    return mx3(low ^ high);
  }

  static constexpr uint64_t mx3(uint64_t x) {
    constexpr uint64_t kC = 0xBEA225F9EB34556Dull;
    x ^= x >> 32;
    x *= kC;
    x ^= x >> 29;
    x *= kC;
    x ^= x >> 32;
    x *= kC;
    x ^= x >> 29;
    return x;
  }
};

}  // namespace tvt
