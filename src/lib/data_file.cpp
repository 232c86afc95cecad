/*
 * Decides which path may be read or replaced for a data file. data_file_target inspects the name
 * itself and either accepts it, refuses it, or hands a permitted link to linked_target, which
 * applies the same ownership test to the file behind it. Refusals carry the caller's verb and the
 * path as the caller named it, not the link's target.
 */
#include "lib/data_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

namespace lib {
namespace {

AppError refused(std::string_view doing, const std::filesystem::path& path, std::errc code, const std::string& why) {
  return AppError::Io{std::make_error_code(code), std::string(doing) + " " + path.string() + ": " + why};
}

// A regular file of this user, or the reason it is not one.
Result<void> own_regular_file(std::string_view doing, const std::filesystem::path& shown, const struct stat& info) {
  if (!S_ISREG(info.st_mode)) return refused(doing, shown, std::errc::invalid_argument, "not a regular file");
  if (info.st_uid != ::geteuid()) {
    return refused(doing, shown, std::errc::permission_denied,
                   "belongs to user " + std::to_string(info.st_uid) + ", not to this user (" +
                       std::to_string(::geteuid()) + ")");
  }
  return {};
}

Result<std::filesystem::path> linked_target(std::string_view doing, const std::filesystem::path& path) {
  // stat follows the link, so info describes the file it leads to, whereas lstat in
  // data_file_target describes the link.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return refused(doing, path, std::errc::no_such_file_or_directory, "a symbolic link to nothing");
  }
  if (auto own = own_regular_file(doing, path, info); !own) return own.error();
  std::error_code ec;
  // Resolves the whole chain of links, so a caller that replaces the returned path replaces the
  // final file and leaves the links in place.
  auto resolved = std::filesystem::canonical(path, ec);
  if (ec) return AppError::Io{ec, "resolve link " + path.string()};
  return resolved;
}

}  // namespace

Result<std::filesystem::path> data_file_target(const std::filesystem::path& path, DataFileLinks links,
                                               std::string_view doing) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    // A missing file is no error here, since a writer is about to create it; a reader must still
    // expect the open to fail.
    if (errno == ENOENT) return path;
    return AppError::last_os_error(std::string(doing) + " " + path.string());
  }
  // Must come before own_regular_file: lstat's mode for a link is not S_ISREG, so a permitted link
  // would be refused as "not a regular file".
  if (S_ISLNK(info.st_mode)) {
    if (links == DataFileLinks::ToOwnRegularFile) return linked_target(doing, path);
    return refused(doing, path, std::errc::too_many_symbolic_link_levels, "a symbolic link, not followed");
  }
  if (auto own = own_regular_file(doing, path, info); !own) return own.error();
  return path;
}

}  // namespace lib
