/*
 * Supplies real time from one shared steady clock, and manual time that moves only through
 * `advance`, which then wakes the registered watchers.
 */
#include "ssh/clock.h"

#include <vector>

namespace ssh {
namespace {

class SteadyClock final : public Clock {
 public:
  TimePoint now() const override { return std::chrono::steady_clock::now(); }
  // Nothing to register, as real time never jumps; manual ids start at 1, so 0 is none of them.
  std::uint64_t watch(std::function<void()>) override { return 0; }
  void unwatch(std::uint64_t) override {}
};

}  // namespace

std::shared_ptr<Clock> steady_clock() {
  static const auto clock = std::make_shared<SteadyClock>();
  return clock;
}

TimePoint ManualClock::now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

std::uint64_t ManualClock::watch(std::function<void()> wake) {
  std::lock_guard lock(mutex_);
  watchers_.emplace(next_id_, std::move(wake));
  return next_id_++;
}

void ManualClock::unwatch(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  watchers_.erase(id);
}

std::size_t ManualClock::watchers() const {
  std::lock_guard lock(mutex_);
  return watchers_.size();
}

void ManualClock::advance(std::chrono::milliseconds step) {
  std::vector<std::function<void()>> wakes;
  {
    std::lock_guard lock(mutex_);
    now_ += step;
    // Copied so the wakes run unlocked: one that calls `now` or `unwatch` would otherwise block on
    // this mutex.
    for (auto& [id, wake] : watchers_) wakes.push_back(wake);
  }
  for (auto& wake : wakes) wake();
}

}  // namespace ssh
