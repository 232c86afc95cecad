/*
 * Checks the owner and write permissions of the data folder, and narrows the mode where others
 * could write to it. The whole check works on one open descriptor, and after a successful open
 * each branch only sets the outcome, so that the single close at the end is reached.
 */
#include "lib/data_dir_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "lib/diagnostic_log.h"

namespace lib {
namespace {

std::string octal(mode_t mode) {
  char text[8];
  // The mask drops the file type bits: a directory's 040775 prints as "0775", which fits the
  // buffer with its terminator.
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

}  // namespace

Result<void> secure_data_dir(const std::filesystem::path& dir) {
  // Held open so that the folder checked is the folder changed.
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) return {};
  if (fd < 0) return AppError::last_os_error("open data folder " + dir.string());
  struct stat info {};
  Result<void> outcome;
  if (::fstat(fd, &info) != 0) {
    outcome = AppError::last_os_error("stat data folder " + dir.string());
  } else if (info.st_uid != ::geteuid()) {
    // Ownership is settled before the mode, so another user's folder is refused and never changed.
    outcome = AppError::Config{"data folder " + dir.string() + " belongs to user " + std::to_string(info.st_uid) +
                               ", not to this user (" + std::to_string(::geteuid()) + "); it is not used"};
  } else if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    // Only group or other write permission leads here: 0755 is left alone, while 0775 becomes 0700
    // and loses its read bits too.
    if (::fchmod(fd, 0700) != 0) {
      outcome = AppError::last_os_error("tighten data folder " + dir.string() + " to 0700");
    } else {
      log_line("[data] " + dir.string() + " was open to others (mode " + octal(info.st_mode) +
               "); tightened to 0700");
    }
  }
  ::close(fd);
  return outcome;
}

}  // namespace lib
