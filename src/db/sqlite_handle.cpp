/*
 * Opens and configures one SQLite connection and turns its result codes into lib::Result errors.
 * Opening follows a fixed order: result codes and busy timeout, then the schema guards, then WAL;
 * a failure on the way drops the handle, which closes the connection. Scripts go through exec,
 * while prepare hands a single compiled statement to a SqliteStatement, and the foreign key calls
 * are built on these two.
 */
#include "db/sqlite_handle.h"

#include <sqlite3.h>

#include <limits>
#include <string>

#include "db/sqlite_error.h"

namespace db {

// With statements still unfinalized, sqlite3_close_v2 defers the real close until the last one is
// finalized, so a SqliteStatement may outlive its handle.
void SqliteHandle::Closer::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

lib::Result<SqliteHandle> SqliteHandle::open(const std::filesystem::path& file, OpenMode mode) {
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX;
  if (mode == OpenMode::CreateIfMissing) {
    flags |= SQLITE_OPEN_CREATE;
  }
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
  // SQLite can hand back a connection even when opening fails, so the handle takes ownership
  // before rc is checked. The error below reads its message first, and the connection closes
  // afterwards.
  SqliteHandle handle(raw);
  if (rc != SQLITE_OK) {
    return sqlite_error(raw, "open " + file.string());
  }
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, static_cast<int>(k_busy_timeout.count()));
  if (auto guarded = handle.guard_schema(); !guarded) return guarded.error();
  if (auto wal = handle.exec("PRAGMA journal_mode = WAL;", "switch to WAL journal"); !wal) {
    return wal.error();
  }
  return handle;
}

lib::Result<void> SqliteHandle::exec(std::string_view script, std::string_view what) {
  // A string_view need not end in a zero byte, which sqlite3_exec requires, so the script is
  // copied.
  std::string text(script);
  char* message = nullptr;
  if (sqlite3_exec(db_.get(), text.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    // The message is copied before sqlite3_free releases it.
    std::string reason = message != nullptr ? message : sqlite3_errmsg(db_.get());
    sqlite3_free(message);
    return database_error(std::string(what) + ": " + reason);
  }
  return {};
}

lib::Result<SqliteStatement> SqliteHandle::prepare(std::string_view sql) {
  // SQLite takes the length as an int; a larger size would not survive the cast below.
  if (sql.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return database_error("the query is too long");
  }
  sqlite3_stmt* raw = nullptr;
  const char* tail = nullptr;
  if (sqlite3_prepare_v2(db_.get(), sql.data(), static_cast<int>(sql.size()), &raw, &tail) != SQLITE_OK) {
    return sqlite_error(db_.get(), "prepare statement");
  }
  SqliteStatement statement(raw);
  // Blank or comment-only text compiles with SQLITE_OK but yields no statement.
  if (raw == nullptr) {
    return database_error("the query holds no statement");
  }
  // Whatever follows must compile to nothing (blanks, comments, semicolons),
  // so a second statement is never silently dropped.
  std::string_view rest(tail, static_cast<std::size_t>(sql.data() + sql.size() - tail));
  // For "SELECT 1; SELECT 2" the rest is " SELECT 2", which compiles to a statement and is
  // refused. A rest that fails to compile is refused with the same error.
  sqlite3_stmt* next = nullptr;
  if (!rest.empty()) {
    int rc = sqlite3_prepare_v2(db_.get(), rest.data(), static_cast<int>(rest.size()), &next, nullptr);
    SqliteStatement second(next);
    if (rc != SQLITE_OK || next != nullptr) {
      return database_error("the query holds more than one statement");
    }
  }
  return statement;
}

std::int64_t SqliteHandle::changes() const { return sqlite3_changes64(db_.get()); }

std::int64_t SqliteHandle::total_changes() const { return sqlite3_total_changes64(db_.get()); }

std::int64_t SqliteHandle::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_.get()); }

void SqliteHandle::set_last_insert_rowid(std::int64_t rowid) { sqlite3_set_last_insert_rowid(db_.get(), rowid); }

bool SqliteHandle::in_transaction() const { return sqlite3_get_autocommit(db_.get()) == 0; }

lib::Result<bool> SqliteHandle::foreign_keys_enabled() {
  auto statement = prepare("PRAGMA foreign_keys;");
  if (!statement) {
    return statement.error();
  }
  auto step = statement.value().step();
  if (!step) {
    return step.error();
  }
  // A SQLite build without foreign key support returns no row, which reads as false.
  return step.value() == StepResult::Row && statement.value().column_int64(0) != 0;
}

lib::Result<void> SqliteHandle::set_foreign_keys(bool enabled) {
  return exec(enabled ? "PRAGMA foreign_keys = ON;" : "PRAGMA foreign_keys = OFF;", "set foreign key enforcement");
}

lib::Result<void> SqliteHandle::guard_schema() {
  if (auto on = set_db_config(SQLITE_DBCONFIG_DEFENSIVE, true, "defensive mode"); !on) return on;
  return set_db_config(SQLITE_DBCONFIG_TRUSTED_SCHEMA, false, "trusted schema");
}

lib::Result<void> SqliteHandle::set_db_config(int option, bool enabled, std::string_view what) {
  // SQLite writes the setting now in force here. It must match the request, and -1 matches neither
  // 0 nor 1.
  int now = -1;
  if (sqlite3_db_config(db_.get(), option, enabled ? 1 : 0, &now) != SQLITE_OK || now != (enabled ? 1 : 0)) {
    return sqlite_error(db_.get(), std::string(enabled ? "turn on " : "turn off ") + std::string(what));
  }
  return {};
}

void SqliteHandle::set_authorizer(Authorizer check, void* context) { sqlite3_set_authorizer(db_.get(), check, context); }

void SqliteHandle::set_progress_handler(int instructions, ProgressCheck check, void* context) {
  sqlite3_progress_handler(db_.get(), instructions, check, context);
}

void SqliteHandle::set_limit(int limit, int value) { sqlite3_limit(db_.get(), limit, value); }

int SqliteHandle::last_error_code() const { return sqlite3_errcode(db_.get()); }

}  // namespace db
