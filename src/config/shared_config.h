#pragma once

#include <mutex>

#include "config/config.h"

namespace config {

// The configuration every window and tab shares, for the process lifetime.
// Readers copy what they need under the lock and never hold it while they
// work with the copy.
struct SharedConfig {
  std::mutex mutex;
  Config config;

  Theme theme() {
    std::lock_guard lock(mutex);
    return config.theme;
  }
  bool login_shell() {
    std::lock_guard lock(mutex);
    return config.login_shell;
  }
};

}  // namespace config
