/*
 * Decides by string comparison which paths may be read and which may be deleted afterwards. The
 * tests expect resolved paths, because they do not interpret ".." or links.
 */
#include "kitty/media_path.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace tvt::kitty {

namespace {

std::string_view withoutTrailingSlashes(std::string_view dir) {
  while (!dir.empty() && dir.back() == '/') dir.remove_suffix(1);
  return dir;
}

std::string_view configuredTemporaryDirectory() {
  // The first variable that is set wins, even when empty; TMP is then not consulted.
  for (const char* name : {"TMPDIR", "TMP"}) {
    if (const char* value = std::getenv(name)) return value;
  }
  return "/tmp";
}

}  // namespace

bool isForbiddenPath(std::string_view path) {
  if (path.size() < 5) return false;
  if (path.starts_with("/proc/") || path.starts_with("/sys/")) return true;
  return path.starts_with("/dev/") && !(path.starts_with("/dev/shm/") && path.size() >= 9);
}

bool isBelowDirectory(std::string_view path, std::string_view dir) {
  // For "/tmp", "/tmp/a" matches, while "/tmpx/a" lacks the slash and "/tmp/" names nothing below.
  return !dir.empty() && path.size() > dir.size() + 1 && path.starts_with(dir) && path[dir.size()] == '/';
}

bool isInTemporaryDirectory(std::string_view path) {
  if (isBelowDirectory(path, "/tmp") || isBelowDirectory(path, "/dev/shm")) return true;
  std::string_view dir = withoutTrailingSlashes(configuredTemporaryDirectory());
  if (dir.empty()) return false;
  if (isBelowDirectory(path, dir)) return true;
  char dir_z[PATH_MAX];
  char resolved[PATH_MAX];
  if (dir.size() >= sizeof(dir_z)) return false;
  std::memcpy(dir_z, dir.data(), dir.size());
  dir_z[dir.size()] = 0;
  // The path under test is already resolved, so a temporary directory reached through a link
  // matches only in its resolved form.
  if (!realpath(dir_z, resolved)) return false;
  return isBelowDirectory(path, withoutTrailingSlashes(resolved));
}

bool hasTemporaryFileMarker(std::string_view path) {
  size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return name.find("tty-graphics-protocol") != std::string_view::npos;
}

}  // namespace tvt::kitty
