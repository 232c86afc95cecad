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
  using Duration = std::chrono::steady_clock::duration;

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

  // How long the loop may wait for an event before it must decide again:
  // `longest`, or less when a pending change falls due sooner, so a paced
  // frame goes out when its interval ends and not at the next wake-up after.
  Duration wait_limit(TimePoint now, Duration longest) const;

  // Spends the next generation: counts the frame, clears dirty and moves
  // last_emit on, whether or not the snapshot then yields a frame.
  std::uint64_t begin_frame(TimePoint now);

  void acknowledge(std::uint64_t generation) {
    if (generation > acked) acked = generation;
  }

 private:
  // The shortest gap between frames while the page keeps up.
  Duration interval() const;
  // Frames sent and not yet acknowledged.
  std::uint64_t in_flight() const;
};

}  // namespace tab
