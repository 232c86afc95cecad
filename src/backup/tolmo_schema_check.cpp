#include "backup/tolmo_schema_check.h"

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "backup/sqlite_connection.h"
#include "db/migration_runner.h"
#include "db/sqlite_statement.h"

namespace backup {
namespace {

using Tables = std::map<std::string, std::set<std::string>>;

lib::AppError not_tolmo(const std::string& why) { return lib::AppError::Other{"is not a Tolmo database: " + why}; }

// The rows of a query's first column, as texts; `parameter` binds ?1.
lib::Result<std::vector<std::string>> first_column(sqlite3* db, const std::string& sql,
                                                   const std::string* parameter = nullptr) {
  sqlite3_stmt* raw = nullptr;
  const int prepared = sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr);
  db::SqliteStatement statement(raw);
  if (prepared != SQLITE_OK) return lib::AppError::Other{sqlite3_errmsg(db)};
  if (parameter != nullptr) {
    if (auto bound = statement.bind_at(1, std::string_view(*parameter)); !bound) return bound.error();
  }
  std::vector<std::string> values;
  for (;;) {
    auto step = statement.step();
    if (!step) return step.error();
    if (step.value() == db::StepResult::Done) return values;
    values.push_back(statement.column_text(0));
  }
}

// Every ordinary table with its column names.
lib::Result<Tables> tables_of(sqlite3* db) {
  auto names = first_column(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
                                "ESCAPE '\\'");
  if (!names) return names.error();
  Tables tables;
  for (const std::string& name : names.value()) {
    auto columns = first_column(db, "SELECT name FROM pragma_table_info(?1)", &name);
    if (!columns) return columns.error();
    tables[name] = {columns.value().begin(), columns.value().end()};
  }
  return tables;
}

struct Recorded {
  std::int64_t version;
  bool success;
};

lib::Result<std::vector<Recorded>> recorded_migrations(sqlite3* db) {
  const std::string table(db::k_migration_table);
  auto present = first_column(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?1", &table);
  if (!present) return present.error();
  if (present.value().empty()) return not_tolmo("it has no migration records");
  sqlite3_stmt* raw = nullptr;
  const std::string sql = "SELECT version, success FROM " + table + " ORDER BY version";
  const int prepared = sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr);
  db::SqliteStatement statement(raw);
  if (prepared != SQLITE_OK) return not_tolmo(std::string("its migration records cannot be read: ") + sqlite3_errmsg(db));
  std::vector<Recorded> recorded;
  for (;;) {
    auto step = statement.step();
    if (!step) return not_tolmo("its migration records cannot be read: " + lib::to_string(step.error()));
    if (step.value() == db::StepResult::Done) return recorded;
    recorded.push_back({statement.column_int64(0), statement.column_int64(1) != 0});
  }
}

// How many of `known` (in version order) the records hold: they must be
// the first ones, each recorded as applied.
lib::Result<std::size_t> applied_prefix(const std::vector<Recorded>& recorded,
                                        const std::vector<const db::SqlMigration*>& known) {
  for (const Recorded& record : recorded) {
    if (!record.success) return not_tolmo("migration " + std::to_string(record.version) + " is recorded as failed");
  }
  std::size_t applied = 0;
  for (const db::SqlMigration* migration : known) {
    const bool found = std::ranges::any_of(recorded, [&](const Recorded& r) { return r.version == migration->version; });
    if (!found) break;
    ++applied;
  }
  if (applied == 0) return not_tolmo("it records none of this build's migrations");
  const std::int64_t newest_known = known.back()->version;
  for (const Recorded& record : recorded) {
    if (record.version > newest_known) continue;  // a newer build's; it only adds to the schema
    const bool is_known = std::ranges::any_of(known, [&](const auto* m) { return m->version == record.version; });
    if (!is_known) return not_tolmo("it records migration " + std::to_string(record.version) + ", unknown to this build");
    if (record.version > known[applied - 1]->version) {
      return not_tolmo("it records migration " + std::to_string(record.version) + " but not migration " +
                       std::to_string(known[applied]->version) + " before it");
    }
  }
  return applied;
}

// The tables that the first `count` migrations make, built in memory.
lib::Result<Tables> expected_tables(const std::vector<const db::SqlMigration*>& known, std::size_t count) {
  auto scratch = open_connection(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY);
  if (!scratch) return scratch.error();
  for (std::size_t i = 0; i < count; ++i) {
    char* message = nullptr;
    if (sqlite3_exec(scratch.value().get(), known[i]->sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      std::string why = message != nullptr ? message : "unknown error";
      sqlite3_free(message);
      return lib::AppError::Other{"this build's migration " + std::to_string(known[i]->version) + " fails: " + why};
    }
  }
  return tables_of(scratch.value().get());
}

lib::Result<void> holds_tables(const Tables& found, const Tables& expected) {
  for (const auto& [table, columns] : expected) {
    const auto it = found.find(table);
    if (it == found.end()) return not_tolmo("it has no table " + table);
    for (const std::string& column : columns) {
      if (!it->second.contains(column)) return not_tolmo("its table " + table + " has no column " + column);
    }
  }
  return {};
}

}  // namespace

lib::Result<void> check_tolmo_schema(sqlite3* db, std::span<const db::SqlMigration> migrations) {
  std::vector<const db::SqlMigration*> known;
  for (const db::SqlMigration& migration : migrations) known.push_back(&migration);
  std::ranges::sort(known, {}, &db::SqlMigration::version);
  if (known.empty()) return lib::AppError::Other{"this build knows no migrations"};
  auto recorded = recorded_migrations(db);
  if (!recorded) return recorded.error();
  auto applied = applied_prefix(recorded.value(), known);
  if (!applied) return applied.error();
  auto expected = expected_tables(known, applied.value());
  if (!expected) return lib::AppError::Other{"cannot be checked: " + lib::to_string(expected.error())};
  auto found = tables_of(db);
  if (!found) return not_tolmo("its tables cannot be listed: " + lib::to_string(found.error()));
  return holds_tables(found.value(), expected.value());
}

}  // namespace backup
