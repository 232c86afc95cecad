#pragma once
// One thread that runs the page's SQL calls in order, off the main thread.
// Its queue is bounded: a page that floods it gets failures, not memory growth.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace shell {

class SqlWorker {
 public:
  static constexpr std::size_t kMaxPending = 256;

  SqlWorker();
  ~SqlWorker();

  // False when the queue is full.
  bool post(std::function<void()> job);

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace shell
