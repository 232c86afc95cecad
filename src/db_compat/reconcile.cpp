/*
 * Brings the checksums recorded in a database file into line with the migration texts this build
 * presents. reconcile reads the records once, then hands them to write_checksum for each known
 * version and after that for each newer one. The first error ends the run; a repeated run skips
 * the versions whose checksum already matches.
 */
#include "db_compat/reconcile.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

#include "db/migration_runner.h"
#include "db/sha384.h"
#include "db/sqlite_handle.h"
#include "db_compat/placeholder_migration.h"

namespace db_compat {
namespace {

// The table name is joined in as text because SQL parameters can stand for values, not for
// identifiers.
std::string table_sql(std::string_view before, std::string_view after) {
  return std::string(before) + std::string(db::k_migration_table) + std::string(after);
}

lib::Result<bool> has_migration_table(db::SqliteHandle& db) {
  auto statement = db.prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name = :name;");
  if (!statement) {
    return statement.error();
  }
  if (auto bound = statement.value().bind(":name", std::string_view(db::k_migration_table)); !bound) {
    return bound.error();
  }
  auto step = statement.value().step();
  if (!step) {
    return step.error();
  }
  return step.value() == db::StepResult::Row;
}

// Rewrites a recorded checksum only where it differs: a start whose records
// already match only reads, so another connection's open write cannot hold
// it up (an UPDATE takes the write lock even when it changes nothing).
lib::Result<void> write_checksum(db::SqliteHandle& db, const db::RecordedMigrations& recorded, std::int64_t version,
                                 std::string_view sql) {
  // A version without a record has no checksum to correct, so this is a success.
  const auto found = recorded.find(version);
  if (found == recorded.end()) {
    return {};
  }
  auto digest = db::sha384(sql);
  if (!digest) {
    return digest.error();
  }
  if (std::ranges::equal(found->second.checksum, digest.value())) {
    return {};
  }
  auto statement = db.prepare(table_sql("UPDATE ", " SET checksum = :checksum WHERE version = :version;"));
  if (!statement) {
    return statement.error();
  }
  db::SqliteStatement& update = statement.value();
  // Both binds run while the list is built; the loop then returns the first error among them.
  for (auto bound :
       {update.bind(":checksum", std::span<const unsigned char>(digest.value())), update.bind(":version", version)}) {
    if (!bound) {
      return bound;
    }
  }
  auto step = update.step();
  if (!step) {
    return step.error();
  }
  return {};
}

}  // namespace

lib::Result<std::vector<db::SqlMigration>> reconcile(const std::filesystem::path& db_file,
                                                     std::span<const db::SqlMigration> known) {
  // Should the file vanish after the caller's check, this mode gives an error instead of an empty
  // new database.
  auto handle = db::SqliteHandle::open(db_file, db::OpenMode::ExistingOnly);
  if (!handle) {
    return handle.error();
  }
  db::SqliteHandle& db = handle.value();
  auto has_table = has_migration_table(db);
  if (!has_table) {
    return has_table.error();
  }
  std::vector<db::SqlMigration> placeholders;
  // Has to come before read_recorded, which needs the table.
  if (!has_table.value()) {
    return placeholders;
  }
  auto recorded = db::read_recorded(db);
  if (!recorded) {
    return recorded.error();
  }
  // Stays 0 if `known` is empty, and then each recorded version above 0 gets a placeholder.
  std::int64_t newest_known = 0;
  for (const db::SqlMigration& migration : known) {
    if (auto written = write_checksum(db, recorded.value(), migration.version, migration.sql); !written) {
      return written.error();
    }
    newest_known = std::max(newest_known, migration.version);
  }
  // upper_bound starts strictly after the newest known version: with 9 known and 1 to 11 recorded,
  // it visits 10 and 11. A recorded version below 9 that `known` lacks gets no placeholder.
  for (auto newer = recorded.value().upper_bound(newest_known); newer != recorded.value().end(); ++newer) {
    db::SqlMigration placeholder = placeholder_migration(newer->first);
    // The digest is taken from the very text that is returned, so record and list agree.
    if (auto written = write_checksum(db, recorded.value(), newer->first, placeholder.sql); !written) {
      return written.error();
    }
    placeholders.push_back(std::move(placeholder));
  }
  return placeholders;
}

}  // namespace db_compat
