/*
 * Decides where the application's data lives and derives the database URL from it. The override
 * wins over the configuration base directory, and ensure_data_dir and db_url both go through
 * data_dir, so they agree on the place while the environment is unchanged.
 */
#include "lib/data_dir.h"

#include <algorithm>
#include <cstdlib>

#include "lib/base_dirs.h"
#include "lib/create_dirs.h"
#include "lib/unicode_text.h"

namespace lib {

std::optional<std::filesystem::path> data_dir_override() {
  if (const char* env = std::getenv("TOLMO_DATA_DIR"); env != nullptr && is_valid_utf8(env)) {
    // " /srv/t " gives "/srv/t", and a value of blanks alone counts as unset.
    const std::string_view trimmed = trim_whitespace(env);
    if (!trimmed.empty()) return std::filesystem::path(trimmed);
  }
  return std::nullopt;
}

Result<std::filesystem::path> data_dir() {
  // The override is used as it stands, without "Tolmo" appended.
  if (auto chosen = data_dir_override()) return *chosen;
  auto base = config_base_dir();
  if (!base) return AppError::Config{"cannot resolve base dirs"};
  return *base / "Tolmo";
}

Result<std::filesystem::path> ensure_data_dir() {
  auto dir = data_dir();
  if (!dir) return dir;
  if (auto created = create_private_dir_all(dir.value()); !created) return created.error();
  return dir;
}

Result<DbUrl> db_url() {
  auto dir = data_dir();
  if (!dir) return dir.error();
  // With XDG_CONFIG_HOME set to /c and no override, the result is "sqlite:/c/Tolmo/tolmo.db".
  std::string text = utf8_lossy((dir.value() / "tolmo.db").native());
  std::replace(text.begin(), text.end(), '\\', '/');
  return DbUrl{"sqlite:" + text};
}

}  // namespace lib
