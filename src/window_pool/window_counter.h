#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace window_pool {

// Numbers the windows built at run time: window-1, window-2, ... A number is
// spent even when no window results, so labels are never reused.
class WindowCounter {
 public:
  std::string next_label() { return "window-" + std::to_string(value_.fetch_add(1) + 1); }

 private:
  std::atomic<std::uint64_t> value_{0};
};

}  // namespace window_pool
