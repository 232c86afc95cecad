#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace tab {

// Decides when a tab sends its next frame: only when the screen changed,
// at most every 8 ms (window focused) or 500 ms (not focused) while fewer
// than two frames wait for acknowledgement, and always once a second has
// passed. Times come from the caller, so tests can drive the clock.
struct RenderPacer {
  using TimePoint = std::chrono::steady_clock::time_point;

  TimePoint last_emit;
  std::uint64_t sent = 0;
  std::uint64_t acked = 0;
  bool dirty = false;
  bool focused = true;

  explicit RenderPacer(TimePoint start) : last_emit(start) {}

  // The target label when a frame is due now, else none.
  std::optional<std::string> should_emit(std::optional<std::string> target, TimePoint now) const;

  // Whether a frame is due now, given a target: the screen changed and the
  // time and acknowledgement rules allow one.
  bool due(TimePoint now) const;

  // Spends the next generation: counts the frame, clears dirty and moves
  // last_emit on, whether or not the snapshot then yields a frame.
  std::uint64_t begin_frame(TimePoint now);

  void acknowledge(std::uint64_t generation) {
    if (generation > acked) acked = generation;
  }
};

}  // namespace tab
