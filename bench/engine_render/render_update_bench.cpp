// tvt_render_state_update at three terminal sizes: with nothing changed, with
// one row changed, after the screen scrolled by a line, and with a full
// redraw of a screen of styled text. Each iteration includes the small change
// that makes the update do its work (a print, a line feed, a flag); pausing
// the timer around it would cost more than the change itself.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "terminal/terminal.h"
#include "terminal/terminal_handle.h"
#include "tvt/tvt.h"

namespace {

enum class Change { None, OneRow, Scroll, Full };

tvt::Terminal& internal(TvtTerminal* terminal) { return tvt::TerminalHandle::from(terminal)->terminal(); }

// Text on every cell, every fourth row in a colour of its own.
void fillScreen(tvt::Terminal& t) {
  for (uint16_t y = 0; y < t.rows; ++y) {
    t.screen().cursorAbsolute(0, y);
    t.screen().cursor().style.fg_color = y % 4 == 0 ? tvt::StyleColor::index(static_cast<uint8_t>(y)) : tvt::StyleColor{};
    (void)t.screen().manualStyleUpdate();
    for (uint16_t x = 0; x + 1 < t.cols; ++x) (void)t.print('a' + (x + y) % 26);
  }
}

void change(TvtTerminal* terminal, Change kind) {
  tvt::Terminal& t = internal(terminal);
  switch (kind) {
    case Change::None: return;
    case Change::OneRow:
      t.screen().cursorAbsolute(3, static_cast<uint16_t>(t.rows / 2));
      (void)t.print('x');
      return;
    case Change::Scroll: {
      static const uint8_t kLineFeed = '\n';
      t.screen().cursorAbsolute(0, static_cast<uint16_t>(t.rows - 1));
      tvt_terminal_vt_write(terminal, &kLineFeed, 1);
      (void)t.print('y');
      return;
    }
    case Change::Full: t.flags.setDirtyClear(true); return;
  }
}

void update(benchmark::State& state, Change kind) {
  const auto cols = static_cast<uint16_t>(state.range(0));
  const auto rows = static_cast<uint16_t>(state.range(1));
  TvtTerminal* terminal = nullptr;
  TvtRenderState* snapshot = nullptr;
  tvt_terminal_new(nullptr, &terminal, TvtTerminalOptions{cols, rows, 1'000'000});
  tvt_render_state_new(nullptr, &snapshot);
  fillScreen(internal(terminal));
  tvt_render_state_update(snapshot, terminal);
  for (auto _ : state) {
    change(terminal, kind);
    benchmark::DoNotOptimize(tvt_render_state_update(snapshot, terminal));
  }
  tvt_render_state_free(snapshot);
  tvt_terminal_free(terminal);
}

void sizes(benchmark::internal::Benchmark* bench) {
  bench->Args({80, 24})->Args({200, 60})->Args({300, 100});
}

BENCHMARK_CAPTURE(update, no_change, Change::None)->Apply(sizes);
BENCHMARK_CAPTURE(update, one_dirty_row, Change::OneRow)->Apply(sizes);
BENCHMARK_CAPTURE(update, scrolled_one_line, Change::Scroll)->Apply(sizes);
BENCHMARK_CAPTURE(update, full_redraw, Change::Full)->Apply(sizes);

}  // namespace
