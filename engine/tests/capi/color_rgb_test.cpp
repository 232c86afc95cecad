/*
 * Checks that tvt_color_rgb_get hands each channel to its own output and skips outputs whose
 * pointer is null.
 */
#include <gtest/gtest.h>

#include "tvt/types.h"

namespace {

TEST(ColorRgb, SplitsIntoBytes) {
  uint8_t r = 0, g = 0, b = 0;
  tvt_color_rgb_get(TvtColorRgb{0x12, 0xab, 0xff}, &r, &g, &b);
  EXPECT_EQ(r, 0x12);
  EXPECT_EQ(g, 0xab);
  EXPECT_EQ(b, 0xff);
}

TEST(ColorRgb, NullOutPointersAreSkipped) {
  uint8_t g = 0;
  tvt_color_rgb_get(TvtColorRgb{1, 2, 3}, nullptr, &g, nullptr);
  EXPECT_EQ(g, 2);
}

}  // namespace
