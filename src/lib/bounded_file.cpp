/*
 * Opens files for reading, admits only regular ones, and reads them in pieces. read_bounded_file
 * in the header drives these functions: it opens, compares the size with the limit, then calls
 * read_some until it returns 0. The descriptor belongs to RegularFile once the checks have passed;
 * before that, open_regular_file closes it itself on failure.
 */
#include "lib/bounded_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace lib {
namespace {

AppError refused(const std::filesystem::path& path, std::errc code, const std::string& why) {
  return AppError::Io{std::make_error_code(code), "read " + path.string() + ": " + why};
}

}  // namespace

// A moved-from object holds -1, so the descriptor is closed once.
RegularFile::~RegularFile() {
  if (fd_ >= 0) ::close(fd_);
}

Result<RegularFile> open_regular_file(const std::filesystem::path& path, Links links) {
  // O_NOFOLLOW concerns the last component only; links among the parent directories are still
  // followed.
  const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (links == Links::Refuse ? O_NOFOLLOW : 0);
  const int fd = ::open(path.c_str(), flags);
  // With Links::Follow, ELOOP means a real chain or loop of links and falls through to the general
  // error.
  if (fd < 0 && errno == ELOOP && links == Links::Refuse) {
    return refused(path, std::errc::too_many_symbolic_link_levels, "a symbolic link, not a regular file");
  }
  if (fd < 0) return AppError::last_os_error("read " + path.string());
  struct stat info {};
  // Asks the open descriptor rather than the path, so the answer holds for the file opened even if
  // the name has since been replaced.
  if (::fstat(fd, &info) != 0) {
    // Built before close, which may overwrite errno.
    auto error = AppError::last_os_error("read " + path.string());
    ::close(fd);
    return error;
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return refused(path, std::errc::invalid_argument, "not a regular file");
  }
  return RegularFile(fd, static_cast<std::uintmax_t>(info.st_size), static_cast<std::uint32_t>(info.st_mode));
}

Result<std::size_t> read_some(const RegularFile& file, void* into, std::size_t count,
                              const std::filesystem::path& path) {
  for (;;) {
    const ssize_t n = ::read(file.fd(), into, count);
    // May be fewer bytes than asked for without being the end; only 0 means that.
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return AppError::last_os_error("read " + path.string());
  }
}

AppError file_too_large(const std::filesystem::path& path, std::size_t limit) {
  return refused(path, std::errc::file_too_large, "larger than " + std::to_string(limit) + " bytes");
}

}  // namespace lib
