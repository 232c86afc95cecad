// The refusals of the snapshot's entry points: null objects and pointers,
// unknown keys and options, views without a current entry, and get_multi.
#include <gtest/gtest.h>

#include "render/snapshot_read.h"
#include "tvt/render.h"
#include "tvt/terminal.h"

namespace tvt {
namespace {

class RenderCapiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(tvt_terminal_new(nullptr, &term_, TvtTerminalOptions{5, 3, 0}), TVT_SUCCESS);
    ASSERT_EQ(tvt_render_state_new(nullptr, &state_), TVT_SUCCESS);
    ASSERT_EQ(tvt_render_state_row_iterator_new(nullptr, &rows_), TVT_SUCCESS);
    ASSERT_EQ(tvt_render_state_row_cells_new(nullptr, &cells_), TVT_SUCCESS);
    testing::write(term_, "ab");
    ASSERT_EQ(tvt_render_state_update(state_, term_), TVT_SUCCESS);
  }
  void TearDown() override {
    tvt_render_state_row_cells_free(cells_);
    tvt_render_state_row_iterator_free(rows_);
    tvt_render_state_free(state_);
    tvt_terminal_free(term_);
  }
  void pointRows() { ASSERT_EQ(tvt_render_state_get(state_, TVT_RENDER_STATE_DATA_ROW_ITERATOR, &rows_), TVT_SUCCESS); }
  void pointCells() {
    pointRows();
    ASSERT_TRUE(tvt_render_state_row_iterator_next(rows_));
    ASSERT_EQ(tvt_render_state_row_get(rows_, TVT_RENDER_STATE_ROW_DATA_CELLS, &cells_), TVT_SUCCESS);
  }

  TvtTerminal* term_ = nullptr;
  TvtRenderState* state_ = nullptr;
  TvtRenderStateRowIterator* rows_ = nullptr;
  TvtRenderStateRowCells* cells_ = nullptr;
};

TEST_F(RenderCapiTest, NullArgumentsAreRefused) {
  TvtRenderState* made = nullptr;
  EXPECT_EQ(tvt_render_state_new(nullptr, nullptr), TVT_INVALID_VALUE);
  EXPECT_EQ(tvt_render_state_row_iterator_new(nullptr, nullptr), TVT_INVALID_VALUE);
  EXPECT_EQ(tvt_render_state_row_cells_new(nullptr, nullptr), TVT_INVALID_VALUE);
  EXPECT_EQ(tvt_render_state_update(nullptr, term_), TVT_INVALID_VALUE);
  EXPECT_EQ(tvt_render_state_update(state_, nullptr), TVT_INVALID_VALUE);
  uint16_t cols = 0;
  EXPECT_EQ(tvt_render_state_get(nullptr, TVT_RENDER_STATE_DATA_COLS, &cols), TVT_INVALID_VALUE);
  EXPECT_EQ(tvt_render_state_get(state_, TVT_RENDER_STATE_DATA_COLS, nullptr), TVT_INVALID_VALUE);
  const TvtRenderStateDirty level = 0;
  EXPECT_EQ(tvt_render_state_set(nullptr, TVT_RENDER_STATE_OPT_DIRTY, &level), TVT_INVALID_VALUE);
  EXPECT_EQ(tvt_render_state_set(state_, TVT_RENDER_STATE_OPT_DIRTY, nullptr), TVT_INVALID_VALUE);
  EXPECT_FALSE(tvt_render_state_row_iterator_next(nullptr));
  EXPECT_FALSE(tvt_render_state_row_cells_next(nullptr));
  EXPECT_EQ(tvt_render_state_row_cells_select(nullptr, 0), TVT_INVALID_VALUE);
  EXPECT_EQ(tvt_render_state_row_get(nullptr, TVT_RENDER_STATE_ROW_DATA_DIRTY, &cols), TVT_INVALID_VALUE);
  EXPECT_EQ(tvt_render_state_row_cells_get(nullptr, TVT_RENDER_STATE_ROW_CELLS_DATA_RAW, &cols), TVT_INVALID_VALUE);
  tvt_render_state_free(made);
  tvt_render_state_row_iterator_free(nullptr);
  tvt_render_state_row_cells_free(nullptr);
}

TEST_F(RenderCapiTest, StateKeysOutsideTheTableAreRefused) {
  uint64_t out = 0;
  for (TvtRenderStateData key : {0, 18, -1, 1000}) {
    EXPECT_EQ(tvt_render_state_get(state_, key, &out), TVT_INVALID_VALUE) << key;
  }
}

TEST_F(RenderCapiTest, PointingANullViewIsRefused) {
  TvtRenderStateRowIterator* none = nullptr;
  EXPECT_EQ(tvt_render_state_get(state_, TVT_RENDER_STATE_DATA_ROW_ITERATOR, &none), TVT_INVALID_VALUE);
  pointRows();
  ASSERT_TRUE(tvt_render_state_row_iterator_next(rows_));
  TvtRenderStateRowCells* no_cells = nullptr;
  EXPECT_EQ(tvt_render_state_row_get(rows_, TVT_RENDER_STATE_ROW_DATA_CELLS, &no_cells), TVT_INVALID_VALUE);
}

TEST_F(RenderCapiTest, DirtyLevelOutOfRangeOrUnknownOptionIsRefused) {
  for (TvtRenderStateDirty level : {-1, 3}) {
    EXPECT_EQ(tvt_render_state_set(state_, TVT_RENDER_STATE_OPT_DIRTY, &level), TVT_INVALID_VALUE) << level;
  }
  EXPECT_EQ(testing::dirtyLevel(state_), TVT_RENDER_STATE_DIRTY_FULL);
  const TvtRenderStateDirty level = 0;
  EXPECT_EQ(tvt_render_state_set(state_, 1, &level), TVT_INVALID_VALUE);
}

