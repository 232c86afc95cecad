#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace commands {

// Runs the command bodies that may take long (git, file system walks) off
// the event-loop thread. Each window has a lane whose jobs run one at a
// time in the order they were posted; lanes run side by side on a few
// workers of their own, so one window's slow git neither freezes the other
// windows nor occupies the asynchronous runtime's workers.
class WindowLanes {
 public:
  using Job = std::function<void()>;

  // Jobs of one lane that are waiting or running; a page that floods its
  // lane gets refusals, not memory growth.
  static constexpr std::size_t kMaxPendingPerLane = 256;
  static constexpr std::size_t kWorkers = 4;

  WindowLanes();
  // Waits for the running jobs; jobs still waiting are dropped unrun.
  ~WindowLanes();
  WindowLanes(const WindowLanes&) = delete;
  WindowLanes& operator=(const WindowLanes&) = delete;

  // Queues `job` on `lane`. False, with `job` left untouched, when the lane
  // already holds kMaxPendingPerLane jobs.
  bool post(const std::string& lane, Job& job);

 private:
  struct Lane {
    std::deque<Job> waiting;
    bool running = false;
  };

  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  // Lanes with jobs waiting or running; a lane goes when it is idle.
  std::map<std::string, Lane> lanes_;
  // Lanes with a job waiting and none running, in the order they became so.
  std::deque<std::string> ready_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace commands
