// The engine's throughput driver: each workload goes through
// tvt_terminal_vt_write in 64 KiB pieces, as a pseudo-terminal read hands
// them over, into a 120x40 terminal with scrollback. It prints MB/s (best
// of the repeats), the allocations made per MB once the terminal is warm,
// the peak resident memory the terminal added, and the resident memory
// 10,000 lines of 80-column scrollback take. A cold workload is fed once
// into a fresh terminal with 20 MB of scrollback per repeat, so the first
// fill of the scrollback is what it measures.
//
// Beside each workload the same bytes go into libvterm's screen, in the
// same pieces, one engine turn after the other so both see the same load;
// the last columns are libvterm's MB/s (best of the repeats), the engine's
// speed as a multiple of it, and the same multiple by the thread's CPU time
// (which a busy machine's waits for a core do not stretch).
//
//   bench_engine_throughput                       all workloads, a table
//   bench_engine_throughput --workload ascii --mib 1 --repeat 1 --quiet
//                                                 one run, for callgrind with
//                                                 --collect-atstart=no: only the
//                                                 measured feeds are collected;
//                                                 prints the bytes they fed
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

#include <unistd.h>
#include <valgrind/callgrind.h>

#include "libvterm_peer.h"
#include "support/test_allocator.h"
#include "tvt/tvt.h"
#include "workloads.h"

namespace {

constexpr size_t kPiece = 64 * 1024;
constexpr uint64_t kScrollbackBytes = 10'000'000;
constexpr uint64_t kColdScrollbackBytes = 20'000'000;

struct Options {
  std::string_view workload;  // empty: all
  size_t mib = 32;
  int repeat = 5;
  bool quiet = false;
};

TvtTerminal* newTerminal(const TvtAllocator* allocator, uint16_t cols, uint16_t rows,
                         uint64_t scrollback = kScrollbackBytes) {
  TvtTerminal* terminal = nullptr;
  if (tvt_terminal_new(allocator, &terminal, TvtTerminalOptions{cols, rows, scrollback}) != TVT_SUCCESS) {
    std::fprintf(stderr, "bench: the terminal could not be created\n");
    std::exit(1);
  }
  return terminal;
}

void feed(TvtTerminal* terminal, const std::string& input) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(input.data());
  for (size_t at = 0; at < input.size(); at += kPiece) {
    tvt_terminal_vt_write(terminal, bytes + at, std::min(kPiece, input.size() - at));
  }
}

struct Figures {
  double mb_per_s = 0;
  double peer_mb_per_s = 0;
  double cpu_mb_per_s = 0;
  double peer_cpu_mb_per_s = 0;
  double allocations_per_mb = 0;
  double peak_resident_mb = 0;
  size_t bytes_measured = 0;
};

long statusKilobytes(const char* key) {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) {
    std::fprintf(stderr, "bench: /proc/self/status could not be read\n");
    std::exit(1);
  }
  char line[256];
  long value = -1;
  const size_t key_len = std::strlen(key);
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::strncmp(line, key, key_len) == 0) value = std::strtol(line + key_len, nullptr, 10);
  }
  std::fclose(status);
  return value;
}

// Starts a new peak: the kernel's high-water mark drops to what is resident.
void resetPeakResident() {
  FILE* clear_refs = std::fopen("/proc/self/clear_refs", "w");
  if (clear_refs != nullptr) {
    std::fputs("5", clear_refs);
    std::fclose(clear_refs);
  }
}

double threadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// One feed's wall and CPU clocks, read as MB/s.
class FeedClock {
 public:
  FeedClock() : wall_(std::chrono::steady_clock::now()), cpu_(threadCpuSeconds()) {}
  void record(size_t bytes, double& wall_best, double& cpu_best) const {
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wall_;
    const double mb = static_cast<double>(bytes) / 1e6;
    wall_best = std::max(wall_best, mb / wall.count());
    cpu_best = std::max(cpu_best, mb / (threadCpuSeconds() - cpu_));
  }

 private:
  std::chrono::steady_clock::time_point wall_;
  double cpu_;
};

class Run {
 public:
  Run(const std::string& input, Figures& figures) : input_(input), figures_(figures) {}

  void measuredFeed(TvtTerminal* terminal, const tvt::testing::CountingAllocator& allocator) {
    const size_t before = allocator.allocations();
    const FeedClock clock;
    CALLGRIND_TOGGLE_COLLECT;
    feed(terminal, input_);
    CALLGRIND_TOGGLE_COLLECT;
    clock.record(input_.size(), figures_.mb_per_s, figures_.cpu_mb_per_s);
    figures_.bytes_measured += input_.size();
    const double mb = static_cast<double>(input_.size()) / 1e6;
    figures_.allocations_per_mb = static_cast<double>(allocator.allocations() - before) / mb;
  }

  void measuredPeerFeed(bench::LibvtermScreen& peer) {
    const FeedClock clock;
    peer.feed(input_, kPiece);
    clock.record(input_.size(), figures_.peer_mb_per_s, figures_.peer_cpu_mb_per_s);
  }

