#include "commands/window_lanes.h"

#include <pthread.h>

namespace commands {

WindowLanes::WindowLanes() {
  workers_.reserve(kWorkers);
  for (std::size_t i = 0; i < kWorkers; ++i) workers_.emplace_back([this] { work(); });
}

WindowLanes::~WindowLanes() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& worker : workers_) worker.join();
}

bool WindowLanes::post(const std::string& lane_name, Job& job) {
  {
    std::lock_guard lock(mutex_);
    Lane& lane = lanes_[lane_name];
    if (lane.waiting.size() + (lane.running ? 1 : 0) >= kMaxPendingPerLane) return false;
    lane.waiting.push_back(std::move(job));
    // A running lane is put back in line by its worker when the job ends.
    if (lane.running || lane.waiting.size() > 1) return true;
    ready_.push_back(lane_name);
  }
  wake_.notify_one();
  return true;
}

void WindowLanes::work() {
  pthread_setname_np(pthread_self(), "tolmo-commands");
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !ready_.empty(); });
    if (stopping_) return;
    const std::string name = std::move(ready_.front());
    ready_.pop_front();
    Lane& lane = lanes_.at(name);
    Job job = std::move(lane.waiting.front());
    lane.waiting.pop_front();
    lane.running = true;

    lock.unlock();
    job();
    job = nullptr;
    lock.lock();

    lane.running = false;
    if (lane.waiting.empty()) {
      lanes_.erase(name);
    } else {
      // To the back of the line, so a busy window takes turns with others.
      ready_.push_back(name);
      wake_.notify_one();
    }
  }
}

}  // namespace commands
