#pragma once

#include <memory>
#include <string>

#include "lib/result.h"

struct sqlite3;

namespace backup {

// A plain SQLite connection of the backup code, with none of the
// application's settings (no WAL switch: that would write to the file).
struct CloseConnection {
  void operator()(sqlite3* db) const;
};
using SqliteConnection = std::unique_ptr<sqlite3, CloseConnection>;

// Opens `name` with SQLite's `flags`, the application's busy timeout and
// SQLite's defensive settings (defensive on, trusted schema off).
// Failures are the database layer's errors.
lib::Result<SqliteConnection> open_connection(const std::string& name, int flags);

}  // namespace backup