TEST_F(RenderCapiTest, RowKeysNeedACurrentRow) {
  uint64_t out = 0;
  const bool clean = false;
  EXPECT_EQ(tvt_render_state_row_get(rows_, TVT_RENDER_STATE_ROW_DATA_RAW, &out), TVT_INVALID_VALUE);
  pointRows();
  for (TvtRenderStateRowData key : {TVT_RENDER_STATE_ROW_DATA_DIRTY, TVT_RENDER_STATE_ROW_DATA_RAW}) {
    EXPECT_EQ(tvt_render_state_row_get(rows_, key, &out), TVT_INVALID_VALUE) << key;
  }
  EXPECT_EQ(tvt_render_state_row_set(rows_, TVT_RENDER_STATE_ROW_OPT_DIRTY, &clean), TVT_INVALID_VALUE);
  ASSERT_TRUE(tvt_render_state_row_iterator_next(rows_));
  for (TvtRenderStateRowData key : {0, 4}) {
    EXPECT_EQ(tvt_render_state_row_get(rows_, key, &out), TVT_INVALID_VALUE) << key;
  }
  EXPECT_EQ(tvt_render_state_row_set(rows_, 1, &clean), TVT_INVALID_VALUE);
  EXPECT_EQ(tvt_render_state_row_set(rows_, TVT_RENDER_STATE_ROW_OPT_DIRTY, nullptr), TVT_INVALID_VALUE);
}

TEST_F(RenderCapiTest, CellKeysNeedACurrentCell) {
  pointCells();
  uint64_t out = 0;
  for (TvtRenderStateRowCellsData key = 1; key <= 6; ++key) {
    EXPECT_EQ(tvt_render_state_row_cells_get(cells_, key, &out), TVT_INVALID_VALUE) << key;
  }
  ASSERT_TRUE(tvt_render_state_row_cells_next(cells_));
  for (TvtRenderStateRowCellsData key : {0, 7}) {
    EXPECT_EQ(tvt_render_state_row_cells_get(cells_, key, &out), TVT_INVALID_VALUE) << key;
  }
  EXPECT_EQ(tvt_render_state_row_cells_get(cells_, TVT_RENDER_STATE_ROW_CELLS_DATA_GRAPHEMES_BUF, nullptr),
            TVT_INVALID_VALUE);
}

TEST_F(RenderCapiTest, NextStopsAtTheEndAndSelectStaysInside) {
  pointRows();
  int rows = 0;
  while (tvt_render_state_row_iterator_next(rows_)) ++rows;
  EXPECT_EQ(rows, 3);
  // The position stays on the last row.
  uint64_t raw = 0;
  EXPECT_EQ(tvt_render_state_row_get(rows_, TVT_RENDER_STATE_ROW_DATA_RAW, &raw), TVT_SUCCESS);

  pointCells();
  EXPECT_EQ(tvt_render_state_row_cells_select(cells_, 5), TVT_INVALID_VALUE);
  ASSERT_EQ(tvt_render_state_row_cells_select(cells_, 1), TVT_SUCCESS);
  uint32_t cp = 0;
  ASSERT_EQ(tvt_render_state_row_cells_get(cells_, TVT_RENDER_STATE_ROW_CELLS_DATA_GRAPHEMES_BUF, &cp), TVT_SUCCESS);
  EXPECT_EQ(cp, 'b');
  int after = 0;
  while (tvt_render_state_row_cells_next(cells_)) ++after;
  EXPECT_EQ(after, 3);
}

TEST_F(RenderCapiTest, GetMultiStopsAtTheFirstFailure) {
  uint16_t cols = 0, rows = 0;
  uint64_t third = 0;
  const TvtRenderStateData keys[] = {TVT_RENDER_STATE_DATA_COLS, TVT_RENDER_STATE_DATA_ROWS, 99};
  void* outs[] = {&cols, &rows, &third};
  size_t index = 42;
  EXPECT_EQ(tvt_render_state_get_multi(state_, 3, keys, outs, &index), TVT_INVALID_VALUE);
  EXPECT_EQ(index, 2u);
  EXPECT_EQ(cols, 5);
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(tvt_render_state_get_multi(state_, 2, keys, outs, &index), TVT_SUCCESS);
  EXPECT_EQ(index, 2u);
  EXPECT_EQ(tvt_render_state_get_multi(state_, 0, nullptr, nullptr, &index), TVT_SUCCESS);
  EXPECT_EQ(index, 0u);

  pointCells();
  ASSERT_TRUE(tvt_render_state_row_cells_next(cells_));
  uint64_t raw = 0;
  uint32_t len = 0;
  const TvtRenderStateRowCellsData cell_keys[] = {TVT_RENDER_STATE_ROW_CELLS_DATA_RAW,
                                                  TVT_RENDER_STATE_ROW_CELLS_DATA_GRAPHEMES_LEN};
  void* cell_outs[] = {&raw, &len};
  EXPECT_EQ(tvt_render_state_row_cells_get_multi(cells_, 2, cell_keys, cell_outs, &index), TVT_SUCCESS);
  EXPECT_EQ(len, 1u);
  EXPECT_NE(raw, 0u);

  bool dirty = false;
  const TvtRenderStateRowData row_keys[] = {TVT_RENDER_STATE_ROW_DATA_DIRTY, 0};
  void* row_outs[] = {&dirty, &raw};
  EXPECT_EQ(tvt_render_state_row_get_multi(rows_, 2, row_keys, row_outs, &index), TVT_INVALID_VALUE);
  EXPECT_EQ(index, 1u);
  EXPECT_TRUE(dirty);
}

}  // namespace
}  // namespace tvt
