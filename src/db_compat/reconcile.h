#pragma once

#include <filesystem>
#include <span>
#include <vector>

#include "db/sql_migration.h"
#include "lib/result.h"

namespace db_compat {

// Makes an existing database openable with `known` (this build's migrations):
// rewrites the recorded checksums of the known versions to the digests of
// their texts here, and for every recorded version newer than all of them
// writes the checksum of its placeholder and returns that placeholder, in
// ascending version order. Changes only the checksum column of recorded rows;
// a database without a migration table is left alone. Never creates the file.
lib::Result<std::vector<db::SqlMigration>> reconcile(const std::filesystem::path& db_file,
                                                     std::span<const db::SqlMigration> known);

}  // namespace db_compat
