/*
 * Creates, renames and removes local files and folders through system calls, turning each failure
 * into an error that names the action and the path. Removing a tree is the involved part: two
 * functions call each other, one deleting an entry and the other emptying a directory. They work
 * relative to open directory descriptors, and the path text they carry along serves only for error
 * messages. The first failure stops the removal, and what was deleted before it stays deleted.
 */
#include "local_files/local_file_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "lib/unicode_text.h"
#include "local_files/dir_handle.h"
#include "local_files/path_text.h"

namespace local_files {
namespace {

lib::AppError os_error(std::string_view action, const std::string& path) {
  return lib::AppError::last_os_error(std::string(action) + " " + lib::utf8_lossy(path));
}

lib::Result<void> remove_contents(int dir_fd, const std::string& dir_path);

// Removes `name` inside `parent_fd`: a non-directory (a link included) is
// unlinked; a directory is opened without following links, emptied and
// removed.
lib::Result<void> remove_entry(int parent_fd, const char* name, const std::string& path) {
  // Trying the unlink first spares a separate type check: Linux answers EISDIR for a directory,
  // and any other error is final.
  if (::unlinkat(parent_fd, name, 0) == 0) return {};
  if (errno != EISDIR) return os_error("remove", path);
  // Should the directory be swapped for a link after the unlink attempt, O_NOFOLLOW makes this
  // open fail instead of leading out of the tree.
  const int fd = ::openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return os_error("open directory", path);
  // The descriptor now belongs to the callee, so it must not be closed here on either outcome. One
  // stays open per level of nesting during the descent.
  auto emptied = remove_contents(fd, path);
  if (!emptied) return emptied;
  if (::unlinkat(parent_fd, name, AT_REMOVEDIR) != 0) return os_error("remove directory", path);
  return {};
}

// Empties the directory open as `dir_fd`, taking ownership of the descriptor.
lib::Result<void> remove_contents(int dir_fd, const std::string& dir_path) {
  DirHandle dir(::fdopendir(dir_fd));
  if (!dir) {
    ::close(dir_fd);
    return os_error("read directory", dir_path);
  }
  while (true) {
    // readdir returns null both at the end and on failure, and only errno tells them apart. It is
    // cleared before each call because the removals in between may have set it.
    errno = 0;
    const dirent* raw = ::readdir(dir.get());
    if (raw == nullptr) break;
    const std::string_view name = raw->d_name;
    if (name == "." || name == "..") continue;
    if (auto removed = remove_entry(::dirfd(dir.get()), raw->d_name, join_path(dir_path, name)); !removed) {
      return removed;
    }
  }
  if (errno != 0) return os_error("read directory", dir_path);
  return {};
}

lib::Result<void> remove_tree(const std::string& path) {
  struct stat own {};
  // lstat looks at the entry itself, so a link to a directory is recognised as a link and its
  // target stays untouched.
  if (::lstat(path.c_str(), &own) != 0) return os_error("remove", path);
  if (S_ISLNK(own.st_mode)) {
    if (::unlink(path.c_str()) != 0) return os_error("remove", path);
    return {};
  }
  // O_DIRECTORY makes this fail for a regular file, so asking to remove a file as a directory
  // deletes nothing.
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return os_error("open directory", path);
  if (auto emptied = remove_contents(fd, path); !emptied) return emptied;
  if (::rmdir(path.c_str()) != 0) return os_error("remove directory", path);
  return {};
}

}  // namespace

lib::Result<void> local_mkdir(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) != 0) return os_error("create directory", path);
  return {};
}

lib::Result<void> local_rename(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) {
    return lib::AppError::last_os_error("rename " + lib::utf8_lossy(from) + " to " + lib::utf8_lossy(to));
  }
  return {};
}

lib::Result<void> local_remove(const std::string& requested, bool is_dir) {
  // "link/" would resolve through the link and empty its target.
  const std::string path(without_trailing_slashes(requested));
  if (is_dir) return remove_tree(path);
  if (::unlink(path.c_str()) != 0) return os_error("remove", path);
  return {};
}

}  // namespace local_files
