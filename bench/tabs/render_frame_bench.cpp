// Frame building and JSON for a full 200 × 50 screen of styled text, read
// from the real terminal engine as a tab reads it.

#include <benchmark/benchmark.h>

#include <string>

#include "tab/binding_tab_engine.h"
#include "tab/engine_colors.h"
#include "tab/render_frame_writer.h"
#include "tab/tests/link_screen.h"

namespace {

std::unique_ptr<tab::TabEngine> full_screen(const config::Theme& theme) {
  auto engine = std::move(tab::binding_tab_engine_factory()(200, 50, 1 << 20)).value();
  const tab::Palette base = engine->render_state_colors().value().palette;
  (void)engine->set_default_colors(tab::default_colors_from_theme(theme, base));
  std::string text;
  for (int row = 0; row < 50; ++row) {
    text += "\x1b[" + std::to_string(31 + row % 7) + (row % 2 ? ";1m" : "m");
    for (int col = 0; col < 200; ++col) text += static_cast<char>('!' + (row * 200 + col) % 90);
  }
  engine->vt_write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  return engine;
}

void BM_RenderFrame200x50(benchmark::State& state) {
  const config::Theme theme = config::Theme::defaults();
  auto engine = full_screen(theme);
  tab::FrameScratch scratch;
  std::uint64_t generation = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto frame = tab::write_render_frame(*engine, 1, ++generation, theme, scratch);
    bytes = frame->size();
    benchmark::DoNotOptimize(frame);
  }
  state.counters["payload_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RenderFrame200x50)->Unit(benchmark::kMicrosecond);

}  // namespace

// A spinner redrawn on an 80 x 24 screen whose first 1,800 cells each carry
// their own 2,000-byte link (argument 1) or no link (argument 0): the frame's
// building time and its payload.
void BM_SpinnerFrameOnLinkScreen(benchmark::State& state) {
  const config::Theme theme = config::Theme::defaults();
  auto engine = std::move(tab::binding_tab_engine_factory()(80, 24, 1 << 20)).value();
  const std::string screen = state.range(0) ? tab::testing::link_screen(1800, 2000) : std::string(1800, 'x');
  engine->vt_write({reinterpret_cast<const std::uint8_t*>(screen.data()), screen.size()});
  tab::FrameScratch scratch;
  std::uint64_t generation = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string step = tab::testing::spinner_step(generation, 80, 24);
    engine->vt_write({reinterpret_cast<const std::uint8_t*>(step.data()), step.size()});
    auto frame = tab::write_render_frame(*engine, 1, ++generation, theme, scratch);
    bytes = frame->size();
    benchmark::DoNotOptimize(frame);
  }
  state.counters["payload_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SpinnerFrameOnLinkScreen)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