 private:
  const std::string& input_;
  Figures& figures_;
};

// The peer's turn after each of the engine's: warm, one screen that has
// seen the input once; cold, a fresh screen each time.
class PeerTurns {
 public:
  PeerTurns(const std::string& input, bool cold, bool enabled) : cold_(cold), enabled_(enabled) {
    if (!enabled_ || cold_) return;
    warm_ = std::make_unique<bench::LibvtermScreen>(120, 40);
    warm_->feed(input, kPiece);
  }

  void take(Run& run) {
    if (!enabled_) return;
    if (!cold_) return run.measuredPeerFeed(*warm_);
    bench::LibvtermScreen fresh(120, 40);
    run.measuredPeerFeed(fresh);
  }

 private:
  bool cold_;
  bool enabled_;
  std::unique_ptr<bench::LibvtermScreen> warm_;
};

Figures measure(const bench::Workload& workload, const Options& options) {
  const std::string input = workload.make(options.mib << 20);
  Figures figures;
  Run run(input, figures);
  PeerTurns peer(input, workload.cold, !options.quiet);
  const long resident_before = statusKilobytes("VmRSS:");
  resetPeakResident();
  if (workload.cold) {
    for (int i = 0; i < options.repeat; ++i) {
      tvt::testing::CountingAllocator allocator;
      TvtTerminal* terminal = newTerminal(allocator.get(), 120, 40, kColdScrollbackBytes);
      run.measuredFeed(terminal, allocator);
      tvt_terminal_free(terminal);
      peer.take(run);
    }
  } else {
    tvt::testing::CountingAllocator allocator;
    TvtTerminal* terminal = newTerminal(allocator.get(), 120, 40);
    feed(terminal, input);  // warm: scrollback full, pages and styles in place
    for (int i = 0; i < options.repeat; ++i) {
      run.measuredFeed(terminal, allocator);
      peer.take(run);
    }
    tvt_terminal_free(terminal);
  }
  figures.peak_resident_mb = static_cast<double>(statusKilobytes("VmHWM:") - resident_before) / 1e3;
  return figures;
}

size_t residentBytes() {
  long pages = 0, resident = 0;
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr || std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
    std::fprintf(stderr, "bench: /proc/self/statm could not be read\n");
    std::exit(1);
  }
  std::fclose(statm);
  return static_cast<size_t>(resident) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// Resident memory a terminal adds by holding 10,000 lines of 80 columns in
// scrollback (pages are mapped outside the host allocator, so the allocator
// ledger does not see them).
double scrollbackMegabytes() {
  std::string lines;
  for (int i = 0; i < 10'000 + 24; ++i) lines += std::string(80, static_cast<char>('a' + i % 26)) + "\r\n";
  const size_t before = residentBytes();
  TvtTerminal* terminal = newTerminal(nullptr, 80, 24);
  feed(terminal, lines);
  const size_t after = residentBytes();
  tvt_terminal_free(terminal);
  return static_cast<double>(after - before) / 1e6;
}

bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--workload" && has_value) {
      options.workload = argv[++i];
    } else if (arg == "--mib" && has_value) {
      options.mib = std::strtoul(argv[++i], nullptr, 10);
    } else if (arg == "--repeat" && has_value) {
      options.repeat = std::atoi(argv[++i]);
    } else if (arg == "--quiet") {
      options.quiet = true;
    } else {
      std::fprintf(stderr, "usage: %s [--workload NAME] [--mib N] [--repeat N] [--quiet]\n", argv[0]);
      return false;
    }
  }
  if (!options.workload.empty() && bench::findWorkload(options.workload) == nullptr) {
    std::fprintf(stderr, "bench: no workload named %.*s\n", static_cast<int>(options.workload.size()),
                 options.workload.data());
    return false;
  }
  return options.mib > 0 && options.repeat > 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) return 2;
  for (const bench::Workload& workload : bench::workloads()) {
    if (!options.workload.empty() && workload.name != options.workload) continue;
    const Figures figures = measure(workload, options);
    if (options.quiet) {
      std::printf("%zu bytes measured\n", figures.bytes_measured);
    } else {
      std::printf("%-24s %10.1f MB/s %10.3f allocations/MB %8.1f MB-peak %10.1f MB/s-libvterm %6.2f x %6.2f x-cpu\n",
                  std::string(workload.name).c_str(), figures.mb_per_s, figures.allocations_per_mb,
                  figures.peak_resident_mb, figures.peer_mb_per_s, figures.mb_per_s / figures.peer_mb_per_s,
                  figures.cpu_mb_per_s / figures.peer_cpu_mb_per_s);
    }
  }
  if (!options.quiet && options.workload.empty()) {
    std::printf("%-24s %10.2f MB\n", "scrollback_10k_lines", scrollbackMegabytes());
  }
  return 0;
}
