/*
 * Checks the parsing of colour texts into 8-bit RGB. parseSpec() takes hex digits after #, rgb:
 * with hex components, rgbi: with fractions, and colour names. Further tests go down to
 * parseHexComponent() for single components and to the X11 name table for its lookup, order and
 * index by length. Expected values fix the rounding as well, which is always downwards.
 */
#include <gtest/gtest.h>

#include <string>

#include "color/parse_color.h"
#include "color/x11_names.h"

namespace {

using tvt::color::parseSpec;
using tvt::color::Rgb;

// Hex components are scaled to 255 by their own width and truncated: 8 of f gives 136, and 800 of
// fff is 2048 * 255 / 4095 = 127.5, so 127. Widths may differ within one rgb: text, as in
// ffff/0/8. Fractions are multiplied by 255, so 0.25 gives 63.75 and then 63. Names ignore case
// and surrounding spaces.
TEST(ColorSpec, ValidColourTexts) {
  struct Case {
    std::string_view text;
    Rgb rgb;
  };
  for (const Case& c : {
           Case{"#f00", {255, 0, 0}},
           Case{"#0f8", {0, 255, 136}},
           Case{"#ff8000", {255, 128, 0}},
           Case{"#fff000000", {255, 0, 0}},
           Case{"#80808080ffff", {128, 128, 255}},
           Case{"#FfA", {255, 255, 170}},
           Case{"#123", {17, 34, 51}},
           Case{"#800", {136, 0, 0}},
           Case{"red", {255, 0, 0}},
           Case{"RED", {255, 0, 0}},
           Case{"Red", {255, 0, 0}},
           Case{"  red  ", {255, 0, 0}},
           Case{"dark slate gray", {47, 79, 79}},
           Case{"DarkSlateGray", {47, 79, 79}},
           Case{"rgb:f/0/0", {255, 0, 0}},
           Case{"rgb:ff/80/00", {255, 128, 0}},
           Case{"rgb:ffff/0/8", {255, 0, 136}},
           Case{"rgb:fff/800/000", {255, 127, 0}},
           Case{"rgb:F/0/0", {255, 0, 0}},
           Case{"rgb:f_f/0/0", {15, 0, 0}},
           Case{"rgbi:1/0.5/0", {255, 127, 0}},
           Case{"rgbi:1.0/+0.25/0e0", {255, 63, 0}},
           Case{"rgbi:.5/1e-1/-0", {127, 25, 0}},
       }) {
    const auto rgb = parseSpec(c.text);
    ASSERT_TRUE(rgb.has_value()) << c.text;
    EXPECT_EQ(*rgb, c.rgb) << c.text;
  }
}

// The digits after # must divide evenly into three components, so 4 or 7 digits fail. Spaces are
// trimmed only around names, tabs are not trimmed, and the rgb: prefix is case-sensitive. An
// underscore may not begin or end a component, and fractions must lie between 0 and 1.
TEST(ColorSpec, MalformedColourTexts) {
  for (std::string_view text : {"",
                                "#",
                                "#ff00",
                                "#gg0000",
                                "#f_f",
                                "#ff00000",
                                " #f00",
                                "redd",
                                "re",
                                "  ",
                                "red\t",
                                "rgb:fffff/0/0",
                                "rgb:1/2",
                                "rgb:1/2/3/4",
                                "rgb:/1/2",
                                "rgb:1//2",
                                "rgb:1/2/",
                                "rgb:_f/0/0",
                                "rgb:f_/0/0",
                                "rgb:g/0/0",
                                "rgb;f/0/0",
                                "rgbx:1/0/0",
                                "RGB:f/0/0",
                                " rgb:f/0/0",
                                "rgb:f/0/0 ",
                                "rgb:f/0",
                                "rgbi:1.5/0/0",
                                "rgbi:-0.1/0/0",
                                "rgbi:1/0/x",
                                "rgbi:inf/0/0",
                                "rgbi:nan/0/0",
                                "rgbi:+-0/0/0",
                                "rgbi:/0/0",
                                "rgbi:1/0/0/0"}) {
    EXPECT_FALSE(parseSpec(text).has_value()) << text;
  }
}

// An underscore between digits adds no value but counts towards the width. f_0 is 240 on the
// three-digit scale, 240 * 255 / 4095 = 14.9, so 14; f__f is 255 on the four-digit scale, 255 *
// 255 / 65535 = 0.99, so 0.
TEST(ColorSpec, HexComponentScaling) {
  struct Case {
    std::string_view text;
    uint8_t value;
  };
  for (const Case& c : {Case{"f", 255}, Case{"8", 136}, Case{"ff", 255}, Case{"80", 128},
                        Case{"fff", 255}, Case{"800", 127}, Case{"ffff", 255}, Case{"8080", 128},
                        Case{"0", 0}, Case{"f_0", 14}, Case{"f__f", 0}}) {
    const auto value = tvt::color::parseHexComponent(c.text);
    ASSERT_TRUE(value.has_value()) << c.text;
    EXPECT_EQ(*value, c.value) << c.text;
  }
}

// Where the X11 and web values differ, the bare name gives the X11 one: gray is 190 and web gray
// 128. Names of several words are found with or without their spaces.
TEST(ColorNames, SampleRows) {
  struct Case {
    std::string_view name;
    Rgb rgb;
  };
  for (const Case& c : {
           Case{"red", {255, 0, 0}},
           Case{"tan", {210, 180, 140}},
           Case{"grey", {190, 190, 190}},
           Case{"gray", {190, 190, 190}},
           Case{"x11 gray", {190, 190, 190}},
           Case{"web gray", {128, 128, 128}},
           Case{"green", {0, 255, 0}},
           Case{"web green", {0, 128, 0}},
           Case{"maroon", {176, 48, 96}},
           Case{"purple", {160, 32, 240}},
           Case{"rebecca purple", {102, 51, 153}},
           Case{"RebeccaPurple", {102, 51, 153}},
           Case{"LightGoldenrodYellow", {250, 250, 210}},
           Case{"light goldenrod yellow", {250, 250, 210}},
           Case{"aqua", {0, 255, 255}},
           Case{"crimson", {220, 20, 60}},
           Case{"fuchsia", {255, 0, 255}},
           Case{"indigo", {75, 0, 130}},
           Case{"lime", {0, 255, 0}},
           Case{"olive", {128, 128, 0}},
           Case{"silver", {192, 192, 192}},
           Case{"teal", {0, 128, 128}},
           Case{"WebMaroon", {128, 0, 0}},
           Case{"X11Purple", {160, 32, 240}},
       }) {
    const auto rgb = tvt::color::lookupX11Color(c.name);
    ASSERT_TRUE(rgb.has_value()) << c.name;
    EXPECT_EQ(*rgb, c.rgb) << c.name;
  }
}

TEST(ColorNames, TableIsSortedByLengthAndIndexed) {
  const auto all = tvt::color::x11Colors();
  EXPECT_EQ(all.size(), 783u);
  for (size_t i = 1; i < all.size(); ++i) {
    EXPECT_LE(all[i - 1].name.size(), all[i].name.size()) << all[i].name;
  }
  size_t covered = 0;
  // Lengths 0 to 30 reach beyond the actual 3 to 22, so a length without names must give an empty
  // range. A total equal to the table size shows that the ranges leave no entry out.
  for (size_t len = 0; len <= 30; ++len) {
    for (const auto& entry : tvt::color::x11ColorsOfLength(len)) {
      EXPECT_EQ(entry.name.size(), len);
      ++covered;
    }
  }
  EXPECT_EQ(covered, all.size());
  EXPECT_EQ(all.front().name.size(), 3u);
  EXPECT_EQ(all.back().name.size(), 22u);
}

TEST(ColorNames, EveryNameIsFoundInAnyCase) {
  for (const auto& entry : tvt::color::x11Colors()) {
    std::string upper(entry.name);
    // toupper() is undefined for negative values other than EOF, hence the cast to unsigned char
    // first.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const auto rgb = tvt::color::lookupX11Color(upper);
    ASSERT_TRUE(rgb.has_value()) << entry.name;
    // The first entry of a name wins; duplicates in any case share one value.
    EXPECT_EQ(*rgb, *tvt::color::lookupX11Color(entry.name)) << entry.name;
  }
}

}  // namespace
