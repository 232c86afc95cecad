#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace commands {

// Threads for command bodies that spend their time waiting on the network
// (a WebDAV request may take its whole 30-second limit), so they never
// hold one of the asynchronous runtime's workers. Jobs run side by side,
// as many at once as there are threads, in the order they were posted.
class WaitingPool {
 public:
  using Job = std::function<void()>;

  static constexpr std::size_t kThreads = 4;
  // Jobs waiting for a thread; past this a post is refused, so a flood of
  // requests costs refusals, not memory.
  static constexpr std::size_t kMaxWaiting = 64;

  WaitingPool();
  // Waits for the running jobs; jobs still waiting are dropped unrun.
  ~WaitingPool();
  WaitingPool(const WaitingPool&) = delete;
  WaitingPool& operator=(const WaitingPool&) = delete;

  // Queues `job`. False, with `job` left untouched, when kMaxWaiting jobs
  // are already waiting.
  bool post(Job& job);

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> waiting_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace commands
