/*
 * Opens an SQLite connection and hands it out only after both schema guards are confirmed to be in
 * force.
 */
#include "backup/sqlite_connection.h"

#include <sqlite3.h>

#include "db/sqlite_error.h"
#include "db/sqlite_handle.h"

namespace backup {

void CloseConnection::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

lib::Result<SqliteConnection> open_connection(const std::string& name, int flags) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(name.c_str(), &raw, flags, nullptr);
  // Owned before the check, since SQLite usually supplies a handle even when opening fails, and
  // that handle must be closed too.
  SqliteConnection db(raw);
  if (rc != SQLITE_OK) return db::sqlite_error(raw, "open " + name);
  sqlite3_busy_timeout(raw, static_cast<int>(db::k_busy_timeout.count()));
  // Whatever the file's schema holds, nothing of it may run with side effects.
  int defensive = 0;
  // Both variables start at the unwanted value, so a setting that was not reported back counts as
  // failed.
  int trusted = 1;
  if (sqlite3_db_config(raw, SQLITE_DBCONFIG_DEFENSIVE, 1, &defensive) != SQLITE_OK || defensive != 1 ||
      sqlite3_db_config(raw, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, &trusted) != SQLITE_OK || trusted != 0) {
    return db::sqlite_error(raw, "guard the schema of " + name);
  }
  return db;
}

}  // namespace backup
