/*
 * Brings the files of two legacy folders under the configuration base into one data folder, then
 * clears away the folders this leaves empty. The folders are handled in order and a file already
 * at the target is never moved over, so when both hold the same file, the first folder's copy is
 * the one that moves. The first failed move ends the run with its error, and a later run takes up
 * what is still in the legacy folders.
 */
#include "lib/unify_data_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "lib/app_identifier.h"
#include "lib/base_dirs.h"
#include "lib/diagnostic_log.h"
#include "lib/file_move.h"
#include "lib/path_components.h"

namespace fs = std::filesystem;

namespace lib {
namespace {

constexpr std::array<const char*, 4> kMovedFiles = {"config.toml", "tolmo.db", "vault.key", "tolmo.vault"};
constexpr const char* kDatabase = "tolmo.db";
// Committed transactions may still sit in the write-ahead log, so these go
// with the database, before it: an interrupted move then leaves the database
// behind and the next start finishes the job.
constexpr std::array<const char*, 2> kDatabaseSideSuffixes = {"-wal", "-shm"};

// Follows links and treats every failure as absence, so a dangling link counts as a missing file.
bool metadata_readable(const fs::path& p) {
  struct stat info {};
  return ::stat(p.c_str(), &info) == 0;
}

// Appends to the whole file name, giving tolmo.db-wal; replacing the extension would lose the .db.
fs::path with_suffix(const fs::path& p, const char* suffix) { return fs::path(p.native() + suffix); }

Result<void> move_logged(const fs::path& source, const fs::path& target) {
  log_line("[data] move " + source.string() + " \u2192 " + target.string());
  auto moved = move_file(source, target);
  // Whatever kind of error the move gave, the caller receives a Config error that names the source
  // file.
  if (!moved) {
    const auto* io = moved.error().get_if<AppError::Io>();
    return AppError::Config{"copy " + source.string() + ": " + (io ? io_message(*io) : to_string(moved.error()))};
  }
  return {};
}

// A side file on both sides would pair the moved database with a log that is
// not its own; the legacy database then stays where it is.
bool side_files_conflict(const fs::path& source, const fs::path& target) {
  for (const char* suffix : kDatabaseSideSuffixes) {
    if (metadata_readable(with_suffix(source, suffix)) && metadata_readable(with_suffix(target, suffix))) return true;
  }
  return false;
}

// After a run that moved only the -wal file, the next one finds it at the target but no longer at
// the source. That is no conflict, so the database follows it.
Result<void> move_database(const fs::path& source, const fs::path& target) {
  // Reported as success, so the remaining files still move; the folder is then not empty and
  // stays.
  if (side_files_conflict(source, target)) return {};
  for (const char* suffix : kDatabaseSideSuffixes) {
    const fs::path side = with_suffix(source, suffix);
    if (!metadata_readable(side)) continue;
    if (auto moved = move_logged(side, with_suffix(target, suffix)); !moved) return moved;
  }
  return move_logged(source, target);
}

Result<void> move_legacy_files(const fs::path& legacy, const fs::path& data_dir) {
  for (const char* name : kMovedFiles) {
    const fs::path source = legacy / name, target = data_dir / name;
    if (!metadata_readable(source) || metadata_readable(target)) continue;
    // Both names are plain character pointers, and the string_view makes this compare their text
    // rather than their addresses.
    auto moved = std::string_view(name) == kDatabase ? move_database(source, target) : move_logged(source, target);
    if (!moved) return moved;
  }
  return {};
}

void remove_empty_dirs_upwards(fs::path dir, const std::optional<fs::path>& stop) {
  for (;;) {
    // The configuration base itself is never removed, even when it is empty.
    if (stop && same_path(dir, *stop)) return;
    // rmdir refuses a directory that still has entries, which is what protects leftover files and
    // ends the climb.
    if (::rmdir(dir.c_str()) != 0) return;
    log_line("[data] removed empty legacy dir " + dir.string());
    fs::path parent = dir.parent_path();
    if (parent.empty() || parent == dir) return;
    dir = std::move(parent);
  }
}

}  // namespace

Result<void> unify_data_folder(const fs::path& data_dir) {
  const std::optional<fs::path> base = config_base_dir();
  std::vector<fs::path> legacy_dirs;
  if (base) legacy_dirs = {*base / "tolmo", *base / APP_IDENTIFIER};
  for (const auto& legacy : legacy_dirs) {
    // The data folder may itself be one of the legacy folders; it must then be neither emptied nor
    // removed.
    if (!metadata_readable(legacy) || same_path(legacy, data_dir)) continue;
    if (auto moved = move_legacy_files(legacy, data_dir); !moved) return moved;
    remove_empty_dirs_upwards(legacy, base);
  }
  return {};
}

}  // namespace lib
