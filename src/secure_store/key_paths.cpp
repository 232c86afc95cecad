/*
 * Builds the paths of the vault's files: two need the data directory first and pass on its
 * failure, while the quarantine path is computed from its arguments without touching the disk.
 */
#include "secure_store/key_paths.h"

#include <string>

#include "lib/data_dir.h"

namespace secure_store {
namespace {

lib::Result<std::filesystem::path> in_data_dir(const char* name) {
  auto dir = lib::ensure_data_dir();
  if (!dir) return dir;
  return dir.value() / name;
}

}  // namespace

lib::Result<std::filesystem::path> snapshot_path() { return in_data_dir("tolmo.vault"); }

lib::Result<std::filesystem::path> legacy_key_path() { return in_data_dir("vault.key"); }

std::filesystem::path quarantine_path(const std::filesystem::path& snapshot, std::chrono::system_clock::time_point now) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  // A path ending in a slash has no file name: "data/" at second 3 gives
  // data/tolmo.vault.broken-3.
  const std::string name = snapshot.has_filename() ? snapshot.filename().string() : std::string("tolmo.vault");
  return snapshot.parent_path() / (name + ".broken-" + std::to_string(seconds < 0 ? 0 : seconds));
}

}  // namespace secure_store
