#include "ssh/host_key_prompts.h"

#include <utility>

namespace ssh {

std::future<bool> HostKeyPrompts::ask(std::int64_t host_id) {
  std::promise<bool> question;
  auto verdict = question.get_future();
  std::promise<bool> dropped;
  {
    std::lock_guard lock(mutex_);
    auto& slot = pending_[host_id];
    dropped = std::exchange(slot, std::move(question));
  }
  return verdict;
}

bool HostKeyPrompts::answer(std::int64_t host_id, bool accept) {
  std::promise<bool> question;
  {
    std::lock_guard lock(mutex_);
    auto it = pending_.find(host_id);
    if (it == pending_.end()) return false;
    question = std::move(it->second);
    pending_.erase(it);
  }
  question.set_value(accept);
  return true;
}

std::shared_ptr<HostKeyPrompts> new_host_key_prompts() { return std::make_shared<HostKeyPrompts>(); }

}  // namespace ssh
