/*
 * Opens or creates the file, then checks and narrows its mode through that same descriptor.
 */
#include "lib/owner_only_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lib {

Result<void> make_owner_only_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return AppError::last_os_error("open " + path.string());
  struct stat info {};
  Result<void> result;
  // 0644 has bits in 077, and masking with 07700 leaves 0600. The error is taken before close can
  // change errno.
  if (::fstat(fd, &info) != 0 || ((info.st_mode & 077) != 0 && ::fchmod(fd, info.st_mode & 07700) != 0)) {
    result = AppError::last_os_error("restrict permissions of " + path.string());
  }
  ::close(fd);
  return result;
}

}  // namespace lib
