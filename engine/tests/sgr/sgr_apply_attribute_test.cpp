/*
 * Decodes SGR parameter texts and checks what the resulting attributes do to a style. Each table
 * row holds a text, a starting style and the complete style expected afterwards. The text becomes
 * values and colon marks, a parser walks them to the end, and each attribute is applied to the
 * style in list order, so later codes act on what earlier ones left.
 */
#include "sgr/apply_attribute.h"

#include <gtest/gtest.h>

#include <ostream>

#include "sgr/parser.h"
#include "sgr_test_params.h"

namespace {

using tvt::Rgb;
using tvt::Style;
using tvt::StyleColor;
using tvt::Underline;
namespace flag = tvt::style_flag;

// The style is taken by value, so the row's starting style stays intact. The params object has to
// outlive the parser, which reads the caller's values in place.
Style apply(Style style, const char* text) {
  const auto params = tvt::testing::parseSgrParams(text);
  tvt::sgr::Parser parser(params.values, params.colons);
  while (const auto a = parser.next()) tvt::sgr::applyAttribute(style, *a);
  return style;
}

Style withFlags(uint16_t flags) {
  Style s;
  s.flags = flags;
  return s;
}

Style withUnderline(Underline kind) {
  Style s;
  s.setUnderline(kind);
  return s;
}

Style withColors(StyleColor fg, StyleColor bg, StyleColor underline) {
  Style s;
  s.fg_color = fg;
  s.bg_color = bg;
  s.underline_color = underline;
  return s;
}

// Underline is missing here because it has several kinds and goes through setUnderline().
constexpr uint16_t kAllFlags = flag::kBold | flag::kItalic | flag::kFaint | flag::kBlink |
                               flag::kInverse | flag::kInvisible | flag::kStrikethrough |
                               flag::kOverline;

// The flags are assigned as a whole before setUnderline(), so the assignment cannot overwrite what
// that call stores.
Style full() {
  Style s = withColors(StyleColor::index(1), StyleColor::fromRgb({1, 2, 3}), StyleColor::index(4));
  s.flags = kAllFlags;
  s.setUnderline(Underline::Curly);
  return s;
}

struct Case {
  const char* params;
  Style before;
  Style after;
};

// Names each table row after its parameter text.
void PrintTo(const Case& c, std::ostream* os) { *os << "params " << c.params; }

class SgrApply : public ::testing::TestWithParam<Case> {};

TEST_P(SgrApply, ChangesTheStyle) {
  EXPECT_TRUE(apply(GetParam().before, GetParam().params) == GetParam().after)
      << "params " << GetParam().params;
}

const StyleColor kNone{};

// 22 resets bold and faint together but spares italic, which is why the long reset list without 22
// leaves those two. 26 and 51 decode as unknown and change nothing, even on a full style. In
// 4:1:2;1 the oversized colon group is dropped whole and only the bold after it counts.
INSTANTIATE_TEST_SUITE_P(
    Flags, SgrApply,
    ::testing::Values(
        Case{"1;3;2;5;7;8;9;53", Style{}, withFlags(kAllFlags)},
        Case{"22", withFlags(flag::kBold | flag::kFaint | flag::kItalic), withFlags(flag::kItalic)},
        Case{"23;25;27;28;29;55", withFlags(kAllFlags), withFlags(flag::kBold | flag::kFaint)},
        Case{"6", Style{}, withFlags(flag::kBlink)},
        Case{"26;51", full(), full()},
        Case{"4:3", Style{}, withUnderline(Underline::Curly)},
        Case{"4:0", withUnderline(Underline::Double), Style{}},
        Case{"4:7", Style{}, withUnderline(Underline::Single)},
        Case{"21", Style{}, withUnderline(Underline::Double)},
        Case{"24", withUnderline(Underline::Dashed), Style{}},
        Case{"4:1:2;1", Style{}, withFlags(flag::kBold)}));

// Palette numbers keep their low eight bits, so 300 becomes 300 - 256 = 44. Bright codes start at
// index 8: 97 gives 97 - 90 + 8 = 15.
INSTANTIATE_TEST_SUITE_P(
    Colors, SgrApply,
    ::testing::Values(
        Case{"38;5;300", Style{}, withColors(StyleColor::index(44), kNone, kNone)},
        Case{"38:2:0:10:20:30", Style{}, withColors(StyleColor::fromRgb({10, 20, 30}), kNone, kNone)},
        Case{"48;2;10;20;30", Style{}, withColors(kNone, StyleColor::fromRgb({10, 20, 30}), kNone)},
        Case{"31;42", Style{}, withColors(StyleColor::index(1), StyleColor::index(2), kNone)},
        Case{"97;100", Style{}, withColors(StyleColor::index(15), StyleColor::index(8), kNone)},
        Case{"48;5;200", Style{}, withColors(kNone, StyleColor::index(200), kNone)},
        Case{"58;5;9", Style{}, withColors(kNone, kNone, StyleColor::index(9))},
        Case{"58:2::1:2:3", Style{}, withColors(kNone, kNone, StyleColor::fromRgb(Rgb{1, 2, 3}))},
        Case{"39;49;59", withColors(StyleColor::index(1), StyleColor::index(2), StyleColor::index(3)),
             Style{}},
        Case{"38;7", Style{}, withFlags(flag::kInverse)}));

// An empty list decodes as a single unset, so it must clear as much as an explicit 0.
TEST(SgrApply, UnsetClearsEverything) {
  EXPECT_TRUE(apply(full(), "0").isDefault());
  EXPECT_TRUE(apply(full(), "").isDefault());
}

}  // namespace
