/*
 * Makes file writes, renames and removals last through a crash by flushing the folder as well as
 * the file. A removal unlinks first and flushes after, so success means the removal itself is on
 * disk.
 */
#include "backup/durable_dir.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "lib/temp_file.h"

namespace backup {

lib::Result<void> sync_dir(const std::filesystem::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return lib::AppError::last_os_error("open directory " + dir.string());
  const int rc = ::fsync(fd);
  // close may overwrite errno, so fsync's value is kept for the error.
  const int saved = errno;
  ::close(fd);
  if (rc != 0) {
    errno = saved;
    return lib::AppError::last_os_error("sync directory " + dir.string());
  }
  return {};
}

lib::Result<void> write_durably(const std::filesystem::path& path, std::string_view text, mode_t mode) {
  auto file = lib::TempFile::create_beside(path, mode);
  if (!file) return file.error();
  if (auto written = file.value().write_all(text.data(), text.size()); !written) return written;
  return file.value().commit();
}

bool remove_durably(const std::filesystem::path& path) {
  // A path already missing counts as removed, and the folder is still flushed.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return false;
  return static_cast<bool>(sync_dir(path.parent_path()));
}

}  // namespace backup
