#pragma once

#include <filesystem>

#include "lib/result.h"

namespace backup {

// Whether the database file of a staged backup may replace the live one: it
// opens read-only as SQLite (a symbolic link is not followed), holds at
// least one page and passes PRAGMA quick_check. A text file, an empty file
// or a damaged database fails with AppError::Other "backup database
// tolmo.db is {what is wrong}"; the live database would otherwise be
// replaced by one the next start cannot open.
lib::Result<void> check_backup_database(const std::filesystem::path& path);

}  // namespace backup
