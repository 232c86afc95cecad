// `cat` of 100 MB of text through a local tab (the real engine, frames built
// at the page's pace and then discarded) against reading the same bytes
// from a bare pseudo-terminal. Both spawn the same `cat` on a 200 × 50
// pseudo-terminal and stop when it has exited. A third run writes the same
// bytes into the engine alone, the floor under the tab's figure.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include "config/shared_config.h"
#include "tab/binding_tab_engine.h"
#include "tab/local_spawn.h"
#include "tab/pty/child_process.h"
#include "tab/pty/pseudo_terminal.h"
#include "tab/pty_threads.h"
#include "tab/tab_thread.h"

namespace {

constexpr std::size_t WORKLOAD_BYTES = 100u << 20;
constexpr std::uint16_t COLS = 200;
constexpr std::uint16_t ROWS = 50;

// A temporary directory with the workload and a "shell" that cats it.
struct Workload {
  std::filesystem::path dir;
  std::filesystem::path text;
  std::filesystem::path script;

  Workload() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tolmo-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    dir = pattern;
    text = dir / "workload.txt";
    script = dir / "cat-workload";
    std::ofstream out(text, std::ios::binary);
    std::size_t written = 0;
    for (std::size_t line = 0; written < WORKLOAD_BYTES; ++line) {
      std::string row = "line " + std::to_string(line) + ": ";
      while (row.size() < 10 + line % 150) row += static_cast<char>('a' + (row.size() * 7 + line) % 26);
      row += line % 16 == 0 ? " \x1b[1;32mok\x1b[0m\n" : "\n";
      out << row;
      written += row.size();
    }
    std::ofstream(script) << "#!/bin/sh\nexec cat '" << text.string() << "'\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  }
  ~Workload() { std::filesystem::remove_all(dir); }

  std::size_t size() const { return std::filesystem::file_size(text); }
};

const Workload& workload() {
  static const Workload instance;
  return instance;
}

void BM_CatThroughBarePty(benchmark::State& state) {
  const Workload& w = workload();
  std::vector<std::uint8_t> buffer(tab::READ_CHUNK);
  for (auto _ : state) {
    auto pair = tab::pty::open_pty({ROWS, COLS, 0, 0});
    if (!pair) std::abort();
    auto child = tab::pty::spawn_command({w.script.string(), {}, {}, std::nullopt}, pair.value().slave);
    if (!child) std::abort();
    pair.value().slave.reset();
    auto reader = pair.value().master.clone_reader();
    if (!reader) std::abort();
    std::size_t total = 0;
    while (const std::size_t n = reader.value().read(buffer)) total += n;
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * w.size()));
}
BENCHMARK(BM_CatThroughBarePty)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The engine's share of the tab: the bytes the pseudo-terminal delivers
// (line feeds become CR LF) written into a terminal of the tab's size, in
// the reader's chunks, with no frames.
void BM_CatBytesThroughTheEngineAlone(benchmark::State& state) {
  const Workload& w = workload();
  std::ifstream in(w.text, std::ios::binary);
  std::string delivered;
  delivered.reserve(w.size() + w.size() / 8);
  for (char c; in.get(c);) {
    if (c == '\n') delivered += '\r';
    delivered += c;
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(delivered.data());
  for (auto _ : state) {
    auto engine = std::move(tab::binding_tab_engine_factory()(COLS, ROWS, tab::max_scrollback_bytes(10000))).value();
    for (std::size_t at = 0; at < delivered.size(); at += tab::READ_CHUNK) {
      engine->vt_write({bytes + at, std::min(tab::READ_CHUNK, delivered.size() - at)});
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * w.size()));
}
BENCHMARK(BM_CatBytesThroughTheEngineAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Drops frames after acknowledging them, as a page that draws instantly
// would; signals the tab's end.
class DiscardingEmitter final : public tab::EventEmitter {
 public:
  std::weak_ptr<tab::TabRegistry> registry;

  lib::Result<void> emit_to(std::string_view, std::string_view event, std::string payload) override {
    return emit_all(event, std::move(payload));
  }
  lib::Result<void> emit_all(std::string_view event, std::string payload) override {
    if (event == "terminal:render") {
      acknowledge(payload);
    } else if (event == "terminal:exit") {
      std::lock_guard lock(mutex_);
      exited_ = true;
      cv_.notify_all();
    }
    return {};
  }

  void wait_exit() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return exited_; });
    exited_ = false;
  }

 private:
  void acknowledge(const std::string& payload) {
    const auto key = payload.rfind("\"generation\":");
    const auto id = registry.lock();
    if (key == std::string::npos || !id) return;
    const std::uint64_t generation = std::strtoull(payload.c_str() + key + 13, nullptr, 10);
    id->ack_render(std::strtoull(payload.c_str() + 10, nullptr, 10), generation);
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  bool exited_ = false;
};

