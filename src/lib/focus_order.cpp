/*
 * Keeps the labels in a vector under one mutex; snapshot returns a copy, so callers can go through
 * it without the lock.
 */
#include "lib/focus_order.h"

#include <algorithm>

namespace lib {

FocusOrder FOCUS_ORDER;

void FocusOrder::focused(const std::string& label) {
  std::lock_guard lock(mutex_);
  // Removed first, so a known label moves instead of appearing twice.
  std::erase(labels_, label);
  labels_.insert(labels_.begin(), label);
}

void FocusOrder::destroyed(const std::string& label) {
  std::lock_guard lock(mutex_);
  std::erase(labels_, label);
}

std::vector<std::string> FocusOrder::snapshot() const {
  std::lock_guard lock(mutex_);
  return labels_;
}

}  // namespace lib
