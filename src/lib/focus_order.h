#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace lib {

// Window labels, most recently focused first, each at most once. Losing the
// focus does not move a label; destroying the window removes it.
class FocusOrder {
 public:
  void focused(const std::string& label);
  void destroyed(const std::string& label);
  std::vector<std::string> snapshot() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> labels_;
};

// The process-wide focus order the window events keep.
extern FocusOrder FOCUS_ORDER;

}  // namespace lib
