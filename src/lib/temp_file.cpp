/*
 * Replaces a file by filling a temporary in the same directory and renaming it over the target,
 * and reads target and pid back from such names. The order is create_beside, write_all, commit.
 * path_ stays set until the rename succeeds, so the destructor removes the temporary after a
 * failure at an earlier step. An empty path_ means there is nothing to remove.
 */
#include "lib/temp_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <limits>
#include <cerrno>
#include <string>

namespace lib {
namespace {

// Shared by all threads, so two writers of one target in this process get different names.
std::atomic<unsigned> next_temp_number{0};

// Makes the rename itself durable.
Result<void> sync_directory(const std::filesystem::path& dir) {
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return AppError::last_os_error("open directory " + dir.string());
  const int rc = ::fsync(fd);
  // close may overwrite errno, which last_os_error reads.
  const int saved = errno;
  ::close(fd);
  if (rc != 0) {
    errno = saved;
    return AppError::last_os_error("sync directory " + dir.string());
  }
  return {};
}

bool all_digits(std::string_view text) {
  // Ten digits hold 2147483647 and cannot overflow a 64-bit long.
  return !text.empty() && text.size() <= 10 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// Parsed from the right, because the target may contain dots: ".config.toml.123.4.tmp" gives
// number 4, pid 123 and target "config.toml".
std::optional<TempFileName> parse_temp_file_name(std::string_view name) {
  constexpr std::string_view kSuffix = ".tmp";
  if (name.size() < 2 || name.front() != '.' || !name.ends_with(kSuffix)) return std::nullopt;
  std::string_view rest = name.substr(1, name.size() - 1 - kSuffix.size());
  const std::size_t number_dot = rest.rfind('.');
  if (number_dot == std::string_view::npos || !all_digits(rest.substr(number_dot + 1))) return std::nullopt;
  rest = rest.substr(0, number_dot);
  const std::size_t pid_dot = rest.rfind('.');
  if (pid_dot == std::string_view::npos || pid_dot == 0 || !all_digits(rest.substr(pid_dot + 1))) return std::nullopt;
  long pid = 0;
  std::from_chars(rest.data() + pid_dot + 1, rest.data() + rest.size(), pid);
  // Checked before the cast, which could turn a larger number into some other pid.
  if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return std::nullopt;
  return TempFileName{std::string(rest.substr(0, pid_dot)), static_cast<pid_t>(pid)};
}

Result<TempFile> TempFile::create_beside(const std::filesystem::path& target, mode_t mode) {
  // Appended: GCC 12 at -O3 takes `"." + std::string` for an overlapping
  // copy (-Wrestrict).
  std::string name(1, '.');
  name += target.filename().string();
  name += '.';
  name += std::to_string(::getpid());
  name += '.';
  const std::string prefix = (target.parent_path() / name).string();
  // Another process or a crashed run may hold a name; try a few more.
  for (int attempt = 0; attempt < 64; ++attempt) {
    std::string path = prefix + std::to_string(next_temp_number++) + ".tmp";
    // O_EXCL makes a name already taken fail with EEXIST instead of opening that file; another
    // error would not go away with a new number, so it is returned at once.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) return TempFile(fd, std::move(path), target);
    if (errno != EEXIST) return AppError::last_os_error("create " + path);
  }
  return AppError::Io{std::make_error_code(std::errc::file_exists), "create temporary file for " + target.string()};
}

TempFile::TempFile(TempFile&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)), target_(std::move(other.target_)) {
  // Without this, the moved-from object's destructor would close and unlink the file its successor
  // now owns.
  other.fd_ = -1;
  other.path_.clear();
}

TempFile::~TempFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!path_.empty()) ::unlink(path_.c_str());
}

Result<void> TempFile::write_all(const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd_, bytes, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return AppError::last_os_error("write " + path_.string());
    }
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return {};
}

Result<void> TempFile::commit() {
  // The content must reach the disk before the rename, or a crash could leave the target's name on
  // incomplete data.
  if (::fsync(fd_) != 0) return AppError::last_os_error("sync " + path_.string());
  const int rc = ::close(fd_);
  // Reset even when close fails, so the destructor does not close a number that may by then belong
  // to another file.
  fd_ = -1;
  if (rc != 0) return AppError::last_os_error("close " + path_.string());
  if (::rename(path_.c_str(), target_.c_str()) != 0) {
    return AppError::last_os_error("rename " + path_.string() + " to " + target_.string());
  }
  // The target is replaced from here on: a failed directory sync is still returned as an error,
  // but the new content stays.
  path_.clear();
  return sync_directory(target_.parent_path());
}

}  // namespace lib
