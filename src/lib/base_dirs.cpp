/*
 * Resolves the home and configuration directories from the environment, falling back to the
 * password database when HOME gives nothing. Values are looked up on each call and not cached.
 */
#include "lib/base_dirs.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "lib/path_components.h"

namespace lib {
namespace {

std::optional<std::filesystem::path> password_db_home() {
  // sysconf returns -1 when there is no fixed limit, hence the fallback size.
  long size_hint = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size_hint > 0 ? static_cast<std::size_t>(size_hint) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // getpwuid_r returns 0 with a null result when the user has no entry, so both are tested. pw_dir
  // points into buffer and must be copied into a path before returning.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr || found->pw_dir[0] == '\0') {
    return std::nullopt;
  }
  return std::filesystem::path(found->pw_dir);
}

}  // namespace

std::optional<std::filesystem::path> home_dir() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::filesystem::path(home);
  return password_db_home();
}

std::optional<std::filesystem::path> config_base_dir() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // A relative value such as "conf" is passed over, as if the variable were unset.
  if (xdg != nullptr && xdg[0] == '/') return clean_path(xdg);
  auto home = home_dir();
  if (!home) return std::nullopt;
  return clean_path(*home / ".config");
}

}  // namespace lib
