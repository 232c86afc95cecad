/*
 * Loads the shared configuration at start and saves it later without overwriting a file that could
 * not be loaded. load_or_defaults sets file_failed_to_load when it falls back to the defaults
 * while something exists at the path; the next save_shared sees the flag, renames that file and
 * then writes the new one.
 */
#include "config/shared_config.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <string>

#include "lib/diagnostic_log.h"

namespace config {
namespace {

// Moves the file that failed to load out of the way of the save, never over
// an earlier copy.
lib::Result<void> set_aside(const std::filesystem::path& file, std::chrono::system_clock::time_point now) {
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  std::filesystem::path kept = file;
  kept += ".broken-" + std::to_string(secs);
  if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, kept.c_str(), RENAME_NOREPLACE) != 0) {
    return lib::AppError::last_os_error("keep " + file.string() + " that failed to load as " + kept.string());
  }
  lib::log_line("[config] " + file.string() + " failed to load at start; kept as " + kept.string());
  return {};
}

}  // namespace

void load_or_defaults(SharedConfig& shared) {
  auto loaded = Config::load();
  if (loaded) {
    shared.config = std::move(loaded).value();
    return;
  }
  lib::log_line("[config] load failed: " + lib::to_string(loaded.error()) + "; using defaults");
  shared.config = Config::defaults();
  struct stat info {};
  auto path = config_path();
  // lstat does not follow links, so a link to nothing also counts as a file to keep.
  shared.file_failed_to_load = path && ::lstat(path.value().c_str(), &info) == 0;
}

lib::Result<void> save_shared(SharedConfig& shared, std::chrono::system_clock::time_point now) {
  if (shared.file_failed_to_load) {
    auto path = config_path();
    if (!path) return path.error();
    struct stat info {};
    // The file may have been removed since start; then there is nothing to set aside.
    if (::lstat(path.value().c_str(), &info) == 0) {
      if (auto kept = set_aside(path.value(), now); !kept) return kept;
    }
    // Cleared only once the rename has worked, so a failed one is tried again on the next save.
    shared.file_failed_to_load = false;
  }
  return Config::save(shared.config);
}

}  // namespace config
