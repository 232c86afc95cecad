#pragma once
// The rests of long texts in a window's answers, held until the page has
// asked for them piece by piece. Main thread only. A rest is let go after its
// last piece, or, when the page stops asking (a reload, a closed promise),
// once it has been held for kHeldFor or when kMostHeld newer ones are held:
// an abandoned answer never stays.
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace shell {

class HeldTexts {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t kMostHeld = 4;
  static constexpr std::chrono::seconds kHeldFor{60};

  // Holds `text` from `from` on under `id` (unique per window).
  void hold(std::uint64_t id, std::string text, std::size_t from, Clock::time_point now);
  // The next piece of `id`'s rest; none when no such rest is held.
  std::optional<std::string> next_piece(std::uint64_t id, Clock::time_point now);
  void let_go_expired(Clock::time_point now);
  std::size_t size() const { return rests_.size(); }

 private:
  struct Rest {
    std::uint64_t id;
    std::string text;
    std::size_t at;
    Clock::time_point held_since;
  };
  std::deque<Rest> rests_;  // oldest first
};

}  // namespace shell
