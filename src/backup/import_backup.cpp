#include "backup/import_backup.h"

#include <mutex>
#include <system_error>

#include "backup/backup_file.h"
#include "backup/backup_files.h"
#include "backup/durable_dir.h"
#include "backup/extract_entries.h"
#include "backup/file_bytes.h"
#include "backup/manifest.h"
#include "backup/staging_check.h"
#include "lib/data_dir.h"

namespace backup {
namespace {

// Two windows importing at once would mix their files in one staging folder.
std::mutex staging_mutex;

lib::Result<Manifest> read_manifest(const std::filesystem::path& staging) {
  auto text = read_small_file(staging / MANIFEST_NAME, entry_size_limit(MANIFEST_NAME));
  if (!text) return lib::AppError::Other{"backup is missing its manifest"};
  auto manifest = parse_manifest(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()));
  if (!manifest) return manifest;
  if (manifest.value().format > MANIFEST_FORMAT) {
    return lib::AppError::Other{"backup format " + std::to_string(manifest.value().format) +
                                " is newer than this app supports (" + std::to_string(MANIFEST_FORMAT) + ")"};
  }
  return manifest;
}

// Extracts and checks; the caller removes the staging folder on failure.
lib::Result<BackupImportResult> stage(const ZipArchive& archive, const std::filesystem::path& staging) {
  auto staged = extract_entries(archive, staging);
  if (!staged) return staged.error();
  auto manifest = read_manifest(staging);
  if (!manifest) return manifest.error();
  if (auto whole = check_staging(manifest.value(), staged.value(), staging); !whole) return whole.error();
  if (auto synced = sync_dir(staging); !synced) return synced.error();
  const bool vault = staged.value().contains(std::string(VAULT_NAME));
  const bool key = staged.value().contains(std::string(BOOT_KEY_NAME));
  return BackupImportResult{false, manifest.value().has_secrets, vault && !key};
}

lib::Result<void> fresh_staging(const std::filesystem::path& data_dir, const std::filesystem::path& staging) {
  // The marker goes first: a marker beside a half-replaced staging folder
  // would have the next start apply a part of a backup.
  if (!remove_durably(data_dir / PENDING_MARKER)) {
    return lib::AppError::last_os_error("remove " + (data_dir / PENDING_MARKER).string());
  }
  std::error_code ignored;
  std::filesystem::remove_all(staging, ignored);
  std::error_code error;
  std::filesystem::create_directory(staging, error);
  if (error) return lib::AppError::Io{error, "create " + staging.string()};
  return {};
}

}  // namespace

lib::Result<BackupImportResult> import_backup(const std::filesystem::path& path,
                                              const std::optional<std::string>& passphrase) {
  auto dir = lib::ensure_data_dir();
  if (!dir) return dir.error();
  // A decrypted archive is spooled in the data folder, which only its
  // owner may enter, rather than in memory.
  auto opened = open_backup_file(path, passphrase, dir.value());
  if (!opened) return opened.error();
  const std::filesystem::path staging = dir.value() / STAGING_DIR;
  std::lock_guard lock(staging_mutex);
  if (auto fresh = fresh_staging(dir.value(), staging); !fresh) return fresh.error();
  auto result = stage(opened.value().archive, staging);
  if (!result) {
    std::error_code ignored;
    std::filesystem::remove_all(staging, ignored);
    return result.error();
  }
  result.value().encrypted = opened.value().encrypted;
  if (auto marked = write_durably(dir.value() / PENDING_MARKER, "1"); !marked) return marked.error();
  return result;
}

}  // namespace backup
