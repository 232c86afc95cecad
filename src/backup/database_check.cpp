#include "backup/database_check.h"

#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "backup/sqlite_connection.h"
#include "backup/tolmo_schema_check.h"
#include "db/schema_migrations.h"
#include "db/sqlite_statement.h"
#include "lib/debug_quote.h"

namespace backup {
namespace {

// A row of quick_check can name the database's own tables and indexes,
// which the backup's author chose.
constexpr std::size_t kShownRowBytes = 200;

// The file as an SQLite URI opened immutable: read as it is, with no lock
// taken and no journal, -wal or -shm file made beside it.
std::string immutable_uri(const std::filesystem::path& path) {
  std::string uri = "file:";
  for (const char c : path.string()) {
    if (c == '%' || c == '?' || c == '#') {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
      uri += escaped;
    } else {
      uri += c;
    }
  }
  return uri + "?immutable=1";
}

lib::AppError database_refused(const std::string& why) {
  return lib::AppError::Other{"backup database tolmo.db " + why};
}

// The first column of the first row of a pragma, or SQLite's message on
// failure (a file that is no database fails here, at its first read).
lib::Result<std::string> first_value(sqlite3* db, const char* pragma) {
  sqlite3_stmt* raw = nullptr;
  const int prepared = sqlite3_prepare_v2(db, pragma, -1, &raw, nullptr);
  db::SqliteStatement statement(raw);
  if (prepared != SQLITE_OK) return lib::AppError::Other{sqlite3_errmsg(db)};
  const int stepped = sqlite3_step(raw);
  if (stepped == SQLITE_DONE) return std::string();
  if (stepped != SQLITE_ROW) return lib::AppError::Other{sqlite3_errmsg(db)};
  return statement.column_text(0);
}

}  // namespace

lib::Result<void> check_backup_database(const std::filesystem::path& path) {
  auto db = open_connection(immutable_uri(path),
                            SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_FULLMUTEX);
  if (!db) return database_refused("cannot be opened: " + lib::to_string(db.error()));
  sqlite3* handle = db.value().get();
  auto pages = first_value(handle, "PRAGMA page_count");
  if (!pages) return database_refused("is not an SQLite database (" + lib::to_string(pages.error()) + ")");
  if (pages.value() == "0") return database_refused("is empty");
  auto check = first_value(handle, "PRAGMA quick_check(1)");
  if (!check) return database_refused("is damaged (" + lib::to_string(check.error()) + ")");
  if (check.value() != "ok") {
    const std::string_view row = std::string_view(check.value()).substr(0, kShownRowBytes);
    return database_refused("is damaged: " + lib::debug_quote(row));
  }
  if (auto ours = check_tolmo_schema(handle, db::schema_migrations()); !ours) {
    return database_refused(lib::to_string(ours.error()));
  }
  return {};
}

}  // namespace backup
