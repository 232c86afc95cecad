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
    // A lone combining mark may join a cell printed in an earlier batch.
    static const char* const kPieces[] = {"a", "bc", "xyz ", "\xe4\xb8\xad", "\xf0\x9f\x98\x80", "e\xcc\x81",
                                          "\xef\xbc\xa1\xcc\x88", "-", "0123456789", "\xcc\x81"};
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

void feed(TvtTerminal* term, std::string_view bytes) {
  tvt_terminal_vt_write(term, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Edits that change a neighbour of the row they work on: the neighbour must
// reach the next partial snapshot too.
TEST(RenderDifferentialTest, EditsReachingIntoTheNextOrPreviousRowShowInTheNextUpdate) {
  struct Case {
    const char* name;
    const char* before;  // drawn first
    const char* edit;    // then this, and a partial update
  };
  // On 10 columns, nine letters and a wide character leave a spacer head at
  // the end of row 1 and the character at the start of row 2.
  const Case cases[] = {
      {"erasing a wrapped wide character blanks the spacer head above", "123456789\xe4\xb8\xad", "\x1b[2;1H\x1b[X"},
      {"printing over a wrapped wide character ends the spacer head above", "123456789\xe4\xb8\xad",
       "\x1b[2;1Hx"},
      {"printing over its spacer tail does the same", "123456789\xe4\xb8\xad", "\x1b[2;2Hx"},
      {"erasing the end of a wrapped row ends the continuation below", "0123456789abc", "\x1b[1;5H\x1b[K"},
      {"a combining mark joins a letter printed earlier", "e", "\xcc\x81"},
      {"a combining mark after a wrapped letter", "0123456789", "\xcc\x81"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TvtTerminal* term = nullptr;
    ASSERT_EQ(tvt_terminal_new(nullptr, &term, TvtTerminalOptions{10, 4, 100}), TVT_SUCCESS);
    TvtRenderState* incremental = nullptr;
    ASSERT_EQ(tvt_render_state_new(nullptr, &incremental), TVT_SUCCESS);
    testing::SnapshotReader reader;
    feed(term, c.before);
    ASSERT_EQ(tvt_render_state_update(incremental, term), TVT_SUCCESS);
    reader.markDrawn(incremental);
    feed(term, c.edit);
    ASSERT_EQ(tvt_render_state_update(incremental, term), TVT_SUCCESS);
    EXPECT_EQ(testing::dirtyLevel(incremental), TVT_RENDER_STATE_DIRTY_PARTIAL);

    TvtRenderState* fresh = nullptr;
    ASSERT_EQ(tvt_render_state_new(nullptr, &fresh), TVT_SUCCESS);
    ASSERT_EQ(tvt_render_state_update(fresh, term), TVT_SUCCESS);
    EXPECT_TRUE(testing::sameContent(reader.rows(incremental), reader.rows(fresh)));
    tvt_render_state_free(fresh);
    tvt_render_state_free(incremental);
    tvt_terminal_free(term);
  }
}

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
