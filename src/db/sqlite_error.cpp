/*
 * Builds the layer's errors: sqlite_error appends SQLite's own message, or "out of memory" for a
 * null connection, and passes the text to database_error.
 */
#include "db/sqlite_error.h"

#include <sqlite3.h>

#include <string>

namespace db {

lib::AppError sqlite_error(sqlite3* db, std::string_view what) {
  const char* message = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
  return database_error(std::string(what) + ": " + message);
}

lib::AppError database_error(std::string_view what) {
  return lib::AppError::Other{"database error: " + std::string(what)};
}

}  // namespace db
