#include "unicode/properties.h"

namespace tvt::unicode {

#include "unicode/generated/properties.inc"

namespace {

// Counts the code points whose property word passes the test, block by block:
// stage 2 holds whole 256-entry blocks, which stage 1 shares between ranges.
template <typename Test>
constexpr unsigned countCodepoints(Test test) {
  unsigned perBlock[kStage2Size / 256] = {};
  for (unsigned i = 0; i < kStage2Size; ++i) {
    if (test(kStage3[kStage2[i]])) ++perBlock[i / 256];
  }
  unsigned count = 0;
  for (uint16_t offset : kStage1) count += perBlock[offset / 256];
  return count;
}

constexpr bool isVariationBase(uint16_t word) { return Properties{word}.emojiVariationBase(); }
constexpr bool isConjunctLinker(uint16_t word) {
  return Properties{word}.breakClass() == BreakClass::ConjunctLinker;
}

constexpr bool blocksInRange() {
  static_assert(kStage2Size % 256 == 0);
  for (uint16_t offset : kStage1) {
    if (offset % 256 != 0 || offset + 256u > kStage2Size) return false;
  }
  for (uint16_t index : kStage2) {
    if (index >= kPropertyCount) return false;
  }
  return true;
}

}  // namespace

static_assert(blocksInRange(), "every stage-1 block and stage-2 index lies inside its table");
static_assert(countCodepoints(isVariationBase) == 371, "371 emoji variation bases");
static_assert(countCodepoints(isConjunctLinker) == 20, "20 conjunct linkers");

}  // namespace tvt::unicode
