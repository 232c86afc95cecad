// Code point properties for printing: cell width, whether a character widens
// a grapheme cluster it joins, its grapheme break class and whether it takes
// emoji/text variation selectors. Three array reads per lookup.
#pragma once

#include <cstdint>

namespace tvt::unicode {

enum class BreakClass : uint8_t {
  Other = 0,
  Prepend = 1,
  RegionalIndicator = 2,
  SpacingMark = 3,
  L = 4,
  V = 5,
  T = 6,
  LV = 7,
  LVT = 8,
  ZeroWidthJoiner = 9,
  ZeroWidthNonJoiner = 10,
  ExtendedPictographic = 11,
  EmojiModifierBase = 12,
  EmojiModifier = 13,
  Extend = 14,
  ConjunctLinker = 15,
  ConjunctConsonant = 16,
};

inline constexpr uint32_t kCodepointCount = 0x110000;
inline constexpr unsigned kStage1Size = kCodepointCount >> 8;
inline constexpr unsigned kStage2Size = 30976;
inline constexpr unsigned kPropertyCount = 29;

extern const uint16_t kStage1[kStage1Size];
extern const uint16_t kStage2[kStage2Size];
extern const uint16_t kStage3[kPropertyCount];

// The property word: bits 0-1 width, bit 2 zero width inside a grapheme,
// bits 3-7 break class, bit 8 emoji variation base.
inline uint16_t propertyWord(uint32_t cp) {
  return kStage3[kStage2[kStage1[cp >> 8] + (cp & 0xFF)]];
}

struct Properties {
  uint16_t word;

  constexpr uint8_t width() const { return word & 0x3; }
  constexpr bool zeroWidthInGrapheme() const { return (word >> 2) & 1; }
  constexpr BreakClass breakClass() const { return static_cast<BreakClass>((word >> 3) & 0x1F); }
  constexpr bool emojiVariationBase() const { return (word >> 8) & 1; }
};

// cp must be below kCodepointCount.
inline Properties properties(uint32_t cp) { return Properties{propertyWord(cp)}; }

}  // namespace tvt::unicode
