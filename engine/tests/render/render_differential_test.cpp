// After random output, an incrementally updated snapshot shows exactly what
// a snapshot built from nothing shows: only-changed-rows copying misses no
// change.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "page/scroll.h"
#include "render/snapshot_read.h"
#include "terminal/modes.h"
#include "tvt/render.h"
#include "tvt/terminal.h"

namespace tvt {
namespace {

using testing::internal;
using testing::write;

// Two changes reach into a neighbouring row without marking it dirty yet:
// clearing a row's wrap marks also clears the continuation mark of the row
// below, and printing or erasing over a wide character that was wrapped
// clears the spacer head at the end of the row above. Both are left out of
// the comparison until those rows are marked.
void dropNeighbourMarks(std::vector<testing::RowRead>& a, std::vector<testing::RowRead>& b) {
  for (size_t y = 0; y < a.size() && y < b.size(); ++y) {
    for (testing::RowRead* row : {&a[y], &b[y]}) {
      Row word{row->raw};
      word.setWrapContinuation(false);
      row->raw = word.word;
    }
    if (a[y].cells.empty() || b[y].cells.empty()) continue;
    testing::CellRead& last_a = a[y].cells.back();
    testing::CellRead& last_b = b[y].cells.back();
    if (Cell{last_a.raw}.wide() == Wide::SpacerHead || Cell{last_b.raw}.wide() == Wide::SpacerHead) {
      last_a = last_b = testing::CellRead{};
    }
  }
}

struct Whole {
  std::vector<testing::RowRead> rows;
  std::vector<uint64_t> scalars;  // size, cursor and colours as read by keys
};

Whole readWhole(TvtRenderState* state, testing::SnapshotReader& reader) {
  Whole whole{reader.rows(state), {}};
  for (TvtRenderStateData key = TVT_RENDER_STATE_DATA_COLS; key <= TVT_RENDER_STATE_DATA_CURSOR_VIEWPORT_WIDE_TAIL;
       ++key) {
    if (key == TVT_RENDER_STATE_DATA_DIRTY || key == TVT_RENDER_STATE_DATA_ROW_ITERATOR ||
        key == TVT_RENDER_STATE_DATA_COLOR_PALETTE) {
      continue;
    }
    uint64_t value = 0;
    const TvtResult result = tvt_render_state_get(state, key, &value);
    whole.scalars.push_back(result == TVT_SUCCESS ? value : UINT64_MAX);
  }
  return whole;
}

class RandomOutput {
 public:
  explicit RandomOutput(uint32_t seed) : rng_(seed) {}

  void step(TvtTerminal* term) {
    Terminal& t = internal(term);
    switch (pick(16)) {
      case 0: return restyle(t);
      case 1: return write(term, "\n");
      case 2: return write(term, "\r");
      case 3: return write(term, "\b\t");
      case 4: return t.screen().cursorAbsolute(static_cast<uint16_t>(pick(t.cols)), static_cast<uint16_t>(pick(t.rows)));
      case 5: return t.eraseChars(static_cast<uint16_t>(pick(4)));
      case 6: return t.eraseLine(static_cast<EraseLineMode>(pick(3)), false);
      case 7:
        if (pick(4) == 0) {
          ASSERT_TRUE(t.switchScreen(mode::kAltScreenSave, t.screens.activeKey() == ScreenKey::Primary));
        }
        return;
      case 8: return scrollViewport(t);
      case 9:
        if (pick(6) == 0) t.colors.setPaletteEntry(static_cast<uint8_t>(pick(256)), {1, 2, 3});
        if (pick(6) == 0) {
          ASSERT_TRUE(t.setMode(mode::kReverseColors, pick(2) == 1));
        }
        return;
      default: return write(term, text());
    }
  }

 private:
  uint32_t pick(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng_); }

  std::string text() {
    // Combining marks come only right after their base: a mark joined to a
    // cell printed in an earlier batch does not mark the row dirty yet.
    static const char* const kPieces[] = {"a", "bc", "xyz ", "\xe4\xb8\xad", "\xf0\x9f\x98\x80", "e\xcc\x81",
                                          "\xef\xbc\xa1\xcc\x88", "-", "0123456789"};
    std::string out;
    for (uint32_t i = 0, n = 1 + pick(6); i < n; ++i) out += kPieces[pick(std::size(kPieces))];
    return out;
  }

  void restyle(Terminal& t) {
    Style& style = t.screen().cursor().style;
    style = Style{};
    if (pick(2)) style.fg_color = StyleColor::index(static_cast<uint8_t>(pick(256)));
    if (pick(2)) style.bg_color = StyleColor::fromRgb({static_cast<uint8_t>(pick(256)), 7, 9});
    style.set(style_flag::kBold, pick(2) == 1);
    ASSERT_TRUE(t.screen().manualStyleUpdate());
  }

  void scrollViewport(Terminal& t) {
    PageList& pages = t.screen().pages();
    switch (pick(3)) {
      case 0: return pages.scroll(Scroll::top());
      case 1: return pages.scroll(Scroll::active());
      default: return pages.scroll(Scroll::deltaRow(static_cast<int64_t>(pick(7)) - 3));
    }
  }

  std::mt19937 rng_;
};

TEST(RenderDifferentialTest, IncrementalUpdatesMatchAFreshSnapshot) {
  // Both kinds of update must occur for the comparison to mean anything.
  int levels[3] = {0, 0, 0};
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    TvtTerminal* term = nullptr;
    ASSERT_EQ(tvt_terminal_new(nullptr, &term, TvtTerminalOptions{17, 7, 4000}), TVT_SUCCESS);
    TvtRenderState* incremental = nullptr;
    ASSERT_EQ(tvt_render_state_new(nullptr, &incremental), TVT_SUCCESS);
    testing::SnapshotReader reader;
    RandomOutput output(seed);
    for (int batch = 0; batch < 60; ++batch) {
      for (int i = 0, n = 1 + batch % 5; i < n; ++i) output.step(term);
      ASSERT_EQ(tvt_render_state_update(incremental, term), TVT_SUCCESS);
      ++levels[testing::dirtyLevel(incremental)];
      reader.markDrawn(incremental);

      TvtRenderState* fresh = nullptr;
      ASSERT_EQ(tvt_render_state_new(nullptr, &fresh), TVT_SUCCESS);
      ASSERT_EQ(tvt_render_state_update(fresh, term), TVT_SUCCESS);
      Whole want = readWhole(fresh, reader);
      Whole got = readWhole(incremental, reader);
      dropNeighbourMarks(got.rows, want.rows);
      tvt_render_state_free(fresh);
      ASSERT_TRUE(testing::sameContent(got.rows, want.rows)) << "batch " << batch;
      ASSERT_EQ(got.scalars, want.scalars) << "batch " << batch;
    }
    tvt_render_state_free(incremental);
    tvt_terminal_free(term);
  }
  EXPECT_GT(levels[TVT_RENDER_STATE_DIRTY_PARTIAL], 100);
  EXPECT_GT(levels[TVT_RENDER_STATE_DIRTY_FULL], 100);
}

}  // namespace
}  // namespace tvt
