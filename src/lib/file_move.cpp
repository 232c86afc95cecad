/*
 * Moves a file by rename and falls back to a copy through TempFile after any rename error. The
 * copy takes mode and content from one open descriptor, so both belong to the same file. The
 * source is unlinked only after the commit succeeds; an error before that leaves it in place.
 */
#include "lib/file_move.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>

#include "lib/temp_file.h"

namespace lib {
namespace {

// Closes the source on every return path; copying is deleted so that one descriptor is not closed
// twice.
class ReadFd {
 public:
  explicit ReadFd(int fd) : fd_(fd) {}
  ReadFd(const ReadFd&) = delete;
  ReadFd& operator=(const ReadFd&) = delete;
  ~ReadFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

Result<void> copy_into_place(const std::filesystem::path& source, const std::filesystem::path& target) {
  ReadFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) return AppError::last_os_error("open " + source.string());
  struct stat info {};
  if (::fstat(in.get(), &info) != 0) return AppError::last_os_error("stat " + source.string());
  const mode_t mode = info.st_mode & 07777;
  auto temp = TempFile::create_beside(target, mode);
  if (!temp) return temp.error();
  // The umask may have reduced the mode given at creation: under 022, 0664 becomes 0644. This sets
  // the exact bits.
  if (::fchmod(temp.value().fd(), mode) != 0) return AppError::last_os_error("set permissions of " + target.string());
  std::array<char, 65536> buffer;
  for (;;) {
    const ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return AppError::last_os_error("read " + source.string());
    }
    if (n == 0) break;
    if (auto written = temp.value().write_all(buffer.data(), static_cast<std::size_t>(n)); !written) return written;
  }
  return temp.value().commit();
}

}  // namespace

Result<void> move_file(const std::filesystem::path& source, const std::filesystem::path& target) {
  if (std::rename(source.c_str(), target.c_str()) == 0) return {};
  if (auto copied = copy_into_place(source, target); !copied) return copied;
  ::unlink(source.c_str());
  return {};
}

}  // namespace lib
