// Frame building and JSON for a full 200 × 50 screen of styled text, read
// through the engine interface (the fake engine stands in until the real
// terminal is bound).

#include <benchmark/benchmark.h>

#include <string>

#include "tab/engine_colors.h"
#include "tab/fake_engine.h"
#include "tab/render_frame_writer.h"

namespace {

tab::FakeEngine full_screen(const config::Theme& theme) {
  tab::FakeEngine engine(200, 50);
  engine.set_default_colors(tab::default_colors_from_theme(theme, engine.render_state_colors().value().palette));
  std::string text;
  for (int row = 0; row < 50; ++row) {
    text += "\x1b[" + std::to_string(31 + row % 7) + (row % 2 ? ";1m" : "m");
    for (int col = 0; col < 200; ++col) text += static_cast<char>('!' + (row * 200 + col) % 90);
  }
  engine.vt_write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  return engine;
}

void BM_RenderFrame200x50(benchmark::State& state) {
  const config::Theme theme = config::Theme::defaults();
  tab::FakeEngine engine = full_screen(theme);
  tab::FrameScratch scratch;
  std::uint64_t generation = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto frame = tab::write_render_frame(engine, 1, ++generation, theme, scratch);
    bytes = frame->size();
    benchmark::DoNotOptimize(frame);
  }
  state.counters["payload_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RenderFrame200x50)->Unit(benchmark::kMicrosecond);

}  // namespace
