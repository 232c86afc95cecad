/*
 * Hands a path to the desktop's opener as a child process.
 */
#include "local_files/system_opener.h"

#include "local_files/path_text.h"
#include "process/background_reaper.h"
#include "process/child_spawn.h"

namespace local_files {

lib::Result<void> open_with_system(const std::string& path) {
  auto pid = process::spawn_child("xdg-open", {path}, {}, {});
  if (!pid) return pid.error();
  // An exited child stays a zombie until somebody waits for it, and the caller never sees the pid.
  process::reap_in_background(pid.value());
  return {};
}

lib::Result<void> reveal_with_system(const std::string& path) {
  return open_with_system(parent_path(path).value_or(path));
}

}  // namespace local_files
