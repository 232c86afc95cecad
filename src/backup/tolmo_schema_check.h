#pragma once

#include <span>

#include "db/sql_migration.h"
#include "lib/result.h"

struct sqlite3;

namespace backup {

// Whether an SQLite database is one of this application's, so that a
// backup holding another program's database cannot replace the live one
// (the next start would migrate it into an empty one). It must record
// migrations in its migration table, without a failure and without a gap
// from the first of `migrations` on (versions above the newest of them are
// a newer build's and allowed), and hold every table, with every column,
// that the recorded ones of `migrations` create. A database that recorded
// fewer migrations than this build has is fine: the migration runner
// brings it forward. Fails with AppError::Other naming what is missing.
lib::Result<void> check_tolmo_schema(sqlite3* db, std::span<const db::SqlMigration> migrations);

}  // namespace backup
