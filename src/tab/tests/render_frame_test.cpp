#include "tab/render_frame_writer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "tab/hex_color.h"
#include "tab/tests/forwarding_engine.h"
#include "tab/tests/link_screen.h"
#include "tab/tests/real_engine.h"

namespace tab {
namespace {

using testing::themed_engine;
using testing::write_vt;

config::Theme test_theme() {
  config::Theme theme = config::Theme::defaults();
  theme.foreground = "#ffffff";
  theme.background = "#000000";
  theme.palette[1] = "#ff0000";
  theme.palette[2] = "#00ff00";
  return theme;
}

std::string read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

nlohmann::json frame_of(TabEngine& engine, const config::Theme& theme) {
  FrameScratch scratch;
  const auto frame = write_render_frame(engine, 1, 1, theme, scratch);
  EXPECT_TRUE(frame);
  return frame ? nlohmann::json::parse(*frame) : nlohmann::json();
}

TEST(RenderFrame, GoldenSixByTwoFrame) {
  const config::Theme theme = test_theme();
  auto engine = themed_engine(6, 2, theme);
  // Bold red "Hi", a wide character, e with a combining acute accent; then a
  // linked "ab" and an inverse "c"; a title; the cursor at column 1, row 1.
  write_vt(*engine,
           "\x1b[1;31mHi\x1b[0m\xe4\xb8\x96" "e\xcc\x81\r\n"
           "\x1b]8;;https://x.test\x1b\\ab\x1b]8;;\x1b\\\x1b[7mc\x1b[0m"
           "\x1b]2;t\x1b\\\x1b[2;2H");

  FrameScratch scratch;
  const auto frame = write_render_frame(*engine, 7, 3, theme, scratch);
  ASSERT_TRUE(frame);
  // The page's frame reader is tested on the same sample, so a change of the
  // frame's form here reaches the page's tests as well.
  const std::string expected = read_file(TOLMO_RENDER_FRAME_SAMPLE);
  EXPECT_EQ(*frame, expected);
  EXPECT_TRUE(nlohmann::json::accept(*frame));
}

TEST(RenderFrame, ThemeColoursReachCellsAndProgramColoursWin) {
  config::Theme theme = test_theme();
  auto engine = themed_engine(4, 1, theme);
  // Palette 1 from the theme; palette 2 set by the program; a 256-colour
  // index keeps the engine's own value (xterm's 196 is pure red).
  write_vt(*engine, "\x1b]4;2;rgb:12/34/56\x1b\\\x1b[31mr\x1b[32mg\x1b[38;5;196mx\x1b[0mn");
  const auto expect_cells = [&](std::uint32_t r, std::uint32_t g, const char* when) {
    const auto cells = frame_of(*engine, theme)["cells"];
    EXPECT_EQ(cells[0]["fg"], r) << when;
    EXPECT_EQ(cells[1]["fg"], g) << when;
    EXPECT_EQ(cells[2]["fg"], 0xFF0000) << when;
    EXPECT_EQ(cells[3]["fg"], 0xFFFFFF) << when;
  };
  expect_cells(0xFF0000, 0x123456, "theme at start");

  // A theme change reaches the engine as new defaults; the program's own
  // colour stays.
  theme.palette[1] = "#0000ff";
  theme.palette[2] = "#ffff00";
  const Palette base = engine->render_state_colors().value().palette;
  ASSERT_TRUE(engine->set_default_colors(default_colors_from_theme(theme, base)).ok());
  expect_cells(0x0000FF, 0x123456, "after a theme change");

  // Once the program resets its colour, the theme's shows again.
  write_vt(*engine, "\x1b]104;2\x1b\\");
  expect_cells(0x0000FF, 0xFFFF00, "after OSC 104");
}

TEST(RenderFrame, ErasedCellsKeepTheBackgroundTheyWereErasedWith) {
  config::Theme theme = test_theme();
  theme.palette[4] = "#0000aa";
  auto engine = themed_engine(4, 2, theme);
  // A blue line erased to its end, then a cell written in the default style.
  write_vt(*engine, "\x1b[44m\x1b[K\x1b[0mx\r\n\x1b[48;2;1;2;3m\x1b[K");
  const auto cells = frame_of(*engine, theme)["cells"];
  EXPECT_EQ(cells[0]["ch"], 'x');
  EXPECT_EQ(cells[0]["bg"], 0x000000);
  for (int c = 1; c < 4; ++c) EXPECT_EQ(cells[c]["bg"], 0x0000AA) << c;
  for (int c = 4; c < 8; ++c) EXPECT_EQ(cells[c]["bg"], 0x010203) << c;
}

TEST(RenderFrame, GraphemeClustersTravelWhole) {
  const config::Theme theme = test_theme();
  auto engine = themed_engine(8, 1, theme);
  // A family emoji joined with zero-width joiners, a flag, a plain letter.
  const std::string family = "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7";
  const std::string flag = "\xf0\x9f\x87\xab\xf0\x9f\x87\xb7";
  write_vt(*engine, "\x1b[?2027h" + family + flag + "a");
  const auto cells = frame_of(*engine, theme)["cells"];
  EXPECT_EQ(cells[0]["ch"], 0x1F468);
  EXPECT_EQ(cells[0]["text"], family);
  EXPECT_EQ(cells[2]["ch"], 0x1F1EB);
  EXPECT_EQ(cells[2]["text"], flag);
  EXPECT_EQ(cells[4]["ch"], 'a');
  EXPECT_FALSE(cells[4].contains("text"));
}

TEST(RenderFrame, LinksShareOneEntryAndSpansSplitAtGapsAndRows) {
  const config::Theme theme = test_theme();
  auto engine = themed_engine(5, 2, theme);
  write_vt(*engine,
           "\x1b]8;;u\x1b\\xx\x1b]8;;\x1b\\ \x1b]8;;u\x1b\\x\x1b]8;;\x1b\\\r\n"
           "\x1b]8;;u\x1b\\y\x1b]8;;v\x1b\\z\x1b]8;;\x1b\\");
  const auto frame = frame_of(*engine, theme);
  EXPECT_EQ(frame["links"], nlohmann::json::parse(R"(["u","v"])"));
  EXPECT_EQ(frame["link_spans"].dump(),
            R"([{"c0":0,"c1":1,"link":0,"row":0},{"c0":3,"c1":3,"link":0,"row":0},)"
            R"({"c0":0,"c1":0,"link":0,"row":1},{"c0":1,"c1":1,"link":1,"row":1}])");
}

// A screen of 1,800 cells, each behind its own 2,000-byte link: the frame
// lists links in screen order only up to the bound on link text, and every
// span points at a listed link. A real screen's links all travel.
TEST(RenderFrame, LinkTextOfOneFrameIsBounded) {
  const config::Theme theme = test_theme();
  struct Case {
    const char* name;
    std::size_t cells;
    std::size_t link_bytes;
  };
  for (const Case& c : {Case{"hostile", 1800, 2000}, Case{"a listing", 1000, 100}}) {
    auto engine = themed_engine(80, 24, theme);
    write_vt(*engine, testing::link_screen(c.cells, c.link_bytes));
    write_vt(*engine, testing::spinner_step(1, 80, 24));
    const auto frame = frame_of(*engine, theme);
    const auto& links = frame["links"];
    std::size_t text = 0;
    for (std::size_t i = 0; i < links.size(); ++i) {
      EXPECT_EQ(links[i], testing::distinct_link(i, c.link_bytes)) << c.name << " link " << i;
      text += links[i].get<std::string>().size();
    }
    EXPECT_LE(text, MOST_LINK_TEXT_BYTES) << c.name;
    const std::size_t fit = std::min(c.cells, MOST_LINK_TEXT_BYTES / c.link_bytes);
    EXPECT_EQ(links.size(), fit) << c.name;
    ASSERT_EQ(frame["link_spans"].size(), fit) << c.name;
    for (const auto& span : frame["link_spans"]) EXPECT_LT(span["link"].get<std::size_t>(), links.size()) << c.name;
    EXPECT_EQ(frame["cells"][80 * 24 - 1]["ch"], '/') << c.name;
  }
}

TEST(RenderFrame, EachCellShowsItsOwnStyleThroughRunsAndRows) {
  const config::Theme theme = test_theme();
  auto engine = themed_engine(4, 3, theme);
  // Styles switch back and forth within a row; a style met on one row comes
  // back on the next; the last row is erased red after a plain cell.
  write_vt(*engine, "\x1b[1mA\x1b[0mB\x1b[1;31mC\x1b[0mD\r\n\x1b[1;31mE\x1b[3mF\x1b[0m\r\n\x1b[41mG\x1b[K");
  const auto cells = frame_of(*engine, theme)["cells"];
  struct Expected {
    std::uint32_t ch, fg, bg, flags;
  };
  const Expected expected[] = {
      {'A', 0xFFFFFF, 0, 1},        {'B', 0xFFFFFF, 0, 0},        {'C', 0xFF0000, 0, 1}, {'D', 0xFFFFFF, 0, 0},
      {'E', 0xFF0000, 0, 1},        {'F', 0xFF0000, 0, 3},        {0, 0xFFFFFF, 0, 0},   {0, 0xFFFFFF, 0, 0},
      {'G', 0xFFFFFF, 0xFF0000, 0}, {0, 0xFFFFFF, 0xFF0000, 0}, {0, 0xFFFFFF, 0xFF0000, 0},
      {0, 0xFFFFFF, 0xFF0000, 0},
  };
  ASSERT_EQ(cells.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(cells[i]["ch"], expected[i].ch) << "cell " << i;
    EXPECT_EQ(cells[i]["fg"], expected[i].fg) << "cell " << i;
    EXPECT_EQ(cells[i]["bg"], expected[i].bg) << "cell " << i;
    EXPECT_EQ(cells[i]["flags"], expected[i].flags) << "cell " << i;
  }
}

// The real terminal always answers for its scrollbar; this one cannot.
class UnreadableScrollbar final : public testing::ForwardingEngine {
 public:
  using ForwardingEngine::ForwardingEngine;
  VtResult<Scrollbar> scrollbar() override { return vt::VtError::invalid_value(); }
};

TEST(RenderFrame, HiddenCursorAndUnreadableScrollbarFallBack) {
  const config::Theme theme = test_theme();
  UnreadableScrollbar engine(themed_engine(3, 2, theme));
  write_vt(engine, "\x1b[?25l");
  const auto frame = frame_of(engine, theme);
  EXPECT_TRUE(frame["cursor"].is_null());
  EXPECT_EQ(frame["viewport_top"], 0);
  EXPECT_EQ(frame["scrollback_total"], 2);
  EXPECT_EQ(frame["cells"].size(), 6u);
}

TEST(RenderFrame, CursorScrolledOutOfTheViewportIsNull) {
  const config::Theme theme = test_theme();
  auto engine = themed_engine(3, 2, theme);
  write_vt(*engine, "a\r\nb\r\nc\r\nd");
  engine->scroll_viewport(ViewportScroll::top());
  const auto frame = frame_of(*engine, theme);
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
