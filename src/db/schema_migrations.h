#pragma once

#include <vector>

#include "db/sql_migration.h"

namespace db {

// The application's migrations in version order, compiled in from the
// migrations/ folder.
const std::vector<SqlMigration>& schema_migrations();

}  // namespace db
