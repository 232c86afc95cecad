#pragma once

#include <span>

#include "db/sql_migration.h"
#include "lib/result.h"

struct sqlite3;

namespace backup {

// Whether an SQLite database is one of this application's, made by its
// migrations and by nothing else, so that a backup can neither hold another
// program's database (the next start would migrate it into an empty one)
// nor plant objects that run later (a trigger on every write or start, a
// view, a column default or CHECK that redirects or blocks what the page
// stores). It must record, without a failure, exactly the first k of
// `migrations` for some k of at least 1 (an older build's database, which
// the migration runner brings forward, or this build's), and its whole
// schema, every object of sqlite_master with its full definition, must be
// the one that those k migrations make, as they make it when applied to an
// empty database. Fails with AppError::Other "is not a Tolmo database: {why}"
// naming the first object or record that differs.
lib::Result<void> check_tolmo_schema(sqlite3* db, std::span<const db::SqlMigration> migrations);

}  // namespace backup
