/*
 * Counts free bytes under one mutex and queues blocking takes by ticket.
 */
#include "ssh/sftp/in_flight_budget.h"

namespace ssh {

bool InFlightBudget::try_take(std::size_t bytes) {
  bytes = clamped(bytes);
  std::lock_guard lock(mutex_);
  // The counters differ while a take waits, so a newcomer can't overtake it even when enough bytes
  // are free.
  if (next_ticket_ != serving_ || free_ < bytes) return false;
  free_ -= bytes;
  return true;
}

void InFlightBudget::take(std::size_t bytes) {
  bytes = clamped(bytes);
  std::unique_lock lock(mutex_);
  const std::uint64_t ticket = next_ticket_++;
  freed_.wait(lock, [&] { return serving_ == ticket && free_ >= bytes; });
  free_ -= bytes;
  ++serving_;
  // The next in line may fit in what is left.
  freed_.notify_all();
}

void InFlightBudget::give(std::size_t bytes) {
  // Clamped as in the takes, so an oversized request returns exactly what it took.
  bytes = clamped(bytes);
  {
    std::lock_guard lock(mutex_);
    free_ += bytes;
  }
  freed_.notify_all();
}

}  // namespace ssh
