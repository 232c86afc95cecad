#pragma once

#include <cstdint>

#include "db/sql_migration.h"

namespace db_compat {

// Stands in for a migration that a newer build recorded: a lone SQL comment,
// since migrations are append-only and that build's schema is already there.
db::SqlMigration placeholder_migration(std::int64_t version);

}  // namespace db_compat
