#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lib/result.h"

namespace backup {

// Writes every data file of the data directory that exists, a consistent
// copy of the database among them, and the vault's boot key into one
// backup file at `path`: a zip archive with manifest.json first, encrypted
// as a whole with `passphrase` in the age format when that is not empty.
// The file is written beside `path` under a temporary name, owner-only
// (0600), and renamed over it once complete, so a failed export leaves an
// earlier file at `path` as it was. Changes nothing in the data directory.
lib::Result<void> export_backup(const std::filesystem::path& path, const std::optional<std::string>& passphrase,
                                std::string_view app_version);

}  // namespace backup
