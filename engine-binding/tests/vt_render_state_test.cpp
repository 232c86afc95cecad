/*
 * Takes a terminal's content into a render state and reads it back through a row iterator and a
 * cell view. The chain has a fixed order: state_.update reads the terminal, rows_.update starts a
 * walk over the state, and cells_.update takes the row the iterator stands on. Both views start
 * before their first entry, so next() has to succeed before the getters have something to read.
 * After a change to the terminal the tests call update() again before they look at the state.
 */
#include <gtest/gtest.h>

#include <string_view>
#include <utility>
#include <vector>

#include "page/scroll.h"
#include "terminal/terminal_handle.h"
#include "vt_render_state.h"
#include "vt_row_cells.h"
#include "vt_row_iterator.h"
#include "vt_terminal.h"

namespace {

using vt::RenderDirty;
using vt::Rgb;
using vt::VtError;

template <class T>
T made(vt::VtResult<T> result) {
  EXPECT_TRUE(result.ok());
  return std::move(result).value();
}

// Unwraps a copy of the value. On failure it reports the error and returns T{}, so the caller's
// comparison can go on without reading a value that is not there.
template <class T>
T ok(const vt::VtResult<T>& result) {
  EXPECT_TRUE(result.ok()) << vt::debug_string(result.error());
  return result.ok() ? result.value() : T{};
}

class VtRenderStateTest : public ::testing::Test {
 protected:
  tvt::Terminal& internal() { return tvt::TerminalHandle::from(terminal_.handle())->terminal(); }
  // Text as a program prints it (code points below 0x80 or combining marks
  // given as such).
  void print(std::u32string_view text) {
    // A failed ASSERT leaves only this helper; the test that called it carries on.
    for (char32_t cp : text) ASSERT_TRUE(internal().print(cp));
  }
  void update() { ASSERT_TRUE(state_.update(terminal_).ok()); }
  // Points the row cells at row y.
  void to_row(int y) {
    // Starts the walk again from before the first row, so the helper can be called repeatedly; row
    // y then takes y + 1 steps.
    ASSERT_TRUE(rows_.update(state_).ok());
    for (int i = 0; i <= y; ++i) ASSERT_TRUE(rows_.next());
    ASSERT_TRUE(cells_.update(rows_).ok());
  }
  void to_cell(int x, int y) {
    // Binds cells_ to the row but leaves it before the first cell, so column x takes x + 1 steps.
    to_row(y);
    for (int i = 0; i <= x; ++i) ASSERT_TRUE(cells_.next());
  }

