#pragma once

#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <mutex>

namespace ssh {

// The host-key questions waiting for the user: a connection that meets an
// unknown host key registers a question and waits on its future; the
// page's answer fulfils it.
class HostKeyPrompts {
 public:
  // A new question for `host_id`. A question still pending for that host
  // is dropped, so its waiter sees a broken promise and refuses the key.
  std::future<bool> ask(std::int64_t host_id);

  // Hands `accept` to the question of `host_id` and removes it; false when
  // none was pending. A waiter that has already gone loses the answer.
  bool answer(std::int64_t host_id, bool accept);

 private:
  std::mutex mutex_;
  std::map<std::int64_t, std::promise<bool>> pending_;
};

std::shared_ptr<HostKeyPrompts> new_host_key_prompts();

}  // namespace ssh
