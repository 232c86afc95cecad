/*
 * Builds a migration from its version number alone, so the same version gives the same text, and
 * thus the same digest, on each call.
 */
#include "db_compat/placeholder_migration.h"

#include <string>

namespace db_compat {

db::SqlMigration placeholder_migration(std::int64_t version) {
  std::string number = std::to_string(version);
  return {
      .version = version,
      .description = "future_v" + number + "_placeholder",
      .sql = "-- migration " + number +
             " applied by a newer Tolmo build; schema is already in place (migrations are append-only)",
      .kind = db::MigrationKind::Up,
  };
}

}  // namespace db_compat
