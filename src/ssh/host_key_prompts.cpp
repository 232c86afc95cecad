/*
 * Keeps one pending question per host under a mutex, moving it out of the map before its callback
 * runs. That way a callback can call back into this object without deadlocking.
 */
#include "ssh/host_key_prompts.h"

#include <utility>

namespace ssh {

std::uint64_t HostKeyPrompts::ask(std::int64_t host_id, std::string fingerprint, Answer answer) {
  Question replaced;
  std::uint64_t ticket = 0;
  {
    std::lock_guard lock(mutex_);
    ticket = next_ticket_++;
    auto& slot = pending_[host_id];
    replaced = std::exchange(slot, Question{ticket, std::move(fingerprint), std::move(answer)});
  }
  if (replaced.answer) replaced.answer(false);
  return ticket;
}

HostKeyPrompts::Delivery HostKeyPrompts::answer(std::int64_t host_id, bool accept,
                                                const std::optional<std::string>& fingerprint) {
  Question question;
  {
    std::lock_guard lock(mutex_);
    auto it = pending_.find(host_id);
    if (it == pending_.end()) return Delivery::NoQuestion;
    // A mismatch leaves the question pending, so a later answer can still match.
    if (fingerprint && *fingerprint != it->second.fingerprint) return Delivery::OtherKey;
    question = std::move(it->second);
    pending_.erase(it);
  }
  question.answer(accept);
  return Delivery::Delivered;
}

void HostKeyPrompts::withdraw(std::int64_t host_id, std::uint64_t ticket) {
  // Declared before the lock, so the callback and whatever it captured are destroyed after the
  // mutex is released.
  Question withdrawn;
  std::lock_guard lock(mutex_);
  auto it = pending_.find(host_id);
  // A stale ticket must not remove the question that replaced its own.
  if (it == pending_.end() || it->second.ticket != ticket) return;
  withdrawn = std::move(it->second);
  pending_.erase(it);
}

std::shared_ptr<HostKeyPrompts> new_host_key_prompts() { return std::make_shared<HostKeyPrompts>(); }

}  // namespace ssh
