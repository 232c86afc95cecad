#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

#include "db/sqlite_statement.h"
#include "lib/result.h"

struct sqlite3;

namespace db {

enum class OpenMode {
  CreateIfMissing,
  // Fails when the file does not exist instead of creating an empty database.
  ExistingOnly,
};

// How long a statement waits for another connection's lock before failing.
inline constexpr std::chrono::milliseconds k_busy_timeout{5000};

// One SQLite connection in WAL mode, closed when it goes away. It is opened
// with SQLite's defensive settings (guard_schema): whatever the file holds,
// its schema can neither be rewritten directly nor run functions with side
// effects from a view, trigger, default or CHECK.
class SqliteHandle {
 public:
  static lib::Result<SqliteHandle> open(const std::filesystem::path& file, OpenMode mode);

  // Runs a script of one or more statements, without parameters; `what`
  // names the step in the error.
  lib::Result<void> exec(std::string_view script, std::string_view what);
  // Compiles exactly one statement; empty text or a second statement is an error.
  lib::Result<SqliteStatement> prepare(std::string_view sql);

  // Rows changed by the last INSERT, UPDATE or DELETE.
  std::int64_t changes() const;
  // Rows changed by every statement since the connection opened.
  std::int64_t total_changes() const;
  std::int64_t last_insert_rowid() const;
  void set_last_insert_rowid(std::int64_t rowid);

  // True between BEGIN and the end of the transaction.
  bool in_transaction() const;

  lib::Result<bool> foreign_keys_enabled();
  lib::Result<void> set_foreign_keys(bool enabled);

  // SQLITE_DBCONFIG_DEFENSIVE on and SQLITE_DBCONFIG_TRUSTED_SCHEMA off.
  lib::Result<void> guard_schema();
  // Switches one of SQLite's SQLITE_DBCONFIG_* options; `what` names it in the error.
  lib::Result<void> set_db_config(int option, bool enabled, std::string_view what);
  // SQLite's authorizer: asked for every action while a statement compiles
  // (and while VACUUM runs); a null `check` removes it.
  using Authorizer = int (*)(void* context, int action, const char* first, const char* second,
                             const char* database, const char* trigger);
  void set_authorizer(Authorizer check, void* context);
  // SQLite's progress handler: called every `instructions` virtual-machine
  // steps of a running statement, which stops with SQLITE_INTERRUPT when it
  // returns non-zero; a null `check` removes it.
  using ProgressCheck = int (*)(void* context);
  void set_progress_handler(int instructions, ProgressCheck check, void* context);
  // Sets one of SQLite's SQLITE_LIMIT_* limits of the connection.
  void set_limit(int limit, int value);
  // The result code of the connection's last failure (SQLITE_TOOBIG, ...).
  int last_error_code() const;

  // The connection itself, for code that reads it through SQLite's own calls.
  sqlite3* get() const { return db_.get(); }

 private:
  struct Closer {
    void operator()(sqlite3* db) const;
  };
  explicit SqliteHandle(sqlite3* db) : db_(db) {}

  std::unique_ptr<sqlite3, Closer> db_;
};

}  // namespace db
