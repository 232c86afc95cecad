#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace ssh {

// The running connection threads of the process. At exit this registry
// asks every connection to close and waits a bounded time for their threads
// to end, so that their peers are told goodbye. It also keeps libcrypto
// from freeing its global state at exit: a connection still connecting or
// disconnecting on its own thread would crash inside libssh.
class ConnectionThreads {
 public:
  static ConnectionThreads& instance();
  ~ConnectionThreads();
  ConnectionThreads(const ConnectionThreads&) = delete;
  ConnectionThreads& operator=(const ConnectionThreads&) = delete;

  // A thread starting; `close` asks it to end. The id goes to `ended`.
  std::uint64_t started(std::function<void()> close);
  void ended(std::uint64_t id);

  // Asks every running thread to close and waits for them; false when
  // some still run after `limit`.
  bool close_all(std::chrono::milliseconds limit);

 private:
  ConnectionThreads() = default;

  std::mutex mutex_;
  std::condition_variable all_ended_;
  std::uint64_t next_id_ = 1;
  std::map<std::uint64_t, std::function<void()>> running_;
};

}  // namespace ssh
