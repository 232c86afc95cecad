#include "unicode/grapheme_break.h"

#include "unicode/properties.h"

namespace tvt::unicode {

#include "unicode/generated/break_table.inc"

namespace {

// Entry bit 0 is the boundary, bits 1-3 the next state; states above 4 are
// never produced.
constexpr bool statesInRange() {
  for (uint8_t entry : kBreakTable) {
    if ((entry >> 1) > 4) return false;
  }
  return true;
}
static_assert(statesInRange(), "break table produces states 0-4 only");

}  // namespace

bool graphemeBreak(uint32_t cp1, uint32_t cp2, uint8_t& state) {
  const unsigned class1 = (propertyWord(cp1) >> 3) & 0x1F;
  const unsigned class2 = (propertyWord(cp2) >> 3) & 0x1F;
  const uint8_t entry = kBreakTable[class2 << 8 | class1 << 3 | (state & 0x7)];
  state = (entry >> 1) & 0x7;
  return entry & 1;
}

}  // namespace tvt::unicode
