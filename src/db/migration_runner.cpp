/*
 * Brings a database up to date with a list of SQL migrations and records each one with its
 * checksum. apply_migrations sorts the list, checks the existing records against it, and then runs
 * the pending migrations in version order, each in its own transaction. The record is written in
 * the same transaction as the migration's changes, so both are kept or neither is. Foreign key
 * enforcement is switched off for the whole run and put back afterwards.
 */
#include "db/migration_runner.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "db/sha384.h"
#include "db/sqlite_error.h"

namespace db {
namespace {

// SQL parameters can stand for values but not for table names, so the name is spliced into the
// text.
std::string table_sql(std::string_view before, std::string_view after) {
  return std::string(before) + std::string(k_migration_table) + std::string(after);
}

lib::Result<void> create_migration_table(SqliteHandle& db) {
  return db.exec(table_sql("CREATE TABLE IF NOT EXISTS ",
                           " ("
                           "version BIGINT PRIMARY KEY, "
                           "description TEXT NOT NULL, "
                           "installed_on TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP, "
                           "success BOOLEAN NOT NULL, "
                           "checksum BLOB NOT NULL, "
                           "execution_time BIGINT NOT NULL);"),
                 "create the migration table");
}

lib::Result<std::vector<const SqlMigration*>> in_version_order(std::span<const SqlMigration> migrations) {
  std::vector<const SqlMigration*> sorted;
  for (const SqlMigration& migration : migrations) {
    // Points into the caller's list, which must outlive the sorted vector.
    sorted.push_back(&migration);
  }
  std::ranges::sort(sorted, {}, &SqlMigration::version);
  // After sorting, equal versions are neighbours: 3, 1, 3 becomes 1, 3, 3, and the last pair is
  // caught.
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    if (sorted[i]->version == sorted[i - 1]->version) {
      return database_error("the migration list holds version " + std::to_string(sorted[i]->version) + " twice");
    }
  }
  return sorted;
}

const SqlMigration* find_version(const std::vector<const SqlMigration*>& sorted, std::int64_t version) {
  // Needs the order made by in_version_order. Looking for 2 among 1 and 3 lands on 3, so the
  // version is compared again before it counts as found.
  auto it = std::ranges::lower_bound(sorted, version, {}, &SqlMigration::version);
  return it != sorted.end() && (*it)->version == version ? *it : nullptr;
}

// Each recorded migration must have succeeded, still be in the list and have the same text. The
// first mismatch stops the run.
lib::Result<void> check_recorded(const RecordedMigrations& recorded, const std::vector<const SqlMigration*>& sorted) {
  for (const auto& [version, record] : recorded) {
    std::string name = "migration " + std::to_string(version);
    if (!record.success) {
      return database_error(name + " is recorded as failed; the database needs repair");
    }
    const SqlMigration* known = find_version(sorted, version);
    if (known == nullptr) {
      return database_error(name + " was applied before but is missing from this build's migrations");
    }
    auto digest = sha384(known->sql);
    if (!digest) {
      return digest.error();
    }
    // The digest covers the whole SQL text, so even a changed space in a migration that was
    // already applied is reported.
    if (!std::ranges::equal(digest.value(), record.checksum)) {
      return database_error(name + " (" + known->description +
                            ") was applied with a different text (checksum mismatch)");
    }
  }
  return {};
}

lib::Result<void> record(SqliteHandle& db, const SqlMigration& migration, const Sha384Digest& checksum,
                         std::chrono::nanoseconds elapsed) {
  auto statement = db.prepare(table_sql("INSERT INTO ",
                                        " (version, description, success, checksum, execution_time) "
                                        "VALUES (:version, :description, TRUE, :checksum, :execution_time);"));
  if (!statement) {
    return statement.error();
  }
  SqliteStatement& insert = statement.value();
  // All four binds run before the loop looks at them; the first failure in this order is returned.
  for (auto bound : {insert.bind(":version", migration.version), insert.bind(":description", migration.description),
                     insert.bind(":checksum", std::span<const unsigned char>(checksum)),
                     insert.bind(":execution_time", static_cast<std::int64_t>(elapsed.count()))}) {
    if (!bound) {
      return bound.error();
    }
  }
  auto step = insert.step();
  if (!step) {
    return step.error();
  }
  return {};
}

// Runs inside the migration's write transaction. Another connection may have
// applied the migration since the records were first read (two windows opening
// a new database at once); under the write lock the records are current.
lib::Result<void> apply_unless_recorded(SqliteHandle& db, const SqlMigration& migration,
                                        const std::vector<const SqlMigration*>& sorted, const std::string& name) {
  auto recorded = read_recorded(db);
  if (!recorded) {
    return recorded.error();
  }
  // Another connection got here first. Its record is checked like the older ones, and the SQL is
  // not run a second time.
  if (recorded.value().contains(migration.version)) {
    return check_recorded(recorded.value(), sorted);
  }
  auto checksum = sha384(migration.sql);
  if (!checksum) {
    return checksum.error();
  }
  auto started = std::chrono::steady_clock::now();
  if (auto ran = db.exec(migration.sql, name); !ran) {
    return ran;
  }
  // The time is taken before record runs, so it covers the migration's SQL alone, in nanoseconds.
  return record(db, migration, checksum.value(), std::chrono::steady_clock::now() - started);
}

lib::Result<void> apply_in_transaction(SqliteHandle& db, const SqlMigration& migration,
                                       const std::vector<const SqlMigration*>& sorted) {
  std::string name = "apply migration " + std::to_string(migration.version) + " (" + migration.description + ")";
  // IMMEDIATE takes the write lock at once. A plain BEGIN would wait until the first write, and
  // the records read before it could be out of date.
  if (auto begun = db.exec("BEGIN IMMEDIATE;", name); !begun) {
    return begun;
  }
  lib::Result<void> outcome = apply_unless_recorded(db, migration, sorted, name);
  // A failed COMMIT becomes the outcome too, and so reaches the rollback below if the transaction
  // is still open.
  if (outcome) {
    outcome = db.exec("COMMIT;", name);
  }
  // SQLite ends the transaction itself after some failures; roll back only
  // when it is still open. The first failure is the one reported.
  if (!outcome && db.in_transaction()) {
    (void)db.exec("ROLLBACK;", name);
  }
  return outcome;
}

lib::Result<void> apply_pending(SqliteHandle& db, const std::vector<const SqlMigration*>& sorted,
                                const RecordedMigrations& recorded) {
  for (const SqlMigration* migration : sorted) {
    // These records were read before any lock was taken, so this only skips known work;
    // apply_unless_recorded looks again.
    if (recorded.contains(migration->version)) {
      continue;
    }
    // Stops at the first failure. Migrations committed before it stay applied, and a later run
    // continues from there.
    if (auto applied = apply_in_transaction(db, *migration, sorted); !applied) {
      return applied;
    }
  }
  return {};
}

}  // namespace

