#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace ssh {

using TimePoint = std::chrono::steady_clock::time_point;

// The monotonic time the SSH connections wait on (connect limits, the
// host-key question, back-off, keepalive). Tests put a ManualClock in its
// place so that minutes pass without waiting.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimePoint now() const = 0;
  // `wake` runs whenever the time jumps ahead, so that a waiter can look at
  // its deadlines again. Real time never jumps; the returned id undoes it.
  virtual std::uint64_t watch(std::function<void()> wake) = 0;
  virtual void unwatch(std::uint64_t id) = 0;
};

// The system's steady clock.
std::shared_ptr<Clock> steady_clock();

// A clock that moves only when told to.
class ManualClock final : public Clock {
 public:
  TimePoint now() const override;
  std::uint64_t watch(std::function<void()> wake) override;
  void unwatch(std::uint64_t id) override;
  void advance(std::chrono::milliseconds step);
  // How many waiters watch it now: a test learns that a waiter has taken its
  // deadline before it moves the time.
  std::size_t watchers() const;

 private:
  mutable std::mutex mutex_;
  TimePoint now_{};
  std::uint64_t next_id_ = 1;
  std::map<std::uint64_t, std::function<void()>> watchers_;
};

}  // namespace ssh
