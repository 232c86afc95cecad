/*
 * Checks the built-in 256-colour palette at sample points, then how Colors and DynamicColor record
 * a change and go back to their defaults.
 */
#include "terminal/colors.h"

#include <gtest/gtest.h>

namespace tvt {
namespace {

TEST(Palette, NamedColoursComeFirst) {
  EXPECT_EQ(kBuiltinPalette[0], (color::Rgb{0x1d, 0x1f, 0x21}));
  EXPECT_EQ(kBuiltinPalette[1], (color::Rgb{0xcc, 0x66, 0x66}));
  EXPECT_EQ(kBuiltinPalette[15], (color::Rgb{0xea, 0xea, 0xea}));
}

TEST(Palette, CubeAndGreys) {
  struct Case {
    unsigned index;
    color::Rgb rgb;
  };
  // A cube index is 16 + 36r + 6g + b with levels 0, 95, 135, 175, 215, 255, so r2 g3 b4 is entry
  // 110. Greys are 8 + 10 for each step after 232: entry 255 is 8 + 230 = 238.
  const Case cases[] = {
      {16, {0, 0, 0}},                  // r0 g0 b0
      {16 + 5, {0, 0, 255}},            // b5
      {16 + 6 * 1, {0, 95, 0}},         // g1
      {16 + 36 * 2 + 6 * 3 + 4, {135, 175, 215}},
      {231, {255, 255, 255}},           // r5 g5 b5
      {232, {8, 8, 8}},
      {233, {18, 18, 18}},
      {255, {238, 238, 238}},
  };
  for (const Case& c : cases) EXPECT_EQ(kBuiltinPalette[c.index], c.rgb) << c.index;
}

TEST(Colors, ChangedEntriesAreMarkedAndResetRestoresTheDefault) {
  Colors colors;
  EXPECT_TRUE(colors.changed_mask.none());
  colors.setPaletteEntry(200, {1, 2, 3});
  EXPECT_TRUE(colors.changed_mask.test(200));
  EXPECT_EQ(colors.palette[200], (color::Rgb{1, 2, 3}));
  colors.resetPaletteEntry(200);
  EXPECT_FALSE(colors.changed_mask.test(200));
  EXPECT_EQ(colors.palette[200], kBuiltinPalette[200]);
}

TEST(Colors, DynamicColourResetCopiesTheDefault) {
  DynamicColor color;
  EXPECT_FALSE(color.current);
  color.default_value = color::Rgb{9, 9, 9};
  color.current = color::Rgb{1, 1, 1};
  // Reset fills current from the default instead of emptying it.
  color.reset();
  EXPECT_EQ(color.current, (color::Rgb{9, 9, 9}));
}

}  // namespace
}  // namespace tvt