lib::Result<RecordedMigrations> read_recorded(SqliteHandle& db) {
  auto statement = db.prepare(table_sql("SELECT version, success, checksum FROM ", " ORDER BY version;"));
  if (!statement) {
    return statement.error();
  }
  RecordedMigrations recorded;
  for (;;) {
    auto step = statement.value().step();
    if (!step) {
      return step.error();
    }
    if (step.value() == StepResult::Done) {
      return recorded;
    }
    const SqliteStatement& row = statement.value();
    auto checksum = row.column_blob(2);
    // SQLite stores booleans as integers, so anything but 0 counts as success.
    recorded[row.column_int64(0)] = {row.column_int64(1) != 0, {checksum.begin(), checksum.end()}};
  }
}

// The list is checked for duplicates before the database is touched, and the old records are
// checked before any migration runs.
lib::Result<void> apply_migrations(SqliteHandle& db, std::span<const SqlMigration> migrations) {
  auto sorted = in_version_order(migrations);
  if (!sorted) {
    return sorted.error();
  }
  if (auto created = create_migration_table(db); !created) {
    return created;
  }
  auto recorded = read_recorded(db);
  if (!recorded) {
    return recorded.error();
  }
  if (auto checked = check_recorded(recorded.value(), sorted.value()); !checked) {
    return checked;
  }
  // PRAGMA foreign_keys is ignored inside a transaction, so it is switched
  // here, around the per-migration transactions.
  auto enforced = db.foreign_keys_enabled();
  // The earlier setting is remembered because it is restored as it was, not simply switched on.
  if (!enforced) {
    return enforced.error();
  }
  if (auto off = db.set_foreign_keys(false); !off) {
    return off;
  }
  lib::Result<void> applied = apply_pending(db, sorted.value(), recorded.value());
  // Runs even when a migration failed, so that the connection gets its setting back.
  lib::Result<void> restored = db.set_foreign_keys(enforced.value());
  // A migration failure takes precedence; a failed restore is reported only when all migrations
  // went through.
  return applied ? restored : applied;
}

}  // namespace db