// A registry with one window and what a local tab running `shell` needs.
struct LocalTabBench {
  std::shared_ptr<tab::TabRegistry> registry = std::make_shared<tab::TabRegistry>();
  std::shared_ptr<DiscardingEmitter> emitter = std::make_shared<DiscardingEmitter>();
  std::shared_ptr<config::SharedConfig> config = std::make_shared<config::SharedConfig>();
  tab::TabServices services;
  tab::LocalTabRequest request;

  explicit LocalTabBench(std::string shell) {
    registry->register_window("main", tab::WindowRole::InUse);
    emitter->registry = registry;
    config->config.login_shell = false;
    services.emitter = emitter;
    services.engine_factory = tab::binding_tab_engine_factory();
    services.exiting = std::make_shared<std::atomic<bool>>(false);
    request.window_label = "main";
    request.cols = COLS;
    request.rows = ROWS;
    request.shell = std::move(shell);
    request.scrollback_lines = 10000;
  }

  std::uint64_t spawn() {
    auto id = tab::spawn_local_tab(registry, services, request, config);
    if (!id) std::abort();
    return id.value();
  }
};

void BM_CatThroughLocalTab(benchmark::State& state) {
  const Workload& w = workload();
  LocalTabBench bench(w.script.string());
  for (auto _ : state) {
    const auto id = bench.spawn();
    bench.emitter->wait_exit();
    bench.registry->forget(id);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * w.size()));
}
BENCHMARK(BM_CatThroughLocalTab)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A figure of /proc/self/status in MB: "VmRSS:" (resident now) or
// "VmHWM:" (the peak).
double status_mb(std::string_view key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(key, 0) == 0) return std::strtod(line.c_str() + key.size(), nullptr) / 1024.0;
  }
  return 0;
}

// 2 GB without a line feed through a local tab with 10,000 lines of
// scrollback (about 20 MB): the resident memory once the output has ended,
// with the tab still open, against the memory before it started.
void BM_LongLineMemory(benchmark::State& state) {
  const double before = status_mb("VmRSS:");
  const std::string dir = (std::filesystem::temp_directory_path() / "tolmo-long-line").string();
  std::filesystem::create_directories(dir);
  const std::string script = dir + "/long-line";
  std::ofstream(script) << "#!/bin/sh\nhead -c 2000000000 /dev/zero | tr '\\0' a\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  LocalTabBench bench(script);
  double after = 0;
  for (auto _ : state) {
    const auto id = bench.spawn();
    // As a window does with its prespawned tab once the page has measured it.
    if (!bench.registry->resize(id, COLS + 1, ROWS + 1, 8, 16)) std::abort();
    bench.emitter->wait_exit();
    after = status_mb("VmRSS:");
    bench.registry->forget(id);
  }
  std::filesystem::remove_all(dir);
  state.counters["rss_before_mb"] = before;
  state.counters["rss_after_output_mb"] = after;
  state.counters["rss_peak_mb"] = status_mb("VmHWM:");
  state.counters["scrollback_limit_mb"] = static_cast<double>(tab::max_scrollback_bytes(10000)) / 1e6;
}
BENCHMARK(BM_LongLineMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
