// The render snapshot over real terminals fed with printing and C0 controls:
// dirty levels across updates, rows, cells with styles, graphemes and wide
// characters, the cursor and the colours.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "page/scroll.h"
#include "render/snapshot_read.h"
#include "terminal/modes.h"
#include "terminal/terminal.h"
#include "tvt/render.h"
#include "tvt/terminal.h"

namespace tvt {
namespace {

using testing::dirtyLevel;
using testing::internal;
using testing::RowRead;
using testing::SnapshotReader;
using testing::write;

class RenderStateTest : public ::testing::Test {
 protected:
  void SetUp() override { open(10, 6); }
  void TearDown() override {
    tvt_render_state_free(state_);
    tvt_terminal_free(term_);
  }

  void open(uint16_t cols, uint16_t rows, uint64_t scrollback = 100'000) {
    tvt_terminal_free(term_);
    ASSERT_EQ(tvt_terminal_new(nullptr, &term_, TvtTerminalOptions{cols, rows, scrollback}), TVT_SUCCESS);
    if (!state_) {
      ASSERT_EQ(tvt_render_state_new(nullptr, &state_), TVT_SUCCESS);
    }
  }

  void update() { ASSERT_EQ(tvt_render_state_update(state_, term_), TVT_SUCCESS); }
  // An update the host has fully drawn.
  void updateAndDraw() {
    update();
    reader_.markDrawn(state_);
  }
  Terminal& terminal() { return internal(term_); }
  std::vector<RowRead> rows() { return reader_.rows(state_); }
  template <typename T>
  T get(TvtRenderStateData key) {
    T value{};
    EXPECT_EQ(tvt_render_state_get(state_, key, &value), TVT_SUCCESS) << key;
    return value;
  }
  // The cells of row y, pointed at through the iterator.
  TvtRenderStateRowCells* cellsOfRow(size_t y) {
    TvtRenderStateRowIterator* it = reader_.iterator();
    EXPECT_EQ(tvt_render_state_get(state_, TVT_RENDER_STATE_DATA_ROW_ITERATOR, &it), TVT_SUCCESS);
    for (size_t i = 0; i <= y; ++i) EXPECT_TRUE(tvt_render_state_row_iterator_next(it));
    TvtRenderStateRowCells* cells = reader_.cells();
    EXPECT_EQ(tvt_render_state_row_get(it, TVT_RENDER_STATE_ROW_DATA_CELLS, &cells), TVT_SUCCESS);
    return cells;
  }
  testing::CellRead cellAt(uint16_t x, size_t y) {
    TvtRenderStateRowCells* cells = cellsOfRow(y);
    EXPECT_EQ(tvt_render_state_row_cells_select(cells, x), TVT_SUCCESS);
    return testing::readCell(cells);
  }

