#include "tab/render_frame_writer.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tab/engine_colors.h"
#include "tab/fake_engine.h"
#include "tab/hex_color.h"

namespace tab {
namespace {

using Cell = FakeEngine::Cell;

config::Theme test_theme() {
  config::Theme theme = config::Theme::defaults();
  theme.foreground = "#ffffff";
  theme.background = "#000000";
  theme.palette[1] = "#ff0000";
  return theme;
}

CellStyle palette_fg(std::uint8_t index, bool bold) {
  CellStyle style;
  style.fg = {StyleColor::Tag::Palette, index, {}};
  style.bold = bold;
  return style;
}

// The tab sets the theme as the engine's default colours before drawing.
FakeEngine themed_engine(std::uint16_t cols, std::uint16_t rows, const config::Theme& theme) {
  FakeEngine engine(cols, rows);
  engine.set_default_colors(default_colors_from_theme(theme, engine.render_state_colors().value().palette));
  return engine;
}

TEST(RenderFrame, GoldenSixByTwoFrame) {
  const config::Theme theme = test_theme();
  FakeEngine engine = themed_engine(6, 2, theme);
  auto& top = engine.active_line(0).cells;
  top[0] = Cell{{'H'}, palette_fg(1, true), WIDE_NARROW, std::nullopt, std::nullopt};
  top[1] = Cell{{'i'}, palette_fg(1, true), WIDE_NARROW, std::nullopt, std::nullopt};
  top[2] = Cell{{0x4E16}, {}, WIDE_WIDE, std::nullopt, std::nullopt};
  top[3] = Cell{{}, {}, WIDE_SPACER_TAIL, std::nullopt, std::nullopt};
  top[4] = Cell{{'e', 0x301}, {}, WIDE_NARROW, std::nullopt, std::nullopt};
  auto& bottom = engine.active_line(1).cells;
  bottom[0] = Cell{{'a'}, {}, WIDE_NARROW, "https://x.test", std::nullopt};
  bottom[1] = Cell{{'b'}, {}, WIDE_NARROW, "https://x.test", std::nullopt};
  CellStyle inverse;
  inverse.inverse = true;
  bottom[2] = Cell{{'c'}, inverse, WIDE_NARROW, std::nullopt, std::nullopt};
  engine.set_cursor(1, 1, true);
  engine.set_title("t");

  FrameScratch scratch;
  const auto frame = write_render_frame(engine, 7, 3, theme, scratch);
  ASSERT_TRUE(frame);
  const std::string expected =
      R"({"tab_id":7,"cols":6,"rows":2,"default_fg":16777215,"default_bg":0,"cells":[)"
      R"({"ch":72,"fg":16711680,"bg":0,"flags":1},{"ch":105,"fg":16711680,"bg":0,"flags":1},)"
      R"({"ch":19990,"fg":16777215,"bg":0,"flags":64},{"ch":0,"fg":16777215,"bg":0,"flags":128},)"
      "{\"ch\":101,\"fg\":16777215,\"bg\":0,\"flags\":0,\"text\":\"e\xcc\x81\"},"
      R"({"ch":0,"fg":16777215,"bg":0,"flags":0},)"
      R"({"ch":97,"fg":16777215,"bg":0,"flags":0},{"ch":98,"fg":16777215,"bg":0,"flags":0},)"
      R"({"ch":99,"fg":0,"bg":16777215,"flags":8},{"ch":0,"fg":16777215,"bg":0,"flags":0},)"
      R"({"ch":0,"fg":16777215,"bg":0,"flags":0},{"ch":0,"fg":16777215,"bg":0,"flags":0}],)"
      R"("cursor":{"x":1,"y":1,"visible":true,"style":0,"blinking":false},"generation":3,"title":"t",)"
      R"("viewport_top":0,"scrollback_total":2,"kitty_flags":0,"mouse_tracking":false,)"
      R"("links":["https://x.test"],"link_spans":[{"row":1,"c0":0,"c1":1,"link":0}]})";
  EXPECT_EQ(*frame, expected);
  EXPECT_TRUE(nlohmann::json::accept(*frame));
}

TEST(RenderFrame, ThemePaletteReachesPaletteColouredCells) {
  const config::Theme theme = test_theme();
  FakeEngine engine = themed_engine(2, 1, theme);
  engine.vt_write(std::vector<std::uint8_t>{'\x1b', '[', '3', '1', 'm', 'x'});
  FrameScratch scratch;
  const auto frame = nlohmann::json::parse(*write_render_frame(engine, 1, 1, theme, scratch));
  EXPECT_EQ(frame["cells"][0]["fg"], 0xFF0000);
}

TEST(RenderFrame, LinksShareOneEntryAndSpansSplitAtGapsAndRows) {
  const config::Theme theme = test_theme();
  FakeEngine engine = themed_engine(5, 2, theme);
  for (std::uint16_t c : {0, 1, 3}) engine.active_line(0).cells[c] = Cell{{'x'}, {}, 0, "u", std::nullopt};
  engine.active_line(1).cells[0] = Cell{{'y'}, {}, 0, "u", std::nullopt};
  engine.active_line(1).cells[1] = Cell{{'z'}, {}, 0, "v", std::nullopt};
  FrameScratch scratch;
  const auto frame = nlohmann::json::parse(*write_render_frame(engine, 1, 1, theme, scratch));
  EXPECT_EQ(frame["links"], nlohmann::json::parse(R"(["u","v"])"));
  EXPECT_EQ(frame["link_spans"].dump(),
            R"([{"c0":0,"c1":1,"link":0,"row":0},{"c0":3,"c1":3,"link":0,"row":0},)"
            R"({"c0":0,"c1":0,"link":0,"row":1},{"c0":1,"c1":1,"link":1,"row":1}])");
}

TEST(RenderFrame, HiddenCursorAndUnreadableScrollbarFallBack) {
  const config::Theme theme = test_theme();
  FakeEngine engine = themed_engine(3, 2, theme);
  engine.set_cursor(0, 0, false);
  engine.set_scrollbar_unreadable(true);
  FrameScratch scratch;
  const auto frame = nlohmann::json::parse(*write_render_frame(engine, 1, 1, theme, scratch));
  EXPECT_TRUE(frame["cursor"].is_null());
  EXPECT_EQ(frame["viewport_top"], 0);
  EXPECT_EQ(frame["scrollback_total"], 2);
  EXPECT_EQ(frame["cells"].size(), 6u);
}

TEST(RenderFrame, CursorScrolledOutOfTheViewportIsNull) {
  const config::Theme theme = test_theme();
  FakeEngine engine = themed_engine(3, 2, theme);
  engine.vt_write(std::vector<std::uint8_t>{'a', '\r', '\n', 'b', '\r', '\n', 'c', '\r', '\n', 'd'});
  engine.scroll_viewport(ViewportScroll::top());
  FrameScratch scratch;
  const auto frame = nlohmann::json::parse(*write_render_frame(engine, 1, 1, theme, scratch));
  EXPECT_TRUE(frame["cursor"].is_null());
  EXPECT_EQ(frame["viewport_top"], 0);
  EXPECT_EQ(frame["scrollback_total"], 4);
}

TEST(HexColor, ParsesThemeTexts) {
  struct Case {
    const char* text;
    Rgb expected;
  };
  const Case cases[] = {
      {"#abc", {0xAA, 0xBB, 0xCC}}, {"f80", {0xFF, 0x88, 0x00}}, {"##112233", {0x11, 0x22, 0x33}},
      {"  #CDD6F4 ", {0xCD, 0xD6, 0xF4}}, {"12345", {0, 0, 0}}, {"#ggg", {0, 0, 0}}, {"", {0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_hex_color(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace tab
