#pragma once
// One named thread that runs jobs in order, off the main thread. Its queue
// is bounded: a page that floods it gets failures, not memory growth.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace shell {

class BoundedWorker {
 public:
  static constexpr std::size_t kMaxPending = 256;

  explicit BoundedWorker(std::string thread_name);
  ~BoundedWorker();

  // False when the queue is full.
  bool post(std::function<void()> job);

 private:
  void run();

  const std::string thread_name_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace shell
