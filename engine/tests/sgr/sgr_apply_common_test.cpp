// The one-pass applier of the common SGR forms must leave exactly the style
// that decoding the same parameters attribute by attribute leaves, and must
// refuse (style untouched) every list it does not wholly understand.
#include "sgr/apply_common.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "sgr/apply_attribute.h"
#include "sgr/parser.h"

namespace {

using tvt::Style;

Style decoded(Style style, const std::vector<uint16_t>& params) {
  tvt::sgr::Parser parser(params, 0);
  while (const auto attribute = parser.next()) tvt::sgr::applyAttribute(style, *attribute);
  return style;
}

// Every field, the ones the colour tag does not select included: a style is
// hashed and compared by them too once stored.
bool sameColor(const tvt::StyleColor& a, const tvt::StyleColor& b) {
  return a.tag == b.tag && a.palette == b.palette && a.rgb == b.rgb;
}
bool sameBytes(const Style& a, const Style& b) {
  return sameColor(a.fg_color, b.fg_color) && sameColor(a.bg_color, b.bg_color) &&
         sameColor(a.underline_color, b.underline_color) && a.flags == b.flags;
}

// Values around every form: the codes themselves, their neighbours, 38/48
// introducers with too few or wrong sub-parameters, and large numbers.
uint16_t randomValue(std::mt19937& rng) {
  static const uint16_t kValues[] = {0,  1,  2,  3,  4,  5,  7,  8,  9,  21, 22, 23,  24,  25,  27,  29,
                                     30, 37, 38, 39, 40, 47, 48, 49, 53, 58, 89, 90,  97,  98,  99,  100,
                                     107, 108, 2, 5, 255, 256, 300, 65535};
  return kValues[rng() % std::size(kValues)];
}

TEST(SgrApplyCommon, MatchesDecodingAttributeByAttribute) {
  std::mt19937 rng(2024);
  size_t applied = 0;
  for (int round = 0; round < 200'000; ++round) {
    std::vector<uint16_t> params(rng() % 7);
    for (uint16_t& v : params) v = randomValue(rng);
    Style start;
    if (rng() % 2) start = decoded(Style{}, {1, 4, 38, 2, 1, 2, 3, 48, 5, 17});
    Style fast = start;
    if (tvt::sgr::applyCommonParams(fast, params)) {
      ++applied;
      ASSERT_TRUE(sameBytes(fast, decoded(start, params))) << "round " << round;
    } else {
      ASSERT_TRUE(sameBytes(fast, start)) << "round " << round;
    }
  }
  // Both outcomes are exercised.
  EXPECT_GT(applied, 1000u);
  EXPECT_LT(applied, 199'000u);
}

}  // namespace
