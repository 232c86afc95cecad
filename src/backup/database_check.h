#pragma once

#include <filesystem>

#include "lib/result.h"

namespace backup {

// Whether the database file of a staged backup may replace the live one: it
// opens read-only as SQLite (a symbolic link is not followed), holds at
// least one page, passes PRAGMA quick_check and is this application's
// (check_tolmo_schema against this build's migrations). A text file, an
// empty file, a damaged database or another program's fails with
// AppError::Other "backup database tolmo.db is {what is wrong}"; the live
// database would otherwise be replaced by one the next start cannot open
// or would migrate into an empty one.
lib::Result<void> check_backup_database(const std::filesystem::path& path);

}  // namespace backup
