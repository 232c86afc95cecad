#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace sftp {

// One piece of a transfer: what a READ asks for (less from a server that
// answers less) and the most a WRITE carries.
inline constexpr std::size_t TRANSFER_CHUNK_BYTES = 65536;
// A progress report is due after this many more bytes...
inline constexpr std::uint64_t PROGRESS_BYTES_STEP = 524288;
// ...or, in a tree copy, when a file ends this long after the last report.
inline constexpr std::chrono::milliseconds PROGRESS_MIN_INTERVAL{100};

// Decides when a transfer reports progress, so that small pieces and small
// files do not flood the page. One meter serves all files of a tree.
class ProgressMeter {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  explicit ProgressMeter(Clock clock = [] { return std::chrono::steady_clock::now(); });

  // A tree copy starts: from now on finished files may report on time.
  void start_tree();
  // Counts bytes that landed; true when a report is due.
  bool add(std::uint64_t bytes);
  // A file of a tree copy is complete; true when a report is due.
  bool file_finished();

  std::uint64_t transferred() const { return transferred_; }

 private:
  Clock clock_;
  std::uint64_t transferred_ = 0;
  std::uint64_t last_emitted_ = 0;
  std::optional<std::chrono::steady_clock::time_point> last_event_time_;
};

}  // namespace sftp
