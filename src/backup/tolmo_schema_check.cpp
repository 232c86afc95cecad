/*
 * Decides whether an open SQLite database has exactly the schema that its recorded migrations
 * make. The migration records are read first and matched against the known versions, which gives a
 * count; that many migrations are then run in an in-memory database, and the sorted object lists
 * of both databases are compared. Each step needs the result of the one before, and the first
 * failure ends the check. The database under test is read with SELECT statements alone.
 */
#include "backup/tolmo_schema_check.h"

#include <sqlite3.h>

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "db/migration_runner.h"
#include "db/sqlite_handle.h"
#include "db/sqlite_statement.h"
#include "lib/debug_quote.h"

namespace backup {
namespace {

// Names and definitions in a backup are its author's text.
constexpr std::size_t kShownObjectNameBytes = 100;

lib::AppError not_tolmo(const std::string& why) { return lib::AppError::Other{"is not a Tolmo database: " + why}; }

// One object of sqlite_master: its definition is `sql` (none for the
// indexes SQLite makes for a UNIQUE or PRIMARY KEY constraint).
struct SchemaObject {
  std::string type;
  std::string name;
  std::string table;
  std::optional<std::string> sql;
  // Compares the members in the order they are declared. The searches in same_schema look at type
  // and name alone, so these two must stay first for a list sorted by this operator to suit them.
  auto operator<=>(const SchemaObject&) const = default;
};

// The name is cut before it is quoted, so the limit counts bytes of the name itself: one of 250
// bytes shows its first 100, a shorter one is shown whole.
std::string shown(const SchemaObject& object) {
  return object.type + " " + lib::debug_quote(std::string_view(object.name).substr(0, kShownObjectNameBytes));
}

lib::Result<db::SqliteStatement> prepare(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* raw = nullptr;
  const int prepared = sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr);
  db::SqliteStatement statement(raw);
  // The message belongs to the connection and the next call on it may replace it, so it is taken
  // at once.
  if (prepared != SQLITE_OK) return lib::AppError::Other{sqlite3_errmsg(db)};
  return statement;
}

// Every object of the schema in one order (the page numbers where each is
// stored are no part of what it is).
lib::Result<std::vector<SchemaObject>> schema_of(sqlite3* db) {
  auto statement = prepare(db, "SELECT type, name, tbl_name, sql FROM sqlite_master");
  if (!statement) return statement.error();
  std::vector<SchemaObject> objects;
  for (;;) {
    auto step = statement.value().step();
    if (!step) return step.error();
    if (step.value() == db::StepResult::Done) break;
    const db::SqliteStatement& row = statement.value();
    std::optional<std::string> sql;
    // NULL stays apart from text, so an index without a definition equals only another one
    // without.
    if (row.column_type(3) != SQLITE_NULL) sql = row.column_text(3);
    objects.push_back({row.column_text(0), row.column_text(1), row.column_text(2), std::move(sql)});
  }
  // The query promises no row order; the binary searches in same_schema need this one.
  std::ranges::sort(objects);
  return objects;
}

struct Recorded {
  std::int64_t version;
  bool success;
};

lib::Result<std::vector<Recorded>> recorded_migrations(sqlite3* db) {
  const std::string table(db::k_migration_table);
  // Looking for the table first gives a database without one its own message instead of a failed
  // query on the records.
  auto present = prepare(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = '" + table + "'");
  if (!present) return not_tolmo("its schema cannot be read: " + lib::to_string(present.error()));
  auto found = present.value().step();
  if (!found) return not_tolmo("its schema cannot be read: " + lib::to_string(found.error()));
  if (found.value() == db::StepResult::Done) return not_tolmo("it has no migration records");
  // applied_prefix compares record i with known migration i, so the records must come in ascending
  // version order.
  auto statement = prepare(db, "SELECT version, success FROM " + table + " ORDER BY version");
  if (!statement) return not_tolmo("its migration records cannot be read: " + lib::to_string(statement.error()));
  std::vector<Recorded> recorded;
  for (;;) {
    auto step = statement.value().step();
    if (!step) return not_tolmo("its migration records cannot be read: " + lib::to_string(step.error()));
    if (step.value() == db::StepResult::Done) return recorded;
    recorded.push_back({statement.value().column_int64(0), statement.value().column_int64(1) != 0});
  }
}

// How many of `known` (in version order) the records hold: exactly the
// first ones, each recorded as applied, and nothing else.
lib::Result<std::size_t> applied_prefix(const std::vector<Recorded>& recorded,
                                        const std::vector<const db::SqlMigration*>& known) {
  if (recorded.empty()) return not_tolmo("it records none of this build's migrations");
  for (std::size_t i = 0; i < recorded.size(); ++i) {
    const std::int64_t version = recorded[i].version;
    if (!recorded[i].success) return not_tolmo("migration " + std::to_string(version) + " is recorded as failed");
    // Reads the newest known version, so `known` must not be empty; check_tolmo_schema has refused
    // that case.
    if (version > known.back()->version) {
      return not_tolmo("it records migration " + std::to_string(version) +
                       " of a newer build, whose schema this build cannot check");
    }
    // Sorted and matched so far, and not above the newest: known[i] exists.
    if (version < known[i]->version) {
      return not_tolmo("it records migration " + std::to_string(version) + ", unknown to this build");
    }
    // With known versions 1, 2, 3 and records 1, 3, the second record is 3 while known[1] is 2, so
    // migration 2 is named as the gap.
    if (version > known[i]->version) {
      return not_tolmo("it records migration " + std::to_string(version) + " but not migration " +
                       std::to_string(known[i]->version) + " before it");
    }
  }
  return recorded.size();
}

// The schema that the first `count` migrations make in an empty database.
lib::Result<std::vector<SchemaObject>> made_by(const std::vector<const db::SqlMigration*>& known,
                                               std::size_t count) {
  auto scratch = db::SqliteHandle::open(":memory:", db::OpenMode::CreateIfMissing);
  if (!scratch) return scratch.error();
  std::vector<db::SqlMigration> first;
  // The runner is given the migrations themselves, in version order, while `known` holds pointers,
  // so the first `count` are copied.
  for (std::size_t i = 0; i < count; ++i) first.push_back(*known[i]);
  if (auto applied = db::apply_migrations(scratch.value(), first); !applied) return applied.error();
  return schema_of(scratch.value().get());
}

// The first object in which the two sorted schemas differ.
lib::Result<void> same_schema(const std::vector<SchemaObject>& found, const std::vector<SchemaObject>& made,
                              std::size_t applied) {
  // Leaving out table and definition lets an object meet its namesake even when they differ, so a
  // changed definition is told apart from an object that no migration makes.
  const auto by_name = [](const SchemaObject& a, const SchemaObject& b) {
    return std::tie(a.type, a.name) < std::tie(b.type, b.name);
  };
  for (const SchemaObject& object : found) {
    const auto it = std::ranges::lower_bound(made, object, by_name);
    // lower_bound gives the first object not ordered before the one sought, which may be the end
    // or a different name.
    if (it == made.end() || it->type != object.type || it->name != object.name) {
      return not_tolmo("it holds " + shown(object) + ", which no Tolmo migration makes");
    }
    if (*it != object) {
      return not_tolmo("its " + shown(object) + " is defined otherwise than Tolmo's migrations make it");
    }
  }
  // A missing table is named before the indexes and triggers that went with it.
  for (const bool tables : {true, false}) {
    // "index" sorts before "table", so a single pass over `made` would name a lost table's index
    // first; the first pass takes tables alone, the second everything else.
    for (const SchemaObject& object : made) {
      if ((object.type == "table") != tables || std::ranges::binary_search(found, object, by_name)) continue;
      return not_tolmo("it lacks " + shown(object) + ", which its " + std::to_string(applied) +
                       " recorded migrations make");
    }
  }
  return {};
}

}  // namespace

lib::Result<void> check_tolmo_schema(sqlite3* db, std::span<const db::SqlMigration> migrations) {
  std::vector<const db::SqlMigration*> known;
  // Sorting pointers leaves the caller's span in its own order; they point into it, so it must
  // stay alive until the check returns.
  for (const db::SqlMigration& migration : migrations) known.push_back(&migration);
  std::ranges::sort(known, {}, &db::SqlMigration::version);
  if (known.empty()) return lib::AppError::Other{"this build knows no migrations"};
  auto recorded = recorded_migrations(db);
  if (!recorded) return recorded.error();
  auto applied = applied_prefix(recorded.value(), known);
  if (!applied) return applied.error();
  auto made = made_by(known, applied.value());
  // A failure here comes from running this build's own migrations and says nothing about the
  // backup, so it is not worded as a foreign database.
  if (!made) return lib::AppError::Other{"cannot be checked: " + lib::to_string(made.error())};
  auto found = schema_of(db);
  if (!found) return not_tolmo("its schema cannot be read: " + lib::to_string(found.error()));
  return same_schema(found.value(), made.value(), applied.value());
}

}  // namespace backup