  vt::VtTerminal terminal_ = made(vt::VtTerminal::create({8, 4, 10'000}));
  vt::VtRenderState state_ = made(vt::VtRenderState::create());
  vt::VtRowIterator rows_ = made(vt::VtRowIterator::create());
  vt::VtRowCells cells_ = made(vt::VtRowCells::create());
};

TEST_F(VtRenderStateTest, SizeAndDirtyLevelAfterUpdates) {
  update();
  EXPECT_EQ(ok(state_.cols()), 8);
  EXPECT_EQ(ok(state_.rows()), 4);
  EXPECT_EQ(ok(state_.dirty()), RenderDirty::Full);
  // Level 0 stays 0 while nothing changes.
  ASSERT_TRUE(state_.set_dirty(RenderDirty::False).ok());
  EXPECT_EQ(ok(state_.dirty()), RenderDirty::False);
  update();
  EXPECT_EQ(ok(state_.dirty()), RenderDirty::False);
  // One printed character touches a single row, which raises the level to Partial and not to Full.
  print(U"x");
  update();
  EXPECT_EQ(ok(state_.dirty()), RenderDirty::Partial);
}

TEST_F(VtRenderStateTest, RowsAndCellsAreWalkedAndRowsMarkedDrawn) {
  update();
  ASSERT_TRUE(rows_.update(state_).ok());
  int rows = 0;
  while (rows_.next()) {
    ++rows;
    EXPECT_TRUE(ok(rows_.dirty()));
    ASSERT_TRUE(rows_.set_dirty(false).ok());
    EXPECT_FALSE(ok(rows_.dirty()));
    ASSERT_TRUE(cells_.update(rows_).ok());
    int cells = 0;
    while (cells_.next()) ++cells;
    EXPECT_EQ(cells, 8);
  }
  EXPECT_EQ(rows, 4);
  // Walks the rows a second time without updating the state, so the marks cleared above must still
  // be clear.
  ASSERT_TRUE(rows_.update(state_).ok());
  while (rows_.next()) EXPECT_FALSE(ok(rows_.dirty()));
}

TEST_F(VtRenderStateTest, ViewsWithoutACurrentEntryGiveInvalidValue) {
  update();
  ASSERT_TRUE(rows_.update(state_).ok());
  // The iterator has its rows but next() has not been called, so there is no row to read, to mark
  // or to take cells from.
  EXPECT_EQ(rows_.dirty().error(), VtError::invalid_value());
  EXPECT_EQ(rows_.set_dirty(false).error(), VtError::invalid_value());
  EXPECT_EQ(cells_.update(rows_).error(), VtError::invalid_value());
  // Now there is a current row, but still no current cell.
  to_row(0);
  EXPECT_EQ(cells_.raw_cell().error(), VtError::invalid_value());
  // Colour getters read every refusal as "no colour".
  EXPECT_EQ(ok(cells_.bg_color()), std::nullopt);
}

TEST_F(VtRenderStateTest, CellsCarryTextStyleAndColours) {
  tvt::Screen& screen = internal().screen();
  screen.cursor().style.fg_color = tvt::StyleColor::fromRgb({1, 2, 3});
  screen.cursor().style.bg_color = tvt::StyleColor::index(3);
  screen.cursor().style.set(tvt::style_flag::kItalic, true);
  screen.cursor().style.setUnderline(tvt::Underline::Dashed);
  // The style fields were changed directly on the cursor; this call has to come before the print
  // for the new cell to carry them.
  ASSERT_TRUE(screen.manualStyleUpdate());
  // U+0301 combines with the e in the same cell, which is why that cell reports two code points.
  print(U"e\u0301");
  update();

  to_cell(0, 0);
  EXPECT_NE(ok(cells_.raw_cell()), 0u);
  const vt::Style style = ok(cells_.style());
  // The comparison covers the member that does not apply as well: the index stays 0 for an RGB
  // colour, and the RGB part stays zero for a palette colour.
  EXPECT_EQ(style.fg, (vt::StyleColor{vt::StyleColor::Tag::Rgb, 0, {1, 2, 3}}));
  EXPECT_EQ(style.bg, (vt::StyleColor{vt::StyleColor::Tag::Palette, 3, {}}));
  EXPECT_TRUE(style.italic);
  EXPECT_FALSE(style.bold);
  EXPECT_EQ(style.underline, 5);
  EXPECT_EQ(ok(cells_.fg_color()), std::optional<Rgb>(Rgb{1, 2, 3}));
  const tvt::color::Rgb third = internal().colors.palette[3];
  // The style keeps palette index 3, while this getter resolves it to the RGB value in the
  // terminal's palette.
  EXPECT_EQ(ok(cells_.bg_color()), std::optional<Rgb>(Rgb{third.r, third.g, third.b}));
  EXPECT_EQ(ok(cells_.graphemes_len()), 2u);
  std::vector<std::uint32_t> cps(2);
  EXPECT_EQ(ok(cells_.graphemes(cps)), 2u);
  EXPECT_EQ(cps, (std::vector<std::uint32_t>{'e', 0x301}));
  std::uint32_t one = 0;
  // The slice has room for one code point and the cell has two, so the error asks for 2.
  EXPECT_EQ(cells_.graphemes({&one, 1}).error(), VtError::out_of_space(2));

  ASSERT_TRUE(cells_.next());  // an empty cell
  EXPECT_EQ(ok(cells_.style()), vt::Style{});
  EXPECT_EQ(ok(cells_.fg_color()), std::nullopt);
  EXPECT_EQ(ok(cells_.bg_color()), std::nullopt);
  EXPECT_EQ(ok(cells_.graphemes_len()), 0u);
  EXPECT_EQ(ok(cells_.graphemes({})), 0u);
}

TEST_F(VtRenderStateTest, CursorFollowsTheTerminal) {
  print(U"ab");
  update();
  // The two characters fill columns 0 and 1 of row 0, leaving the cursor at column 2.
  EXPECT_EQ(ok(state_.cursor_viewport()), std::optional<vt::CursorViewport>(vt::CursorViewport{2, 0, false}));
  EXPECT_TRUE(ok(state_.cursor_visible()));
  EXPECT_FALSE(ok(state_.cursor_blinking()));
  EXPECT_EQ(ok(state_.cursor_visual_style()), vt::CursorVisualStyle::Block);

  // On 4 rows, the first 3 line feeds bring the cursor to the bottom and the other 7 scroll. With
  // the view then moved to the top, the cursor's row is outside it and has no viewport position.
  for (int i = 0; i < 10; ++i) terminal_.vt_write(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>("\n"), 1));
  internal().screen().pages().scroll(tvt::Scroll::top());
  update();
  EXPECT_EQ(ok(state_.cursor_viewport()), std::nullopt);
}

TEST_F(VtRenderStateTest, ColoursWithAndWithoutACursorColour) {
  update();
  vt::RenderColors colors = ok(state_.colors());
  EXPECT_EQ(colors.background, (Rgb{0, 0, 0}));
  EXPECT_EQ(colors.foreground, (Rgb{0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(colors.cursor, std::nullopt);
  const tvt::color::Rgb first = internal().colors.palette[1];
  EXPECT_EQ(colors.palette[1], (Rgb{first.r, first.g, first.b}));

  const TvtColorRgb cursor{4, 5, 6};
  ASSERT_EQ(tvt_terminal_set(terminal_.handle(), TVT_TERMINAL_OPT_COLOR_CURSOR, &cursor), TVT_SUCCESS);
  // The colour was set on the terminal, so the state has to be updated before it can show it.
  update();
  colors = ok(state_.colors());
  EXPECT_EQ(colors.cursor, std::optional<Rgb>(Rgb{4, 5, 6}));
}

TEST_F(VtRenderStateTest, MovedWrappersKeepWorking) {
  // The fixture still destroys the moved-from members at the end, so a wrapper that was moved from
  // must allow that without releasing what the new one owns.
  vt::VtRenderState moved = std::move(state_);
  ASSERT_TRUE(moved.update(terminal_).ok());
  vt::VtRowIterator rows = std::move(rows_);
  ASSERT_TRUE(rows.update(moved).ok());
  EXPECT_TRUE(rows.next());
}

}  // namespace
