#pragma once

#include <filesystem>
#include <set>
#include <string>

#include "backup/manifest.h"
#include "lib/result.h"

namespace backup {

// Whether a staged backup may replace the live data at the next start,
// which removes every live data file the backup lacks: each file its
// manifest lists was staged, and it holds a sound database
// (check_backup_database). Fails with AppError::Other "backup is
// incomplete: …", "backup holds no database (tolmo.db) …" or the
// database's own failure.
lib::Result<void> check_staging(const Manifest& manifest, const std::set<std::string>& staged,
                                const std::filesystem::path& staging);

}  // namespace backup
