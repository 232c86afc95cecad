/*
 * Assembles the migration list, built-in entries first and reconcile's placeholders behind them.
 * reconcile also rewrites checksums in the file, so this belongs before the database is opened
 * with the list.
 */
#include "db_compat/startup_migrations.h"

#include <string>
#include <system_error>

#include "db/schema_migrations.h"
#include "db_compat/reconcile.h"

namespace db_compat {

std::vector<db::SqlMigration> startup_migrations(const lib::Result<std::filesystem::path>& data_dir,
                                                 const LogLine& log) {
  // A copy, so appended placeholders do not reach the built-in list.
  std::vector<db::SqlMigration> migrations = db::schema_migrations();
  if (!data_dir) {
    log("[db-compat] resolve db path failed: " + lib::to_string(data_dir.error()));
    return migrations;
  }
  std::filesystem::path db_file = data_dir.value() / "tolmo.db";
  std::error_code unreadable;
  // The error_code overload does not throw; a path that cannot be examined is treated like a
  // missing file.
  if (!std::filesystem::exists(db_file, unreadable) || unreadable) {
    return migrations;
  }
  auto placeholders = reconcile(db_file, migrations);
  if (!placeholders) {
    log("[db-compat] reconcile failed: " + lib::to_string(placeholders.error()) +
        "; opening with known migrations only");
    return migrations;
  }
  // Placeholders arrive in ascending order and lie above the known versions, so appending keeps
  // the list sorted.
  for (db::SqlMigration& placeholder : placeholders.value()) {
    log("[db-compat] DB has migration " + std::to_string(placeholder.version) +
        " from a newer build; registering placeholder so init can proceed");
    migrations.push_back(std::move(placeholder));
  }
  return migrations;
}

}  // namespace db_compat
