/*
 * Names the shell's configuration folder and removes it again once it proves empty. The removal
 * compares against data_dir first, so a data directory placed at the same path stays.
 */
#include "lib/app_config_dir.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "lib/app_identifier.h"
#include "lib/base_dirs.h"
#include "lib/data_dir.h"
#include "lib/diagnostic_log.h"
#include "lib/path_components.h"

namespace lib {

std::optional<std::filesystem::path> app_config_dir() {
  auto base = config_base_dir();
  if (!base) return std::nullopt;
  return *base / APP_IDENTIFIER;
}

void remove_unused_app_config_dir(const std::optional<std::filesystem::path>& shell_dir) {
  if (!shell_dir) return;
  if (auto dir = data_dir(); dir && same_path(dir.value(), *shell_dir)) return;
  // rmdir succeeds only on an empty directory, so the emptiness test and the removal are one step
  // and no file inside can be lost.
  if (::rmdir(shell_dir->c_str()) == 0) {
    log_line("[data] removed unused " + shell_dir->string());
    return;
  }
  const int error = errno;
  // POSIX lets rmdir report a directory with entries as either ENOTEMPTY or EEXIST; these and a
  // missing folder are ordinary outcomes and stay out of the log.
  if (error == ENOENT || error == ENOTEMPTY || error == EEXIST) return;
  log_line("[data] could not remove unused " + shell_dir->string() + ": " + std::error_code(error, std::system_category()).message());
}

}  // namespace lib
