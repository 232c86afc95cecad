/*
 * Replaces a file so that its path names either the old contents or the complete new ones. The
 * first failing step decides the returned text, and the temporary file is then removed.
 */
#include "shell/updater/update_install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace shell {
namespace {

// Reads errno, so it is called right after the failing step, before close or unlink can change it.
std::string os_error(const std::string& what) { return what + ": " + std::strerror(errno); }

// write may take only part of the data, so the loop continues with the rest; an interrupted call
// is retried.
bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

std::string install_update_package(std::string_view package, const std::string& target) {
  // Being in the target's folder keeps the rename within one filesystem, which rename requires.
  std::string temp = target + ".update-XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return os_error("create the update file beside " + target);
  std::string error;
  if (!write_all(fd, package)) {
    error = os_error("write " + temp);
  } else if (fsync(fd) != 0) {
    error = os_error("flush " + temp);
  } else if (fchmod(fd, 0755) != 0) {
    error = os_error("make " + temp + " executable");
  }
  if (close(fd) != 0 && error.empty()) error = os_error("close " + temp);
  if (error.empty() && rename(temp.c_str(), target.c_str()) != 0) error = os_error("replace " + target);
  if (!error.empty()) unlink(temp.c_str());
  return error;
}

}  // namespace shell
