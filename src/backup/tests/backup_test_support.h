#pragma once

// What the backup tests share: a data directory chosen with TOLMO_DATA_DIR,
// no reachable Secret Service (the key goes through vault.key), file
// helpers and a small populated database.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "db/migration_runner.h"
#include "db/schema_migrations.h"
#include "db/sqlite_handle.h"
#include "lib/tests/test_env.h"
#include "process/captured_run.h"
#include "secret_store/snapshot_file.h"
#include "secret_store/vault_key.h"
#include "secure_store/linux/resolve_boot_key.h"

namespace backup::testing {

namespace fs = std::filesystem;
using lib::testing::read_text;
using lib::testing::write_text;

inline std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(dir, ignored)) names.insert(entry.path().filename().string());
  return names;
}

using Files = std::map<std::string, std::string>;

// The files of a folder with their contents; folders left out.
inline Files contents_of(const fs::path& dir) {
  Files files;
  for (const auto& name : names_in(dir)) {
    if (!fs::is_directory(dir / name)) files[name] = read_text(dir / name);
  }
  return files;
}

inline unsigned mode_of(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

inline std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// Runs a program and returns what it printed. A run that fails throws, which
// ends the test there with the program's error, so no later step works on
// an empty result.
inline std::string run_ok(const std::string& program, const std::vector<std::string>& args) {
  auto run = process::run_captured(program, args, {});
  if (!run.ok()) throw std::runtime_error("start " + program + ": " + lib::to_string(run.error()));
  if (run.value().exit_code != 0) {
    throw std::runtime_error(program + " exited with " + std::to_string(run.value().exit_code) + ": " + run.value().err);
  }
  return run.value().out;
}

inline std::string sqlite_cli(const fs::path& db, const std::string& sql) {
  return run_ok("sqlite3", {db.string(), sql});
}

// The secret stored under `name` in the snapshot, opened with the key the
// resolution finds for the current data directory.
inline std::string stored_secret(const fs::path& data_dir, const std::string& name) {
  auto unlock = secure_store::linux::resolve_boot_key(data_dir / "vault.key", data_dir / "tolmo.vault");
  EXPECT_TRUE(unlock) << lib::to_string(unlock.error());
  if (!unlock) return {};
  std::vector<std::uint8_t> key;
  for (std::size_t i = 0; i < unlock.value().password.size(); i += 2) {
    key.push_back(static_cast<std::uint8_t>(std::stoi(std::string(unlock.value().password.substr(i, 2)), nullptr, 16)));
  }
  auto vault_key = secret_store::VaultKey::from_boot_key(key);
  EXPECT_TRUE(vault_key);
  secret_store::Vault vault;
  auto loaded = secret_store::load_snapshot(vault, data_dir / "tolmo.vault", vault_key.value());
  EXPECT_TRUE(loaded) << lib::to_string(loaded.error());
  if (!loaded || !vault.load_client("tolmo")) return {};
  auto client = vault.get_client("tolmo");
  const auto* value = client.value()->get(name);
  return value == nullptr ? std::string() : std::string(value->begin(), value->end());
}

// Makes `path` a database of this build's schema holding hosts with these
// labels, as the application leaves its database.
inline void write_tolmo_database(const fs::path& path, const std::vector<std::string>& labels = {"alpha"}) {
  {
    auto handle = db::SqliteHandle::open(path, db::OpenMode::CreateIfMissing);
    ASSERT_TRUE(handle) << lib::to_string(handle.error());
    auto migrated = db::apply_migrations(handle.value(), db::schema_migrations());
    ASSERT_TRUE(migrated) << lib::to_string(migrated.error());
    for (const auto& label : labels) {
      auto added = handle.value().exec("INSERT INTO ssh_hosts (label, hostname, username, auth_method, created_at, "
                                       "updated_at) VALUES ('" + label + "', 'h', 'u', 'password', 'now', 'now');",
                                       "add a host");
      ASSERT_TRUE(added) << lib::to_string(added.error());
    }
  }
  // Closed: the last connection has folded its journal into the file.
  std::error_code ignored;
  fs::remove(path.string() + "-wal", ignored);
  fs::remove(path.string() + "-shm", ignored);
}

// The bytes of a small database of this build's schema holding hosts with
// these labels, as a backup carries its database.
inline std::string database_bytes(const std::vector<std::string>& labels = {"alpha"}) {
  lib::testing::TempDir scratch;
  write_tolmo_database(scratch.path() / "tolmo.db", labels);
  return lib::testing::read_text(scratch.path() / "tolmo.db");
}

// The bytes of a sound SQLite database of another program: one table of
// its own, no migration records.
inline std::string foreign_database_bytes() {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT); INSERT INTO notes (body) "
                             "VALUES ('not a host');",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_int64 size = 0;
  unsigned char* image = sqlite3_serialize(db, "main", &size, 0);
  std::string bytes(reinterpret_cast<const char*>(image), static_cast<std::size_t>(size));
  sqlite3_free(image);
  sqlite3_close(db);
  return bytes;
}

// An SQLite connection of the test's own.
class TestDb {
 public:
  explicit TestDb(const fs::path& path) {
    sqlite3_open(path.c_str(), &db_);
    exec("PRAGMA journal_mode = WAL");
  }
  TestDb(const TestDb&) = delete;
  TestDb& operator=(const TestDb&) = delete;
  ~TestDb() { sqlite3_close_v2(db_); }
  void exec(const std::string& sql) {
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "") << sql;
  }
  sqlite3* get() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

// A data directory of its own and no session bus: every keyring call
// fails at once as unavailable, as on a machine without a Secret Service.
class BackupTest : public ::testing::Test {
 protected:
  BackupTest()
      : data_env_("TOLMO_DATA_DIR", data_.path().string()),
        bus_env_("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (work_.path() / "no-bus").string()) {}

  const fs::path& data() const { return data_.path(); }
  const fs::path& work() const { return work_.path(); }

  // The data files of a used installation; the boot key in vault.key.
  void populate(const std::string& key_bytes = std::string(32, '\x5a')) {
    write_text(data() / "config.toml", "[theme]\nname = \"dark\"\n");
    write_tolmo_database(data() / "tolmo.db", {"alpha", "beta"});
    write_text(data() / "tolmo.vault", "sealed vault bytes");
    write_text(data() / "data_version", "1");
    write_text(data() / "vault.key", key_bytes);
  }

  lib::testing::TempDir data_;
  lib::testing::TempDir work_;
  lib::testing::ScopedEnv data_env_;
  lib::testing::ScopedEnv bus_env_;
};

}  // namespace backup::testing
