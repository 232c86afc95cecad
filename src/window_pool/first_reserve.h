#pragma once

#include <atomic>
#include <functional>

#include "lib/startup_timeline.h"

namespace window_pool {

// The first reserve window of a run is prepared only once a page has shown
// its first frame (it has acknowledged one; the shell then waits for the
// paint), or at a deadline should none ever do: built at start-up beside the
// main window, the reserve's web process and page compete with the page the
// user is waiting for.
class FirstReserve {
 public:
  explicit FirstReserve(std::function<void()> replenish) : replenish_(std::move(replenish)) {}

  // Starts the refill the first time it is called, from any thread; later calls do nothing.
  void release() {
    if (released_.load(std::memory_order_relaxed) || released_.exchange(true)) return;
    lib::startup_mark("first reserve released");
    replenish_();
  }

 private:
  std::function<void()> replenish_;
  std::atomic<bool> released_{false};
};

}  // namespace window_pool
