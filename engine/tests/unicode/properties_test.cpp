/*
 * Looks up chosen codepoints with properties() and compares fields of the returned record with
 * expected values. Tables and short lists drive the first four tests, and a failing entry is
 * printed in hex. The last test walks the codepoint range from 0 and checks only that values stay
 * within bounds.
 */
#include "unicode/properties.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tvt::unicode {
namespace {

struct WidthRow {
  uint32_t cp;
  uint8_t width;
};

TEST(UnicodePropertiesTest, CellWidths) {
  // The Hangul leading consonant 0x1100 is 2 cells wide while 0x1160 and 0x11FF are 0, so a
  // syllable spelled in parts adds up to 2, the same as the precomposed 0xAC00.
  const WidthRow rows[] = {
      {0x00, 0},    {0x1F, 0},    {0x7F, 0},    {0x9F, 0},    {0x20, 1},    {0x41, 1},
      {0xAD, 1},    {0x0301, 0},  {0x20DD, 0},  {0x200B, 0},  {0x200F, 0},  {0x2028, 0},
      {0x202E, 0},  {0x2060, 0},  {0x206F, 0},  {0xFEFF, 0},  {0xD800, 0},  {0xDFFF, 0},
      {0x1160, 0},  {0x11FF, 0},  {0xD7B0, 0},  {0xFE0F, 0},  {0xE0100, 0}, {0x034F, 0},
      {0x0600, 1},  {0x09BE, 1},  {0xFF9E, 1},  {0x0903, 1},  {0x1100, 2},  {0xAC00, 2},
      {0x4E00, 2},  {0x3400, 2},  {0x3FFFD, 2}, {0xFF21, 2},  {0x1F600, 2}, {0x231A, 2},
      {0x1F1E6, 2}, {0x1F1FF, 2}, {0x1F3FB, 2}, {0x1F3FF, 2}, {0x2194, 1},  {0x263A, 1},
      {0x10FFFF, 1},
  };
  for (const WidthRow& row : rows) EXPECT_EQ(properties(row.cp).width(), row.width) << std::hex << row.cp;
}

struct ClassRow {
  uint32_t cp;
  BreakClass cls;
};

TEST(UnicodePropertiesTest, BreakClasses) {
  // 0xAC00 is a syllable without a final consonant and 0xAC01 has one, hence LV and LVT.
  const ClassRow rows[] = {
      {0x0D, BreakClass::Other},
      {0x0A, BreakClass::Other},
      {0x41, BreakClass::Other},
      {0x0600, BreakClass::Prepend},
      {0x1F1E6, BreakClass::RegionalIndicator},
      {0x0903, BreakClass::SpacingMark},
      {0x1100, BreakClass::L},
      {0x1161, BreakClass::V},
      {0x11A8, BreakClass::T},
      {0xAC00, BreakClass::LV},
      {0xAC01, BreakClass::LVT},
      {0x200D, BreakClass::ZeroWidthJoiner},
      {0x200C, BreakClass::ZeroWidthNonJoiner},
      {0x1F600, BreakClass::ExtendedPictographic},
      {0x00A9, BreakClass::ExtendedPictographic},
      {0x1F44D, BreakClass::EmojiModifierBase},
      {0x1F3FB, BreakClass::EmojiModifier},
      {0x0301, BreakClass::Extend},
      {0xFE0F, BreakClass::Extend},
      {0x094D, BreakClass::ConjunctLinker},
      {0x11F42, BreakClass::ConjunctLinker},
      {0x0915, BreakClass::ConjunctConsonant},
      {0x1000, BreakClass::ConjunctConsonant},
  };
  for (const ClassRow& row : rows) EXPECT_EQ(properties(row.cp).breakClass(), row.cls) << std::hex << row.cp;
}

TEST(UnicodePropertiesTest, EmojiVariationBases) {
  for (uint32_t cp : {0x23u, 0x2Au, 0x30u, 0x39u, 0xA9u, 0xAEu, 0x203Cu, 0x2194u, 0x231Au}) {
    EXPECT_TRUE(properties(cp).emojiVariationBase()) << std::hex << cp;
  }
  for (uint32_t cp : {0x41u, 0x1F600u, 0x4E00u}) EXPECT_FALSE(properties(cp).emojiVariationBase()) << std::hex << cp;
}

TEST(UnicodePropertiesTest, ZeroWidthInsideAGrapheme) {
  // 0x09BE and 0x0903 are 1 cell wide in CellWidths, so this flag cannot be replaced by a test for
  // width() == 0.
  for (uint32_t cp : {0x0301u, 0x200Du, 0xFE0Fu, 0x1161u, 0x09BEu, 0x0903u, 0x094Du}) {
    EXPECT_TRUE(properties(cp).zeroWidthInGrapheme()) << std::hex << cp;
  }
  for (uint32_t cp : {0x41u, 0x1F600u, 0x1F3FBu, 0x1F1E6u, 0x4E00u}) {
    EXPECT_FALSE(properties(cp).zeroWidthInGrapheme()) << std::hex << cp;
  }
}

TEST(UnicodePropertiesTest, EveryCodepointHasAValidRecord) {
  for (uint32_t cp = 0; cp < kCodepointCount; ++cp) {
    const Properties p = properties(cp);
    // ASSERT ends the test at the first bad codepoint, so a broken table does not print a failure
    // for each one.
    ASSERT_LE(p.width(), 2) << std::hex << cp;
    // The rows of BreakClasses name seventeen classes, which fit in 0 to 16; a class numbered 17
    // would need this limit raised.
    ASSERT_LE(static_cast<unsigned>(p.breakClass()), 16u) << std::hex << cp;
  }
}

}  // namespace
}  // namespace tvt::unicode
