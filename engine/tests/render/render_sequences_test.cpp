// The snapshot of terminals driven only by program output: SGR, cursor
// styles, the alternate screen, erasing and scrolling as a program sends
// them.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "render/snapshot_read.h"
#include "tvt/render.h"
#include "tvt/terminal.h"

namespace tvt {
namespace {

class RenderSequencesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(tvt_terminal_new(nullptr, &term_, TvtTerminalOptions{20, 5, 100'000}), TVT_SUCCESS);
    ASSERT_EQ(tvt_render_state_new(nullptr, &state_), TVT_SUCCESS);
  }
  void TearDown() override {
    tvt_render_state_free(state_);
    tvt_terminal_free(term_);
  }
  void feed(std::string_view bytes) {
    tvt_terminal_vt_write(term_, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  void update() { ASSERT_EQ(tvt_render_state_update(state_, term_), TVT_SUCCESS); }
  void updateAndDraw() {
    update();
    reader_.markDrawn(state_);
  }
  template <typename T>
  T get(TvtRenderStateData key) {
    T value{};
    EXPECT_EQ(tvt_render_state_get(state_, key, &value), TVT_SUCCESS) << key;
    return value;
  }

  TvtTerminal* term_ = nullptr;
  TvtRenderState* state_ = nullptr;
  testing::SnapshotReader reader_;
};

TEST_F(RenderSequencesTest, SgrStylesReachTheCells) {
  feed("\x1b[1;38;2;1;2;3;48;5;4mA\x1b[0mb");
  update();
  const std::vector<testing::RowRead> rows = reader_.rows(state_);
  const testing::CellRead& styled = rows[0].cells[0];
  EXPECT_TRUE(styled.style.bold);
  EXPECT_EQ(styled.fg, (TvtColorRgb{1, 2, 3}));
  EXPECT_EQ(styled.style.bg_color.tag, TVT_STYLE_COLOR_PALETTE);
  EXPECT_EQ(styled.style.bg_color.value.palette, 4);
  EXPECT_EQ(styled.graphemes, std::vector<uint32_t>{'A'});
  EXPECT_FALSE(rows[0].cells[1].style.bold);
  EXPECT_FALSE(rows[0].cells[1].fg.has_value());
}

TEST_F(RenderSequencesTest, CursorStyleFromDecscusr) {
  struct Case {
    const char* sequence;
    TvtRenderStateCursorVisualStyle style;
    bool blinking;
  };
  const Case cases[] = {
      {"\x1b[5 q", TVT_RENDER_STATE_CURSOR_VISUAL_STYLE_BAR, true},
      {"\x1b[4 q", TVT_RENDER_STATE_CURSOR_VISUAL_STYLE_UNDERLINE, false},
      {"\x1b[1 q", TVT_RENDER_STATE_CURSOR_VISUAL_STYLE_BLOCK, true},
      {"\x1b[ q", TVT_RENDER_STATE_CURSOR_VISUAL_STYLE_BLOCK, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sequence);
    feed(c.sequence);
    update();
    EXPECT_EQ(get<int32_t>(TVT_RENDER_STATE_DATA_CURSOR_VISUAL_STYLE), c.style);
    EXPECT_EQ(get<bool>(TVT_RENDER_STATE_DATA_CURSOR_BLINKING), c.blinking);
  }
  feed("\x1b[?25l");
  update();
  EXPECT_FALSE(get<bool>(TVT_RENDER_STATE_DATA_CURSOR_VISIBLE));
}

TEST_F(RenderSequencesTest, AlternateScreenAndBackAreFullRedraws) {
  feed("primary");
  updateAndDraw();
  feed("\x1b[?1049h");
  update();
  EXPECT_EQ(testing::dirtyLevel(state_), TVT_RENDER_STATE_DIRTY_FULL);
  EXPECT_TRUE(reader_.rows(state_)[0].cells[0].graphemes.empty());
  reader_.markDrawn(state_);
  feed("\x1b[?1049l");
  update();
  EXPECT_EQ(testing::dirtyLevel(state_), TVT_RENDER_STATE_DIRTY_FULL);
  EXPECT_EQ(reader_.rows(state_)[0].cells[0].graphemes, std::vector<uint32_t>{'p'});
}

// The erased row and the row the cursor left are copied again; the rows
// above and below stay as drawn.
TEST_F(RenderSequencesTest, CursorMotionAndErasingCopyOnlyTheirRows) {
  feed("one\r\ntwo\r\nthree");
  updateAndDraw();
  feed("\x1b[2;1H\x1b[2K");
  update();
  EXPECT_EQ(testing::dirtyLevel(state_), TVT_RENDER_STATE_DIRTY_PARTIAL);
  EXPECT_EQ(reader_.dirtyRows(state_), (std::vector<size_t>{1, 2}));
  EXPECT_TRUE(reader_.rows(state_)[1].cells[0].graphemes.empty());
  EXPECT_EQ(get<uint16_t>(TVT_RENDER_STATE_DATA_CURSOR_VIEWPORT_Y), 1);
}

TEST_F(RenderSequencesTest, EraseDisplayIsAFullRedraw) {
  feed("text");
  updateAndDraw();
  feed("\x1b[2J");
  update();
  EXPECT_EQ(testing::dirtyLevel(state_), TVT_RENDER_STATE_DIRTY_FULL);
}

TEST_F(RenderSequencesTest, ReverseVideoSwapsTheColours) {
  const TvtColorRgb bg{0x10, 0x10, 0x10};
  const TvtColorRgb fg{0xE0, 0xE0, 0xE0};
  ASSERT_EQ(tvt_terminal_set(term_, TVT_TERMINAL_OPT_COLOR_BACKGROUND, &bg), TVT_SUCCESS);
  ASSERT_EQ(tvt_terminal_set(term_, TVT_TERMINAL_OPT_COLOR_FOREGROUND, &fg), TVT_SUCCESS);
  feed("\x1b[?5h");
  update();
  EXPECT_EQ(get<TvtColorRgb>(TVT_RENDER_STATE_DATA_COLOR_BACKGROUND), fg);
  EXPECT_EQ(get<TvtColorRgb>(TVT_RENDER_STATE_DATA_COLOR_FOREGROUND), bg);
}

TEST_F(RenderSequencesTest, ScrolledOutputMovesTheRowsUp) {
  feed("a\r\nb\r\nc\r\nd\r\ne\r\nf");
  update();
  const std::vector<testing::RowRead> rows = reader_.rows(state_);
  EXPECT_EQ(rows[0].cells[0].graphemes, std::vector<uint32_t>{'b'});
  EXPECT_EQ(rows[4].cells[0].graphemes, std::vector<uint32_t>{'f'});
}

}  // namespace
}  // namespace tvt
