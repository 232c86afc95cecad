#include "backup/database_copy.h"

#include <sqlite3.h>

#include <memory>

#include "db/sqlite_error.h"
#include "db/sqlite_handle.h"

namespace backup {
namespace {

struct CloseDb {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, CloseDb>;

lib::Result<Db> open(const char* name, int flags) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(name, &raw, flags, nullptr);
  Db db(raw);
  if (rc != SQLITE_OK) return db::sqlite_error(raw, std::string("open ") + name);
  sqlite3_busy_timeout(raw, static_cast<int>(db::k_busy_timeout.count()));
  return db;
}

}  // namespace

lib::Result<std::vector<std::uint8_t>> copy_database(const std::filesystem::path& path) {
  // Read-write without create: a WAL database needs its shared-memory file,
  // and a missing database must not be made here.
  auto source = open(path.c_str(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX);
  if (!source) return source.error();
  auto copy = open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX);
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
