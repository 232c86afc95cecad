/*
 * Creates directory trees, reporting failures as AppError::Io. The private variant leaves the
 * parents to create_dir_all and makes just the last directory itself, with the narrower mode.
 */
#include "lib/create_dirs.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace lib {

Result<void> create_dir_all(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return AppError::Io{ec, "create directory " + dir.string()};
  return {};
}

Result<void> create_private_dir_all(const std::filesystem::path& dir) {
  // For "a/b/" the filename is empty and the parent is "a/b" itself; without this step
  // create_dir_all would make the private folder with the wider mode.
  const std::filesystem::path named = dir.has_filename() ? dir : dir.parent_path();
  if (named.has_parent_path()) {
    if (auto parents = create_dir_all(named.parent_path()); !parents) return parents;
  }
  if (::mkdir(named.c_str(), 0700) == 0) return {};
  const int failure = errno;
  std::error_code ec;
  // EEXIST also arises when a file has the name, so only a directory, or a link to one, counts as
  // success.
  if (failure == EEXIST && std::filesystem::is_directory(named, ec)) return {};
  return AppError::Io{std::error_code(failure, std::system_category()), "create directory " + dir.string()};
}

}  // namespace lib
