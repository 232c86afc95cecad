// One rendition change decoded from an SGR parameter list. The tag numbers are
// shared with the C interface.
#pragma once

#include <cstdint>
#include <span>

#include "page/style.h"

namespace tvt::sgr {

enum class AttributeTag : int32_t {
  Unset = 0,
  Unknown = 1,
  Bold = 2,
  ResetBold = 3,
  Italic = 4,
  ResetItalic = 5,
  Faint = 6,
  Underline = 7,
  UnderlineColor = 8,
  UnderlineColor256 = 9,
  ResetUnderlineColor = 10,
  Overline = 11,
  ResetOverline = 12,
  Blink = 13,
  ResetBlink = 14,
  Inverse = 15,
  ResetInverse = 16,
  Invisible = 17,
  ResetInvisible = 18,
  Strikethrough = 19,
  ResetStrikethrough = 20,
  DirectColorFg = 21,
  DirectColorBg = 22,
  Bg8 = 23,
  Fg8 = 24,
  ResetFg = 25,
  ResetBg = 26,
  BrightBg8 = 27,
  BrightFg8 = 28,
  Bg256 = 29,
  Fg256 = 30,
};

// Parameters without a meaning: the whole list, and the run this attribute
// consumed or failed on.
struct Unknown {
  std::span<const uint16_t> full;
  std::span<const uint16_t> partial;
};

// Only the member the tag names carries a value.
struct Attribute {
  AttributeTag tag = AttributeTag::Unset;
  Unknown unknown{};
  Underline underline = Underline::None;
  Rgb rgb{};
  uint8_t palette = 0;

  static constexpr Attribute plain(AttributeTag tag) { return {.tag = tag}; }
  static constexpr Attribute withUnderline(Underline kind) {
    return {.tag = AttributeTag::Underline, .underline = kind};
  }
  static constexpr Attribute withRgb(AttributeTag tag, Rgb rgb) { return {.tag = tag, .rgb = rgb}; }
  static constexpr Attribute withPalette(AttributeTag tag, uint8_t index) {
    return {.tag = tag, .palette = index};
  }
  static constexpr Attribute unknownOf(std::span<const uint16_t> full,
                                       std::span<const uint16_t> partial) {
    return {.tag = AttributeTag::Unknown, .unknown = {full, partial}};
  }
};

}  // namespace tvt::sgr
