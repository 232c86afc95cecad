// Memory of the render snapshot: nothing is allocated once the snapshot has
// the terminal's size and content shape, everything goes back on free, and a
// failed allocation leaves a snapshot that reads and recovers.
#include <gtest/gtest.h>

#include <string>

#include "render/snapshot_read.h"
#include "support/test_allocator.h"
#include "terminal/modes.h"
#include "tvt/render.h"
#include "tvt/terminal.h"

namespace tvt {
namespace {

using testing::SnapshotReader;
using testing::write;

// Styled text, a grapheme cluster and a wide character on every row.
void fillScreen(TvtTerminal* term, uint16_t rows) {
  Screen& screen = testing::internal(term).screen();
  for (uint16_t y = 0; y < rows; ++y) {
    screen.cursor().style.fg_color = StyleColor::index(static_cast<uint8_t>(y));
    ASSERT_TRUE(screen.manualStyleUpdate());
    write(term, "\re\xcc\x81\xe4\xb8\xadxyz");
    if (y + 1 < rows) write(term, "\n");
  }
}

class RenderAllocationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(tvt_terminal_new(nullptr, &term_, TvtTerminalOptions{40, 12, 0}), TVT_SUCCESS);
    fillScreen(term_, 12);
  }
  void TearDown() override { tvt_terminal_free(term_); }

  TvtTerminal* term_ = nullptr;
};

TEST_F(RenderAllocationTest, SteadyStateUpdatesAllocateNothing) {
  testing::CountingAllocator counting;
  TvtRenderState* state = nullptr;
  ASSERT_EQ(tvt_render_state_new(counting.get(), &state), TVT_SUCCESS);
  ASSERT_EQ(tvt_render_state_update(state, term_), TVT_SUCCESS);
  const size_t settled = counting.allocations();

  struct Step {
    const char* name;
    void (*change)(TvtTerminal*);
  };
  const Step steps[] = {
      {"no change", [](TvtTerminal*) {}},
      {"one row again", [](TvtTerminal* t) { write(t, "\ra\xcc\x88"); }},
      {"the same content redrawn in full", [](TvtTerminal* t) { testing::internal(t).flags.setDirtyClear(true); }},
      {"every row rewritten", [](TvtTerminal* t) {
         testing::internal(t).screen().cursorAbsolute(0, 0);
         fillScreen(t, 12);
       }},
  };
  SnapshotReader reader;
  for (int round = 0; round < 3; ++round) {
    for (const Step& step : steps) {
      SCOPED_TRACE(step.name);
      step.change(term_);
      ASSERT_EQ(tvt_render_state_update(state, term_), TVT_SUCCESS);
      reader.markDrawn(state);
      EXPECT_EQ(counting.allocations(), settled);
    }
  }
  tvt_render_state_free(state);
  EXPECT_EQ(counting.liveBlocks(), 0u);
  EXPECT_TRUE(counting.misuse().empty());
}

TEST_F(RenderAllocationTest, FreeGivesEverythingBackAfterShrinking) {
  testing::CountingAllocator counting;
  TvtRenderState* state = nullptr;
  ASSERT_EQ(tvt_render_state_new(counting.get(), &state), TVT_SUCCESS);
  ASSERT_EQ(tvt_render_state_update(state, term_), TVT_SUCCESS);
  TvtTerminal* small = nullptr;
  ASSERT_EQ(tvt_terminal_new(nullptr, &small, TvtTerminalOptions{10, 3, 0}), TVT_SUCCESS);
  ASSERT_EQ(tvt_render_state_update(state, small), TVT_SUCCESS);
  uint16_t rows = 0;
  ASSERT_EQ(tvt_render_state_get(state, TVT_RENDER_STATE_DATA_ROWS, &rows), TVT_SUCCESS);
  EXPECT_EQ(rows, 3);
  tvt_render_state_free(state);
  tvt_terminal_free(small);
  EXPECT_EQ(counting.liveBlocks(), 0u);
  EXPECT_TRUE(counting.misuse().empty());
}

TEST_F(RenderAllocationTest, ViewsAreObjectsOfTheirAllocator) {
  testing::CountingAllocator counting;
  TvtRenderStateRowIterator* rows = nullptr;
  TvtRenderStateRowCells* cells = nullptr;
  ASSERT_EQ(tvt_render_state_row_iterator_new(counting.get(), &rows), TVT_SUCCESS);
  ASSERT_EQ(tvt_render_state_row_cells_new(counting.get(), &cells), TVT_SUCCESS);
  EXPECT_EQ(counting.liveBlocks(), 2u);
  tvt_render_state_row_cells_free(cells);
  tvt_render_state_row_iterator_free(rows);
  EXPECT_EQ(counting.liveBlocks(), 0u);
  testing::FailingAllocator failing(1);
  EXPECT_EQ(tvt_render_state_row_iterator_new(failing.get(), &rows), TVT_OUT_OF_MEMORY);
  EXPECT_EQ(tvt_render_state_row_cells_new(failing.get(), &cells), TVT_SUCCESS);
  tvt_render_state_row_cells_free(cells);
  EXPECT_EQ(failing.liveBlocks(), 0u);
}

// Failing each allocation in turn: the update reports it, the dirty level
// is not raised, the snapshot reads without fault, and the next update
// gives what a fresh snapshot shows.
TEST_F(RenderAllocationTest, EveryFailedAllocationLeavesAUsableSnapshot) {
  TvtRenderState* fresh = nullptr;
  ASSERT_EQ(tvt_render_state_new(nullptr, &fresh), TVT_SUCCESS);
  ASSERT_EQ(tvt_render_state_update(fresh, term_), TVT_SUCCESS);
  SnapshotReader reader;
  const std::vector<testing::RowRead> expected = reader.rows(fresh);
  tvt_render_state_free(fresh);

  bool reached_success = false;
  for (size_t n = 1; !reached_success; ++n) {
    SCOPED_TRACE(n);
    testing::FailingAllocator failing(n + 1);  // allocation 1 is the object itself
    TvtRenderState* state = nullptr;
    ASSERT_EQ(tvt_render_state_new(failing.get(), &state), TVT_SUCCESS);
    testing::internal(term_).flags.setDirtyClear(true);
    const TvtResult first = tvt_render_state_update(state, term_);
    reached_success = first == TVT_SUCCESS;
    if (!reached_success) {
      EXPECT_EQ(first, TVT_OUT_OF_MEMORY);
      EXPECT_EQ(testing::dirtyLevel(state), TVT_RENDER_STATE_DIRTY_FALSE);
      EXPECT_TRUE(testing::internal(term_).flags.dirtyClear());
      reader.rows(state);
      ASSERT_EQ(tvt_render_state_update(state, term_), TVT_SUCCESS);
      EXPECT_EQ(testing::dirtyLevel(state), TVT_RENDER_STATE_DIRTY_FULL);
    }
    EXPECT_TRUE(testing::sameContent(reader.rows(state), expected));
    tvt_render_state_free(state);
    EXPECT_EQ(failing.liveBlocks(), 0u);
    EXPECT_TRUE(failing.misuse().empty());
  }
}

}  // namespace
}  // namespace tvt
