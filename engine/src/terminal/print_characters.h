// Characters and cells that print and the print runs judge alike.
#pragma once

#include <cstdint>

#include "page/cell.h"

namespace tvt::print_characters {

inline constexpr uint32_t kTextPresentation = 0xFE0E;
inline constexpr uint32_t kEmojiPresentation = 0xFE0F;

constexpr bool isVariationSelector(uint32_t cp) { return cp == kTextPresentation || cp == kEmojiPresentation; }

// A cell holding a character that a following zero-width one can join.
inline bool hasText(const Cell& cell) {
  const ContentTag tag = cell.contentTag();
  return (tag == ContentTag::Codepoint || tag == ContentTag::CodepointGrapheme) && cell.codepoint() != 0;
}

}  // namespace tvt::print_characters
