#include "backup/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace backup {
namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// Reads until the end or until `bytes` holds `limit` + 1 bytes, first into
// the room already reserved, so a buffer sized for the file is never grown.
bool read_into(int fd, std::vector<std::uint8_t>& bytes, std::size_t limit) {
  for (;;) {
    if (bytes.size() > limit) return true;
    const std::size_t room = bytes.capacity() > bytes.size() ? bytes.capacity() - bytes.size() : std::size_t{1} << 20;
    const std::size_t chunk = std::min(limit + 1 - bytes.size(), room);
    const std::size_t at = bytes.size();
    bytes.resize(at + chunk);
    const ssize_t n = ::read(fd, bytes.data() + at, chunk);
    if (n < 0 && errno == EINTR) {
      bytes.resize(at);
      continue;
    }
    if (n < 0) return false;
    bytes.resize(at + static_cast<std::size_t>(n));
    if (n == 0) return true;
  }
}

}  // namespace

bool has_metadata(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

lib::Result<std::vector<std::uint8_t>> read_file_bytes(const std::filesystem::path& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return lib::AppError::last_os_error("read " + path.string());
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return lib::AppError::last_os_error("read " + path.string());
  std::vector<std::uint8_t> bytes;
  // One byte more than the file, to see its end without growing.
  bytes.reserve(static_cast<std::size_t>(info.st_size) + 1);
  if (!read_into(fd.get(), bytes, SIZE_MAX - 1)) return lib::AppError::last_os_error("read " + path.string());
  return bytes;
}

std::optional<std::vector<std::uint8_t>> read_small_file(const std::filesystem::path& path, std::size_t limit) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  if (!read_into(fd.get(), bytes, limit) || bytes.size() > limit) return std::nullopt;
  return bytes;
}

}  // namespace backup
