#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace ssh {

// The host-key questions waiting for the user, at most one per host: a
// connection that meets an unknown host key registers a question with the
// key's fingerprint and a callback, and the page's answer runs it.
// Callbacks run outside the lock, on the answering thread.
class HostKeyPrompts {
 public:
  using Answer = std::function<void(bool accept)>;

  enum class Delivery {
    Delivered,   // the question's callback got the answer
    NoQuestion,  // nothing pending for the host (answered, timed out, withdrawn)
    OtherKey,    // the answer named another key than the one asked about
  };

  // A new question about `fingerprint` for `host_id`; returns its ticket.
  // A question still pending for that host ends as a refusal.
  std::uint64_t ask(std::int64_t host_id, std::string fingerprint, Answer answer);

  // Hands `accept` to the pending question of `host_id` and removes it.
  // With a `fingerprint`, only a question about that very key is answered.
  Delivery answer(std::int64_t host_id, bool accept, const std::optional<std::string>& fingerprint = std::nullopt);

  // Removes the question `ticket` without answering it, unless a newer
  // question of the same host has replaced it.
  void withdraw(std::int64_t host_id, std::uint64_t ticket);

 private:
  struct Question {
    std::uint64_t ticket = 0;
    std::string fingerprint;
    Answer answer;
  };

  std::mutex mutex_;
  std::uint64_t next_ticket_ = 1;
  std::map<std::int64_t, Question> pending_;
};

std::shared_ptr<HostKeyPrompts> new_host_key_prompts();

}  // namespace ssh