  TvtTerminal* term_ = nullptr;
  TvtRenderState* state_ = nullptr;
  SnapshotReader reader_;
};

TEST_F(RenderStateTest, NewSnapshotIsEmptyWithItsStartingValues) {
  EXPECT_EQ(get<uint16_t>(TVT_RENDER_STATE_DATA_COLS), 0);
  EXPECT_EQ(get<uint16_t>(TVT_RENDER_STATE_DATA_ROWS), 0);
  EXPECT_EQ(dirtyLevel(state_), TVT_RENDER_STATE_DIRTY_FALSE);
  EXPECT_EQ(get<int32_t>(TVT_RENDER_STATE_DATA_CURSOR_VISUAL_STYLE), TVT_RENDER_STATE_CURSOR_VISUAL_STYLE_BLOCK);
  EXPECT_TRUE(get<bool>(TVT_RENDER_STATE_DATA_CURSOR_VISIBLE));
  EXPECT_FALSE(get<bool>(TVT_RENDER_STATE_DATA_CURSOR_BLINKING));
  EXPECT_FALSE(get<bool>(TVT_RENDER_STATE_DATA_COLOR_CURSOR_HAS_VALUE));
  EXPECT_EQ(get<TvtColorRgb>(TVT_RENDER_STATE_DATA_COLOR_BACKGROUND), (TvtColorRgb{0, 0, 0}));
  EXPECT_EQ(get<TvtColorRgb>(TVT_RENDER_STATE_DATA_COLOR_FOREGROUND), (TvtColorRgb{0xFF, 0xFF, 0xFF}));
  EXPECT_TRUE(rows().empty());
}

TEST_F(RenderStateTest, FirstUpdateIsFullWithEveryRowDirty) {
  write(term_, "hello");
  update();
  EXPECT_EQ(dirtyLevel(state_), TVT_RENDER_STATE_DIRTY_FULL);
  EXPECT_EQ(get<uint16_t>(TVT_RENDER_STATE_DATA_COLS), 10);
  EXPECT_EQ(get<uint16_t>(TVT_RENDER_STATE_DATA_ROWS), 6);
  const std::vector<RowRead> all = rows();
  ASSERT_EQ(all.size(), 6u);
  for (const RowRead& row : all) {
    EXPECT_TRUE(row.dirty);
    EXPECT_EQ(row.cells.size(), 10u);
  }
  EXPECT_EQ(all[0].cells[0].graphemes, std::vector<uint32_t>{'h'});
  EXPECT_EQ(all[0].cells[4].graphemes, std::vector<uint32_t>{'o'});
  EXPECT_TRUE(all[0].cells[5].graphemes.empty());
}

TEST_F(RenderStateTest, UpdateWithoutChangeCopiesNothing) {
  updateAndDraw();
  update();
  EXPECT_EQ(dirtyLevel(state_), TVT_RENDER_STATE_DIRTY_FALSE);
  EXPECT_TRUE(reader_.dirtyRows(state_).empty());
}

TEST_F(RenderStateTest, PrintingOnOneRowMakesOnlyThatRowDirty) {
  write(term_, "\n\n\n\n\n");
  updateAndDraw();
  write(term_, "x");
  update();
  EXPECT_EQ(dirtyLevel(state_), TVT_RENDER_STATE_DIRTY_PARTIAL);
  EXPECT_EQ(reader_.dirtyRows(state_), std::vector<size_t>{5});
  EXPECT_EQ(rows()[5].cells[0].graphemes, std::vector<uint32_t>{'x'});
}

TEST_F(RenderStateTest, UpdateNeverLowersTheLevel) {
  update();
  write(term_, "x");
  update();
  EXPECT_EQ(dirtyLevel(state_), TVT_RENDER_STATE_DIRTY_FULL);
  const TvtRenderStateDirty partial = TVT_RENDER_STATE_DIRTY_PARTIAL;
  ASSERT_EQ(tvt_render_state_set(state_, TVT_RENDER_STATE_OPT_DIRTY, &partial), TVT_SUCCESS);
  write(term_, "y");
  update();
  EXPECT_EQ(dirtyLevel(state_), TVT_RENDER_STATE_DIRTY_PARTIAL);
}

TEST_F(RenderStateTest, RowsNotCopiedKeepTheirDirtyFlag) {
  update();
  write(term_, "x");
  update();
  EXPECT_EQ(reader_.dirtyRows(state_).size(), 6u);
}

// Each change makes the next update a full redraw with every row copied.
TEST_F(RenderStateTest, WholeScreenChangesMakeTheNextUpdateFull) {
  struct Case {
    const char* name;
    void (*change)(TvtTerminal*);
  };
  const Case cases[] = {
      {"alternate screen", [](TvtTerminal* t) { ASSERT_TRUE(internal(t).switchScreen(mode::kAltScreenSave, true)); }},
      {"back to primary",
       [](TvtTerminal* t) {
         ASSERT_TRUE(internal(t).switchScreen(mode::kAltScreen, true));
         internal(t).screen().dirty = 0;
         internal(t).flags.setDirtyClear(false);
       }},
      {"full reset", [](TvtTerminal* t) { tvt_terminal_reset(t); }},
      {"host palette",
       [](TvtTerminal* t) {
         std::vector<TvtColorRgb> palette(256, TvtColorRgb{1, 2, 3});
         ASSERT_EQ(tvt_terminal_set(t, TVT_TERMINAL_OPT_COLOR_PALETTE, palette.data()), TVT_SUCCESS);
       }},
      {"host background",
       [](TvtTerminal* t) {
         const TvtColorRgb bg{9, 9, 9};
         ASSERT_EQ(tvt_terminal_set(t, TVT_TERMINAL_OPT_COLOR_BACKGROUND, &bg), TVT_SUCCESS);
       }},
      {"viewport to the top", [](TvtTerminal* t) { internal(t).screen().pages().scroll(Scroll::top()); }},
      {"output scrolls the screen", [](TvtTerminal* t) { write(t, "\n\n\n\n\n\n\n"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(10, 6);
    write(term_, "0\n1\n2\n3\n4\n5\n6\n7\n8");  // some scrollback to scroll into
    updateAndDraw();
    c.change(term_);
    update();
    EXPECT_EQ(dirtyLevel(state_), TVT_RENDER_STATE_DIRTY_FULL);
    EXPECT_EQ(reader_.dirtyRows(state_).size(), 6u);
    // The flags were consumed: nothing more to redraw.
    reader_.markDrawn(state_);
    update();
    EXPECT_EQ(dirtyLevel(state_), TVT_RENDER_STATE_DIRTY_FALSE);
  }
}

// The returning switch above ran with its own flags cleared: the changed
// active screen alone is enough.
TEST_F(RenderStateTest, ActiveScreenSeenAtTheLastFullUpdateDecides) {
  ASSERT_TRUE(terminal().switchScreen(mode::kAltScreen, true));
  updateAndDraw();
  ASSERT_TRUE(terminal().switchScreen(mode::kAltScreen, false));
  terminal().flags.setDirtyClear(false);
  terminal().screen().dirty = 0;
  update();
  EXPECT_EQ(dirtyLevel(state_), TVT_RENDER_STATE_DIRTY_FULL);
}

TEST_F(RenderStateTest, ANewSizeIsAFullRedrawAndResizesTheRows) {
  write(term_, "abc");
  updateAndDraw();
  open(4, 3);
  write(term_, "wxyz");
  update();
  EXPECT_EQ(dirtyLevel(state_), TVT_RENDER_STATE_DIRTY_FULL);
  EXPECT_EQ(get<uint16_t>(TVT_RENDER_STATE_DATA_COLS), 4);
  EXPECT_EQ(get<uint16_t>(TVT_RENDER_STATE_DATA_ROWS), 3);
  const std::vector<RowRead> all = rows();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].cells.size(), 4u);
  EXPECT_EQ(all[0].cells[3].graphemes, std::vector<uint32_t>{'z'});
  open(30, 8);
  update();
  ASSERT_EQ(rows().size(), 8u);
  EXPECT_EQ(rows()[7].cells.size(), 30u);
}

TEST_F(RenderStateTest, AWholePageDirtyFlagCopiesThatPageOnce) {
  updateAndDraw();
  PageNode* node = terminal().screen().pages().last();
  node->page.dirty = true;
  update();
  EXPECT_EQ(dirtyLevel(state_), TVT_RENDER_STATE_DIRTY_PARTIAL);
  EXPECT_EQ(reader_.dirtyRows(state_).size(), 6u);
  EXPECT_FALSE(node->page.dirty);
}

TEST_F(RenderStateTest, AWholePageDirtyFlagMetInAFullRedrawStaysForTheNextUpdate) {
  update();
  terminal().screen().pages().last()->page.dirty = true;
  terminal().flags.setDirtyClear(true);
  update();
  reader_.markDrawn(state_);
  update();
  EXPECT_EQ(dirtyLevel(state_), TVT_RENDER_STATE_DIRTY_PARTIAL);
  EXPECT_EQ(reader_.dirtyRows(state_).size(), 6u);
}

TEST_F(RenderStateTest, RowWordsAreCopiedWithoutTheirDirtyBit) {
  write(term_, "0123456789ab");  // wraps onto row 1
  update();
  const std::vector<RowRead> all = rows();
  EXPECT_TRUE(Row{all[0].raw}.wrap());
  EXPECT_TRUE(Row{all[1].raw}.wrapContinuation());
  for (const RowRead& row : all) EXPECT_FALSE(Row{row.raw}.dirty());
}

TEST_F(RenderStateTest, WideCharactersAndTheCursorOnTheirTail) {
  write(term_, "a\xe4\xb8\xad");  // a, U+4E2D
  update();
  const std::vector<RowRead> all = rows();
  EXPECT_EQ(Cell{all[0].cells[1].raw}.wide(), Wide::Wide);
  EXPECT_EQ(all[0].cells[1].graphemes, std::vector<uint32_t>{0x4E2D});
  EXPECT_EQ(Cell{all[0].cells[2].raw}.wide(), Wide::SpacerTail);
  EXPECT_TRUE(all[0].cells[2].graphemes.empty());
  EXPECT_FALSE(get<bool>(TVT_RENDER_STATE_DATA_CURSOR_VIEWPORT_WIDE_TAIL));
  write(term_, "\b");  // onto the spacer
  update();
  EXPECT_EQ(get<uint16_t>(TVT_RENDER_STATE_DATA_CURSOR_VIEWPORT_X), 2);
  EXPECT_TRUE(get<bool>(TVT_RENDER_STATE_DATA_CURSOR_VIEWPORT_WIDE_TAIL));
}

TEST_F(RenderStateTest, GraphemeClustersAreCopiedWithTheirExtraCodePoints) {
  write(term_, "e\xcc\x81" "x");  // e + U+0301, x
  update();
  const std::vector<RowRead> all = rows();
  EXPECT_EQ(all[0].cells[0].graphemes, (std::vector<uint32_t>{'e', 0x301}));
  EXPECT_EQ(all[0].cells[1].graphemes, std::vector<uint32_t>{'x'});
  // Copying the row again starts its grapheme store afresh.
  write(term_, "\ra\xcc\x88");
  update();
  EXPECT_EQ(rows()[0].cells[0].graphemes, (std::vector<uint32_t>{'a', 0x308}));
  write(term_, "\rb");
  update();
  EXPECT_EQ(rows()[0].cells[0].graphemes, std::vector<uint32_t>{'b'});
}

TEST_F(RenderStateTest, StyledCellsCarryTheirStyleAndResolvedColours) {
  Screen& screen = terminal().screen();
  screen.cursor().style.fg_color = StyleColor::index(1);
  screen.cursor().style.bg_color = StyleColor::fromRgb({10, 20, 30});
  screen.cursor().style.set(style_flag::kBold, true);
  screen.cursor().style.setUnderline(Underline::Curly);
  ASSERT_TRUE(screen.manualStyleUpdate());
  write(term_, "s");
  screen.cursor().style = Style{};
  ASSERT_TRUE(screen.manualStyleUpdate());
  write(term_, "p");
  update();

  const testing::CellRead styled = cellAt(0, 0);
  EXPECT_EQ(styled.style.size, sizeof(TvtStyle));
  EXPECT_EQ(styled.style.fg_color.tag, TVT_STYLE_COLOR_PALETTE);
  EXPECT_EQ(styled.style.fg_color.value.palette, 1);
  EXPECT_EQ(styled.style.bg_color.tag, TVT_STYLE_COLOR_RGB);
  EXPECT_TRUE(styled.style.bold);
  EXPECT_FALSE(styled.style.italic);
  EXPECT_EQ(styled.style.underline, 3);
  const Palette& palette = terminal().colors.palette;
  EXPECT_EQ(styled.fg, (TvtColorRgb{palette[1].r, palette[1].g, palette[1].b}));
  EXPECT_EQ(styled.bg, (TvtColorRgb{10, 20, 30}));

  const testing::CellRead plain = cellAt(1, 0);
  TvtStyle none{};
  none.size = sizeof(TvtStyle);
  EXPECT_TRUE(testing::sameStyle(plain.style, none));
  EXPECT_FALSE(plain.fg.has_value());
  EXPECT_FALSE(plain.bg.has_value());
}

TEST_F(RenderStateTest, BackgroundOnlyCellsGiveTheirOwnColour) {
  Screen& screen = terminal().screen();
  screen.cursor().style.bg_color = StyleColor::index(4);
  ASSERT_TRUE(screen.manualStyleUpdate());
  terminal().eraseChars(2);  // blanks carrying the background
  screen.cursor().style.bg_color = StyleColor::fromRgb({1, 2, 3});
  ASSERT_TRUE(screen.manualStyleUpdate());
  terminal().cursorRight(2);
  terminal().eraseChars(1);
  update();
  const Palette& palette = terminal().colors.palette;
  const testing::CellRead indexed = cellAt(0, 0);
  EXPECT_EQ(Cell{indexed.raw}.contentTag(), ContentTag::BgColorPalette);
  EXPECT_EQ(indexed.bg, (TvtColorRgb{palette[4].r, palette[4].g, palette[4].b}));
  EXPECT_TRUE(indexed.graphemes.empty());
  EXPECT_FALSE(indexed.fg.has_value());
  EXPECT_EQ(cellAt(2, 0).bg, (TvtColorRgb{1, 2, 3}));
}

TEST_F(RenderStateTest, CellColoursFollowTheSnapshotPalette) {
  Screen& screen = terminal().screen();
  screen.cursor().style.fg_color = StyleColor::index(2);
  ASSERT_TRUE(screen.manualStyleUpdate());
  write(term_, "c");
  std::vector<TvtColorRgb> palette(256, TvtColorRgb{7, 7, 7});
  ASSERT_EQ(tvt_terminal_set(term_, TVT_TERMINAL_OPT_COLOR_PALETTE, palette.data()), TVT_SUCCESS);
  update();
  EXPECT_EQ(cellAt(0, 0).fg, (TvtColorRgb{7, 7, 7}));
}

TEST_F(RenderStateTest, CursorFollowsTheTerminal) {
  write(term_, "\n\nab");
  terminal().screen().cursor().shape = CursorShape::Underline;
  ASSERT_TRUE(terminal().setMode(mode::kCursorVisible, false));
  ASSERT_TRUE(terminal().setMode(mode::kCursorBlinking, true));
  update();
  EXPECT_TRUE(get<bool>(TVT_RENDER_STATE_DATA_CURSOR_VIEWPORT_HAS_VALUE));
  EXPECT_EQ(get<uint16_t>(TVT_RENDER_STATE_DATA_CURSOR_VIEWPORT_X), 2);
  EXPECT_EQ(get<uint16_t>(TVT_RENDER_STATE_DATA_CURSOR_VIEWPORT_Y), 2);
  EXPECT_EQ(get<int32_t>(TVT_RENDER_STATE_DATA_CURSOR_VISUAL_STYLE),
            TVT_RENDER_STATE_CURSOR_VISUAL_STYLE_UNDERLINE);
  EXPECT_FALSE(get<bool>(TVT_RENDER_STATE_DATA_CURSOR_VISIBLE));
  EXPECT_TRUE(get<bool>(TVT_RENDER_STATE_DATA_CURSOR_BLINKING));
  EXPECT_FALSE(get<bool>(TVT_RENDER_STATE_DATA_CURSOR_PASSWORD_INPUT));
}

TEST_F(RenderStateTest, CursorOutsideAScrolledViewportHasNoPosition) {
  for (int i = 0; i < 20; ++i) write(term_, "line\n");
  terminal().screen().pages().scroll(Scroll::top());
  update();
  EXPECT_FALSE(get<bool>(TVT_RENDER_STATE_DATA_CURSOR_VIEWPORT_HAS_VALUE));
  for (TvtRenderStateData key : {TVT_RENDER_STATE_DATA_CURSOR_VIEWPORT_X, TVT_RENDER_STATE_DATA_CURSOR_VIEWPORT_Y,
                                 TVT_RENDER_STATE_DATA_CURSOR_VIEWPORT_WIDE_TAIL}) {
    uint16_t out = 0;
    EXPECT_EQ(tvt_render_state_get(state_, key, &out), TVT_INVALID_VALUE) << key;
  }
  EXPECT_EQ(rows()[0].cells[0].graphemes, std::vector<uint32_t>{'l'});
}

TEST_F(RenderStateTest, ColoursComeFromTheProgramThenTheHost) {
  const TvtColorRgb bg{0x10, 0x20, 0x30};
  const TvtColorRgb fg{0xA0, 0xB0, 0xC0};
  const TvtColorRgb cursor{1, 2, 3};
  ASSERT_EQ(tvt_terminal_set(term_, TVT_TERMINAL_OPT_COLOR_BACKGROUND, &bg), TVT_SUCCESS);
  update();
  // A background without any foreground keeps the previous pair.
  EXPECT_EQ(get<TvtColorRgb>(TVT_RENDER_STATE_DATA_COLOR_BACKGROUND), (TvtColorRgb{0, 0, 0}));
  TvtColorRgb out{};
  EXPECT_EQ(tvt_render_state_get(state_, TVT_RENDER_STATE_DATA_COLOR_CURSOR, &out), TVT_INVALID_VALUE);

  ASSERT_EQ(tvt_terminal_set(term_, TVT_TERMINAL_OPT_COLOR_FOREGROUND, &fg), TVT_SUCCESS);
  ASSERT_EQ(tvt_terminal_set(term_, TVT_TERMINAL_OPT_COLOR_CURSOR, &cursor), TVT_SUCCESS);
  update();
  EXPECT_EQ(get<TvtColorRgb>(TVT_RENDER_STATE_DATA_COLOR_BACKGROUND), bg);
  EXPECT_EQ(get<TvtColorRgb>(TVT_RENDER_STATE_DATA_COLOR_FOREGROUND), fg);
  EXPECT_TRUE(get<bool>(TVT_RENDER_STATE_DATA_COLOR_CURSOR_HAS_VALUE));
  EXPECT_EQ(get<TvtColorRgb>(TVT_RENDER_STATE_DATA_COLOR_CURSOR), cursor);

  terminal().colors.background.current = color::Rgb{0x55, 0x55, 0x55};
  update();
  EXPECT_EQ(get<TvtColorRgb>(TVT_RENDER_STATE_DATA_COLOR_BACKGROUND), (TvtColorRgb{0x55, 0x55, 0x55}));

  ASSERT_TRUE(terminal().setMode(mode::kReverseColors, true));
  update();
  EXPECT_EQ(get<TvtColorRgb>(TVT_RENDER_STATE_DATA_COLOR_BACKGROUND), fg);
  EXPECT_EQ(get<TvtColorRgb>(TVT_RENDER_STATE_DATA_COLOR_FOREGROUND), (TvtColorRgb{0x55, 0x55, 0x55}));
}

TEST_F(RenderStateTest, PaletteIsTheTerminalsCurrentOne) {
  terminal().colors.setPaletteEntry(200, {9, 8, 7});
  update();
  TvtColorRgb palette[256];
  ASSERT_EQ(tvt_render_state_get(state_, TVT_RENDER_STATE_DATA_COLOR_PALETTE, palette), TVT_SUCCESS);
  EXPECT_EQ(palette[200], (TvtColorRgb{9, 8, 7}));
  EXPECT_EQ(palette[1], (TvtColorRgb{kBuiltinPalette[1].r, kBuiltinPalette[1].g, kBuiltinPalette[1].b}));
}

// Fields and palette entries are written only as far as size reaches.
TEST_F(RenderStateTest, ColorsRecordIsFilledAsFarAsItsSize) {
  const TvtColorRgb cursor{1, 2, 3};
  ASSERT_EQ(tvt_terminal_set(term_, TVT_TERMINAL_OPT_COLOR_CURSOR, &cursor), TVT_SUCCESS);
  terminal().colors.setPaletteEntry(0, {4, 5, 6});
  terminal().colors.setPaletteEntry(1, {7, 8, 9});
  update();
  struct Case {
    uint64_t size;
    bool background, foreground, cursor, has_value;
    int palette_entries;
  };
  const Case cases[] = {
      {8, false, false, false, false, 0},  {11, true, false, false, false, 0}, {14, true, true, false, false, 0},
      {17, true, true, true, false, 0},    {18, true, true, true, true, 0},    {21, true, true, true, true, 1},
      {23, true, true, true, true, 1},     {24, true, true, true, true, 2},    {792, true, true, true, true, 256},
  };
  const TvtColorRgb mark{0xAB, 0xAB, 0xAB};  // in no palette entry
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    TvtRenderStateColors colors;
    std::memset(&colors, 0xAB, sizeof(colors));
    colors.size = c.size;
    ASSERT_EQ(tvt_render_state_colors_get(state_, &colors), TVT_SUCCESS);
    EXPECT_EQ(colors.size, c.size);
    EXPECT_EQ(colors.background == mark, !c.background);
    EXPECT_EQ(colors.foreground == mark, !c.foreground);
    EXPECT_EQ(colors.cursor == cursor, c.cursor);
    EXPECT_EQ(reinterpret_cast<const uint8_t&>(colors.cursor_has_value) == 0xAB, !c.has_value);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(colors.palette[i] == mark, i >= c.palette_entries) << i;
  }
  EXPECT_EQ(tvt_render_state_colors_get(state_, nullptr), TVT_INVALID_VALUE);
  TvtRenderStateColors small{};
  small.size = 7;
  EXPECT_EQ(tvt_render_state_colors_get(state_, &small), TVT_INVALID_VALUE);
}

TEST_F(RenderStateTest, ColorsRecordLeavesTheCursorAloneWithoutACursorColour) {
  update();
  TvtRenderStateColors colors{};
  colors.size = sizeof(colors);
  colors.cursor = {5, 5, 5};
  ASSERT_EQ(tvt_render_state_colors_get(state_, &colors), TVT_SUCCESS);
  EXPECT_EQ(colors.cursor, (TvtColorRgb{5, 5, 5}));
  EXPECT_FALSE(colors.cursor_has_value);
}

// The update clears the terminal's redraw flags, so it may not run inside
// one of the terminal's callbacks.
TEST_F(RenderStateTest, UpdateIsRefusedInsideATerminalCallback) {
  struct Host {
    TvtRenderState* state;
    TvtResult result = TVT_SUCCESS;
  } host{state_};
  ASSERT_EQ(tvt_terminal_set(term_, TVT_TERMINAL_OPT_USERDATA, &host), TVT_SUCCESS);
  auto bell = [](TvtTerminal* t, void* userdata) {
    auto* h = static_cast<Host*>(userdata);
    h->result = tvt_render_state_update(h->state, t);
  };
  ASSERT_EQ(tvt_terminal_set(term_, TVT_TERMINAL_OPT_BELL, reinterpret_cast<const void*>(+bell)), TVT_SUCCESS);
  write(term_, "\a");
  EXPECT_EQ(host.result, TVT_INVALID_VALUE);
}

}  // namespace
}  // namespace tvt
