/*
 * Times turning a long terminal history into plain text, VT sequences or HTML. Each benchmark
 * fills its own terminal by printing code points straight into it, with no escape parsing, then
 * makes a formatter over it and asks once for the output length. Only the formatting calls into
 * the ready buffer are timed.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "terminal/terminal.h"
#include "terminal/terminal_handle.h"
#include "tvt/formatter.h"
#include "tvt/terminal.h"

namespace {

constexpr uint16_t kCols = 160;
constexpr uint16_t kRows = 50;
constexpr size_t kLines = 20'000;

// A terminal whose store holds kLines rows of prose, every fourth row with
// a bold word.
TvtTerminal* filledTerminal() {
  TvtTerminal* handle = nullptr;
  if (tvt_terminal_new(nullptr, &handle, {kCols, kRows, 64ull << 20}) != TVT_SUCCESS) return nullptr;
  tvt::Terminal& t = tvt::TerminalHandle::from(handle)->terminal();
  const std::string prose = "The quick brown fox jumps over the lazy dog while 0123456789 counts along, ";
  // The prose is 75 characters, so two copies fit and a line is 150 cells: short of the 160
  // columns, it does not wrap and stays one row.
  std::vector<uint32_t> line;
  while (line.size() + prose.size() <= kCols - 1) line.insert(line.end(), prose.begin(), prose.end());
  tvt::Style bold;
  bold.set(tvt::style_flag::kBold, true);
  for (size_t i = 0; i < kLines; ++i) {
    t.screen().cursor().style = i % 4 == 0 ? bold : tvt::Style{};
    if (!t.screen().manualStyleUpdate()) return handle;
    for (uint32_t cp : line)
      if (!t.print(cp)) return handle;
    t.carriageReturn();
    if (!t.index()) return handle;
  }
  return handle;
}

void format(benchmark::State& state, TvtFormatterFormat emit) {
  TvtTerminal* handle = filledTerminal();
  TvtFormatterTerminalOptions options{};
  options.size = sizeof options;
  options.emit = emit;
  TvtFormatter* formatter = nullptr;
  if (!handle || tvt_formatter_terminal_new(nullptr, &formatter, handle, options) != TVT_SUCCESS) {
    state.SkipWithError("terminal or formatter could not be made");
    return;
  }
  size_t len = 0;
  (void)tvt_formatter_format_buf(formatter, nullptr, 0, &len);
  std::vector<uint8_t> buf(len);
  for (auto _ : state) {
    const TvtResult r = tvt_formatter_format_buf(formatter, buf.data(), buf.size(), &len);
    benchmark::DoNotOptimize(r);
    benchmark::ClobberMemory();
  }
  // Counts output bytes, so formats that put different amounts of markup around the same text are
  // better compared by time than by this rate.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * len));
  tvt_formatter_free(formatter);
  tvt_terminal_free(handle);
}

void plain(benchmark::State& state) { format(state, TVT_FORMATTER_FORMAT_PLAIN); }
void vt(benchmark::State& state) { format(state, TVT_FORMATTER_FORMAT_VT); }
void html(benchmark::State& state) { format(state, TVT_FORMATTER_FORMAT_HTML); }

}  // namespace

BENCHMARK(plain)->Unit(benchmark::kMillisecond);
BENCHMARK(vt)->Unit(benchmark::kMillisecond);
BENCHMARK(html)->Unit(benchmark::kMillisecond);
