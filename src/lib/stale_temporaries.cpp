#include "lib/stale_temporaries.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string_view>

#include "lib/diagnostic_log.h"
#include "lib/temp_file.h"

namespace lib {
namespace {

// The files of the data folder that are replaced through a temporary.
constexpr std::array<std::string_view, 6> kOwnFiles = {"config.toml", "tolmo.db",  "tolmo.vault",
                                                       "data_version", "vault.key", "import_pending"};

// A process that no longer exists; one that exists but is not ours to
// signal (EPERM) may be writing still.
bool is_gone(pid_t pid) { return pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH; }

bool is_stale_temporary(const std::filesystem::directory_entry& entry) {
  const auto parsed = parse_temp_file_name(entry.path().filename().string());
  if (!parsed || std::find(kOwnFiles.begin(), kOwnFiles.end(), parsed->target) == kOwnFiles.end()) return false;
  struct stat info {};
  if (::lstat(entry.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) return false;
  return is_gone(parsed->pid);
}

}  // namespace

void sweep_stale_temporaries(const std::filesystem::path& data_dir) {
  std::error_code ec;
  // No folder yet, or one that cannot be listed: nothing to sweep.
  for (std::filesystem::directory_iterator it(data_dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (!is_stale_temporary(*it)) continue;
    if (::unlink(it->path().c_str()) == 0) log_line("[data] removed stale temporary " + it->path().string());
  }
}

}  // namespace lib
