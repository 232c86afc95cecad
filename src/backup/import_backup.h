#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "lib/result.h"

namespace backup {

// The reply of import_backup.
struct BackupImportResult {
  // The file was age data.
  bool encrypted = false;
  // The manifest's value: the backup carries its vault and the vault's key.
  bool has_secrets = false;
  // The backup holds a vault but not the key to it: unless this machine
  // already uses that same key, its stored secrets will not open.
  bool vault_without_key = false;
};

// Checks the backup file at `path` (decrypting it with `passphrase` when it
// is age data) and stages its allowed entries in import_staging, then
// writes the marker import_pending, which the next start acts on. Changes
// no live file. Since that start removes every live data file the backup
// lacks, a backup is staged only when it holds every file its manifest
// lists and a sound database (check_staging). A failure from the archive on leaves no staging folder and
// no marker. An encrypted file without a passphrase fails with
// "BACKUP_ENCRYPTED_NEEDS_PASSPHRASE".
lib::Result<BackupImportResult> import_backup(const std::filesystem::path& path,
                                              const std::optional<std::string>& passphrase);

}  // namespace backup
