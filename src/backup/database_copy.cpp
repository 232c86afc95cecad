#include "backup/database_copy.h"

#include <sqlite3.h>

#include "backup/sqlite_connection.h"
#include "db/sqlite_error.h"

namespace backup {

lib::Result<std::vector<std::uint8_t>> copy_database(const std::filesystem::path& path) {
  // Read-write without create: a WAL database needs its shared-memory file,
  // and a missing database must not be made here.
  auto source = open_connection(path.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX);
  if (!source) return source.error();
  auto copy = open_connection(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX);
  if (!copy) return copy.error();
  sqlite3_backup* backup = sqlite3_backup_init(copy.value().get(), "main", source.value().get(), "main");
  if (backup == nullptr) return db::sqlite_error(copy.value().get(), "back up " + path.string());
  // All pages in one step: one read transaction, so one consistent state.
  const int stepped = sqlite3_backup_step(backup, -1);
  sqlite3_backup_finish(backup);
  if (stepped != SQLITE_DONE) {
    return db::database_error("back up " + path.string() + ": " + sqlite3_errstr(stepped));
  }
  sqlite3_int64 size = 0;
  unsigned char* image = sqlite3_serialize(copy.value().get(), "main", &size, 0);
  if (image == nullptr) return db::database_error("back up " + path.string() + ": out of memory");
  std::vector<std::uint8_t> bytes(image, image + size);
  sqlite3_free(image);
  return bytes;
}

}  // namespace backup
