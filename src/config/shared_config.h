#pragma once

#include <chrono>
#include <mutex>

#include "config/config.h"

namespace config {

// The configuration every window and tab shares, for the process lifetime.
// Readers copy what they need under the lock and never hold it while they
// work with the copy.
struct SharedConfig {
  std::mutex mutex;
  Config config;
  // config.toml was there at start but failed to load; config holds the
  // defaults, and the first save sets the file aside instead of replacing it.
  bool file_failed_to_load = false;

  Theme theme() {
    std::lock_guard lock(mutex);
    return config.theme;
  }
  bool login_shell() {
    std::lock_guard lock(mutex);
    return config.login_shell;
  }
};

// Config::load for start-up: on an error, logs
// "[config] load failed: {}; using defaults" and keeps the defaults; the file
// is left as it is.
void load_or_defaults(SharedConfig& shared);

// Config::save of shared.config; the caller holds shared.mutex. A file that
// failed to load at start is first renamed to "config.toml.broken-{secs}"
// (seconds since 1970 at `now`) and that is logged, so the user's settings
// are kept; when the rename fails, nothing is written.
lib::Result<void> save_shared(SharedConfig& shared,
                              std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

}  // namespace config
