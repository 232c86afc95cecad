#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace ssh {

// The bytes that the transfers of one SFTP session may have asked for (READ)
// or sent (WRITE) without an answer yet, all of them together. A server
// answers in order, so a listing or a stat sent meanwhile waits behind no
// more than this; one transfer alone still fills its whole window.
inline constexpr std::size_t SESSION_BYTES_IN_FLIGHT = 1024 * 1024;

// Handed out first come, first served: a transfer that waits is served
// before any that comes later, so no transfer of the session starves.
// Bytes come back from the answers (or failures) of the requests, which the
// session's client always gives, so a wait ends when the server answers,
// its time limit passes or the session ends.
class InFlightBudget {
 public:
  explicit InFlightBudget(std::size_t capacity = SESSION_BYTES_IN_FLIGHT) : capacity_(capacity), free_(capacity) {}
  InFlightBudget(const InFlightBudget&) = delete;
  InFlightBudget& operator=(const InFlightBudget&) = delete;

  // Takes `bytes` when they are free and nobody waits for them; never waits.
  bool try_take(std::size_t bytes);
  // Takes `bytes`, waiting behind whoever waited first until they are free.
  // A request larger than the whole budget takes all of it.
  void take(std::size_t bytes);
  // Returns what a take gave.
  void give(std::size_t bytes);

 private:
  std::size_t clamped(std::size_t bytes) const { return bytes < capacity_ ? bytes : capacity_; }

  std::mutex mutex_;
  std::condition_variable freed_;
  const std::size_t capacity_;
  std::size_t free_;
  // Tickets of the waiting takes: the one at `serving_` goes next.
  std::uint64_t next_ticket_ = 0;
  std::uint64_t serving_ = 0;
};

}  // namespace ssh
