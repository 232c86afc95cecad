#pragma once

#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "db/sql_migration.h"
#include "lib/result.h"

namespace db_compat {

// Receives one diagnostic line without its line end; start-up passes lib::log_line.
using LogLine = std::function<void(std::string_view)>;

// The migration list start-up registers with the SQL bridge: this build's
// migrations, followed by placeholders for the versions a newer build recorded
// in `tolmo.db` inside `data_dir`. Every failure only degrades to the plain
// list and is logged as one "[db-compat]" line; a missing database file is not
// a failure.
std::vector<db::SqlMigration> startup_migrations(const lib::Result<std::filesystem::path>& data_dir,
                                                 const LogLine& log);

}  // namespace db_compat
