/*
 * Checks the mode table, the lookup from a number to a tag, and the packed form that keeps one bit
 * per table entry in two 32-bit words.
 */
#include "terminal/modes.h"

#include <gtest/gtest.h>

#include <set>

namespace tvt {
namespace {

TEST(Modes, DefaultWordHasTheSixDefaultModesSet) {
  const ModePacked defaults = ModePacked::defaults();
  // Bits 2, 9, 13, 26, 29 and 30 are set, one for each default mode listed below.
  EXPECT_EQ(defaults.low, 0x64002204u);
  EXPECT_EQ(defaults.high, 0u);
  const std::set<ModeTag> set_by_default{12 | kModeAnsiBit, 7, 25, 1007, 1035, 1036};
  for (const ModeEntry& entry : kModeTable) {
    EXPECT_EQ(defaults.get(modeTag(entry)), set_by_default.count(modeTag(entry)) == 1) << entry.number;
  }
}

TEST(Modes, TableHasFourAnsiAndThirtySevenDecModesWithDistinctTags) {
  std::set<ModeTag> tags;
  int ansi = 0;
  for (const ModeEntry& entry : kModeTable) {
    tags.insert(modeTag(entry));
    ansi += entry.ansi;
  }
  // A repeated tag would collapse in the set and make this count smaller than 41.
  EXPECT_EQ(tags.size(), 41u);
  EXPECT_EQ(ansi, 4);
}

TEST(Modes, FromIntKnowsOnlyTheTable) {
  struct Case {
    uint16_t number;
    bool ansi;
    std::optional<ModeTag> tag;
  };
  // Number 4 exists in both groups, and the ANSI one carries the extra bit: 0x8000 + 4 = 0x8004.
  // Passing 0x8004 itself as a DEC number must not reach the ANSI mode.
  const Case cases[] = {
      {4, true, 0x8004}, {4, false, 4},     {25, false, 25}, {25, true, std::nullopt},
      {2048, false, 2048}, {2, false, std::nullopt}, {0, false, std::nullopt}, {0x8004, false, std::nullopt},
      {1049, false, 1049}, {20, true, 0x8014},
  };
  for (const Case& c : cases) EXPECT_EQ(modes::fromInt(c.number, c.ansi), c.tag) << c.number << " " << c.ansi;
}

TEST(Modes, SetWritesOnlyItsOwnBitInBothWords) {
  for (unsigned bit = 0; bit < kModeTable.size(); ++bit) {
    ModePacked packed;
    packed.set(modeTag(kModeTable[bit]), true);
    // Entries 0 to 31 sit in low and the rest in high, so entry 40 is bit 8 of high.
    const uint64_t whole = packed.low | uint64_t{packed.high} << 32;
    EXPECT_EQ(whole, uint64_t{1} << bit) << bit;
    packed.set(modeTag(kModeTable[bit]), false);
    EXPECT_EQ(packed, ModePacked{});
  }
}

TEST(Modes, UnknownTagIsNeitherReadNorWritten) {
  ModePacked packed;
  packed.set(9999, true);
  EXPECT_EQ(packed, ModePacked{});
  EXPECT_FALSE(packed.get(9999));
}

}  // namespace
}  // namespace tvt
