// SGR and inline CSS forms of styles.
#include <gtest/gtest.h>

#include "formatter/encode.h"
#include "formatter/style_encoder.h"

namespace tvt::formatter {
namespace {

using tvt::testing::encode;

// Builds styles from flags, an underline kind and colors, and compares their escape sequences and
// opening div tags with exact strings. A table feeds the same styles to both output forms, so each
// row fixes the VT and the HTML result together. Separate tests cover closing a run and writing a
// color that is not set.
Style with(uint16_t flags, Underline underline = Underline::None) {
  Style style;
  style.flags = flags;
  style.setUnderline(underline);
  return style;
}

// An underline color left out stays unset and adds nothing to either form.
Style colored(StyleColor fg, StyleColor bg, StyleColor ul = {}) {
  Style style;
  style.fg_color = fg;
  style.bg_color = bg;
  style.underline_color = ul;
  return style;
}

struct StyleCase {
  const char* name;
  Style style;
  const char* vt;
  const char* html;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StyleCase. Without it a failure would print the parameter as raw bytes.
void PrintTo(const StyleCase& c, std::ostream* os) { *os << c.name; }

// Strings are compared whole, so the order of the parts counts. VT starts with a reset, so nothing
// carries over from the run before, then writes flags, underline and colors. HTML writes colors
// first and gathers underline, strikethrough, overline and blink into one text-decoration-line,
// since a second declaration of that property would replace the first. A single underline is plain
// 4; the other kinds use 4:2 to 4:5.
const StyleCase kCases[] = {
    {"default", Style{}, "\x1b[0m", "<div style=\"display: inline;\">"},
    {"bold", with(style_flag::kBold), "\x1b[0m\x1b[1m", "<div style=\"display: inline;font-weight: bold;\">"},
    {"bold italic faint", with(style_flag::kBold | style_flag::kItalic | style_flag::kFaint),
     "\x1b[0m\x1b[1m\x1b[2m\x1b[3m",
     "<div style=\"display: inline;font-weight: bold;font-style: italic;opacity: 0.5;\">"},
    {"every flag",
     with(style_flag::kBold | style_flag::kItalic | style_flag::kFaint | style_flag::kBlink | style_flag::kInverse |
          style_flag::kInvisible | style_flag::kStrikethrough | style_flag::kOverline),
     "\x1b[0m\x1b[1m\x1b[2m\x1b[3m\x1b[5m\x1b[7m\x1b[8m\x1b[9m\x1b[53m",
     "<div style=\"display: inline;text-decoration-line: line-through overline blink;font-weight: bold;"
     "font-style: italic;opacity: 0.5;visibility: hidden;filter: invert(100%);\">"},
    {"single underline", with(0, Underline::Single), "\x1b[0m\x1b[4m",
     "<div style=\"display: inline;text-decoration-line: underline;text-decoration-style: solid;\">"},
    {"double underline and strikethrough", with(style_flag::kStrikethrough, Underline::Double),
     "\x1b[0m\x1b[9m\x1b[4:2m",
     "<div style=\"display: inline;text-decoration-line: underline line-through;text-decoration-style: double;\">"},
    {"dotted", with(0, Underline::Dotted), "\x1b[0m\x1b[4:4m",
     "<div style=\"display: inline;text-decoration-line: underline;text-decoration-style: dotted;\">"},
    {"dashed", with(0, Underline::Dashed), "\x1b[0m\x1b[4:5m",
     "<div style=\"display: inline;text-decoration-line: underline;text-decoration-style: dashed;\">"},
    {"blink only", with(style_flag::kBlink), "\x1b[0m\x1b[5m",
     "<div style=\"display: inline;text-decoration-line: blink;\">"},
    {"inverse", with(style_flag::kInverse), "\x1b[0m\x1b[7m", "<div style=\"display: inline;filter: invert(100%);\">"},
    {"curly in palette 196",
     [] {
       // Neither helper sets an underline kind and an underline color together, so a lambda called
       // on the spot builds this style.
       Style s = with(0, Underline::Curly);
       s.underline_color = StyleColor::index(196);
       return s;
     }(),
     "\x1b[0m\x1b[4:3m\x1b[58;5;196m",
     "<div style=\"display: inline;text-decoration-color: var(--vt-palette-196);text-decoration-line: underline;"
     "text-decoration-style: wavy;\">"},
    {"palette fg, rgb bg", colored(StyleColor::index(1), StyleColor::fromRgb({10, 20, 30})),
     "\x1b[0m\x1b[38;5;1m\x1b[48;2;10;20;30m",
     "<div style=\"display: inline;color: var(--vt-palette-1);background-color: rgb(10, 20, 30);\">"},
    {"rgb fg and underline", colored(StyleColor::fromRgb({255, 0, 0}), {}, StyleColor::fromRgb({0, 0, 0})),
     "\x1b[0m\x1b[38;2;255;0;0m\x1b[58;2;0;0;0m",
     "<div style=\"display: inline;color: rgb(255, 0, 0);text-decoration-color: rgb(0, 0, 0);\">"},
};

class StyleEncoderTest : public ::testing::TestWithParam<StyleCase> {};

TEST_P(StyleEncoderTest, VtForm) {
  EXPECT_EQ(encode([&](Sink& s) { return openStyleRun(Format::Vt, s, GetParam().style); }), GetParam().vt);
  // Both entry points must give the same bytes for a style.
  EXPECT_EQ(encode([&](Sink& s) { return writeVtStyle(s, GetParam().style); }), GetParam().vt);
}

TEST_P(StyleEncoderTest, HtmlForm) {
  EXPECT_EQ(encode([&](Sink& s) { return openStyleRun(Format::Html, s, GetParam().style); }), GetParam().html);
}

INSTANTIATE_TEST_SUITE_P(Styles, StyleEncoderTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& c : name) {
                             // GoogleTest allows only letters, digits and underscores here, and
                             // names must be unique: "palette fg, rgb bg" becomes
                             // "palette_fg__rgb_bg", and two names that differ only in punctuation
                             // would clash. The cast matters because isalnum is undefined for
                             // negative char values.
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

// Plain text has no run to close. VT closes with a full reset, whatever the run had set.
TEST(StyleRunClose, ByFormat) {
  EXPECT_EQ(encode([](Sink& s) { return closeStyleRun(Format::Plain, s); }), "");
  EXPECT_EQ(encode([](Sink& s) { return closeStyleRun(Format::Vt, s); }), "\x1b[0m");
  EXPECT_EQ(encode([](Sink& s) { return closeStyleRun(Format::Html, s); }), "</div>");
}

// An unset color drops the whole declaration, property name included, so no empty "color:" is left
// behind.
TEST(SgrColor, NoColorWritesNothing) {
  EXPECT_EQ(encode([](Sink& s) { return writeSgrColor(s, 38, StyleColor{}); }), "");
  EXPECT_EQ(encode([](Sink& s) { return writeCssColor(s, "color", StyleColor{}); }), "");
}

}  // namespace
}  // namespace tvt::formatter
