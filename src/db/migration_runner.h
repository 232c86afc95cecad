#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string_view>
#include <vector>

#include "db/sql_migration.h"
#include "db/sqlite_handle.h"
#include "lib/result.h"

namespace db {

// Where the runner records applied migrations, inside the database itself.
inline constexpr std::string_view k_migration_table = "_tolmo_migrations";

// A migration as the database records it.
struct RecordedMigration {
  bool success;
  std::vector<unsigned char> checksum;
};

using RecordedMigrations = std::map<std::int64_t, RecordedMigration>;

// Every recorded migration, by version.
lib::Result<RecordedMigrations> read_recorded(SqliteHandle& db);

// Brings the database up to `migrations`: every version not yet recorded runs
// in version order, each in a transaction of its own, and is recorded with the
// SHA-384 checksum of its text. Refuses, before applying anything, when the
// database records a version the list lacks, a checksum that differs from the
// list's, or a failed migration. Foreign-key enforcement is off while migrations run
// (a table rebuild would otherwise cascade into its children) and is restored
// afterwards.
lib::Result<void> apply_migrations(SqliteHandle& db, std::span<const SqlMigration> migrations);

}  // namespace db
