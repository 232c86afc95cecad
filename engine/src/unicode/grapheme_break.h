// Extended grapheme cluster boundaries between two adjacent code points, with
// a 3-bit state carried along a cluster (regional indicator pairs, emoji
// sequences, Indic conjuncts).
#pragma once

#include <cstdint>

namespace tvt::unicode {

inline constexpr unsigned kBreakTableSize = 8192;
extern const uint8_t kBreakTable[kBreakTableSize];

// True when a boundary lies between cp1 and cp2; state is updated. Start each
// cluster with state 0.
bool graphemeBreak(uint32_t cp1, uint32_t cp2, uint8_t& state);

}  // namespace tvt::unicode
