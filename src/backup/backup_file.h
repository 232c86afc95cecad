#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "backup/zip_archive.h"
#include "lib/result.h"

namespace backup {

// The archive that a backup file chosen for import holds.
struct OpenedBackup {
  ZipArchive archive;
  // The file was age data.
  bool encrypted = false;
};

// Opens the backup file at `path` (a regular file; a link is followed) and
// tells from its first bytes what it is: age data (the version line
// "age-encryption.org/v1") is decrypted with `passphrase` into an unnamed
// file in `spool_dir`, which is gone once the archive is closed; a zip
// archive is opened where it is. Anything else fails at once with
// AppError::Other "not a valid backup archive: neither an age file nor a
// zip archive". Neither the file nor its plaintext is ever held whole: it
// is read and decrypted a chunk at a time, and an archive of more than 4
// GiB (no entry of ours may need zip64) is refused. Encrypted data without
// a passphrase fails with "BACKUP_ENCRYPTED_NEEDS_PASSPHRASE" before
// anything is written; decryption failures are the age errors.
lib::Result<OpenedBackup> open_backup_file(const std::filesystem::path& path,
                                           const std::optional<std::string>& passphrase,
                                           const std::filesystem::path& spool_dir);

}  // namespace backup
