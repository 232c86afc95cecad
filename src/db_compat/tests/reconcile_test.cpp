/*
 * Checks db_compat::reconcile against real files in temporary directories. The Reconcile tests put
 * a database file into some state, call reconcile with this build's migrations, then compare the
 * returned placeholders and the rows of _tolmo_migrations with what is expected. Starting states
 * come from migrating with a shortened or extended list, from editing rows directly, or from
 * leaving the file absent or unreadable as a database. Several tests finish by opening a
 * db::SqlSession, since reconciliation only matters if that open then succeeds.
 */
#include "db_compat/reconcile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "db/migration_runner.h"
#include "db/schema_migrations.h"
#include "db/sha384.h"
#include "db/sql_session.h"
#include "db/tests/db_test_support.h"
#include "db_compat/placeholder_migration.h"

namespace {

using db::testing::exec_or_fail;
using db::testing::open_existing;
using db::testing::sqlite3_cli;
using db::testing::TempDir;

// Gives the SHA-384 of a text in the form SQLite's hex() prints a blob: upper case, two digits a
// byte, no separators. The 48 digest bytes become 96 characters, so the result compares directly
// with sqlite3_cli output.
std::string upper_hex(std::string_view text) {
  std::string out;
  db::Sha384Digest digest = db::sha384(text).value();
  for (unsigned char byte : digest) {
    // Two digits plus the terminating NUL that snprintf writes; %02X keeps the leading zero, so
    // byte 10 becomes "0A".
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02X", byte);
    out += pair;
  }
  return out;
}

// Selects by version number, not by position: schema_up_to(7) yields the list an older build
// ending at version 7 would have had.
std::vector<db::SqlMigration> schema_up_to(std::int64_t version) {
  std::vector<db::SqlMigration> list;
  for (const auto& migration : db::schema_migrations()) {
    if (migration.version <= version) {
      list.push_back(migration);
    }
  }
  return list;
}

// A failed ASSERT returns only from this helper, so the calling test carries on after the failure
// is recorded.
void migrate_or_fail(const TempDir& dir, const std::vector<db::SqlMigration>& migrations) {
  auto session = db::SqlSession::open(dir.db_url(), migrations);
  ASSERT_TRUE(session.ok()) << lib::to_string(session.error());
}

// What a newer build leaves behind: its own migrations 10.. applied and recorded.
void add_newer_build_migrations(const TempDir& dir, const std::vector<std::int64_t>& versions) {
  std::vector<db::SqlMigration> newer = db::schema_migrations();
  for (std::int64_t version : versions) {
    newer.push_back({version, "newer_" + std::to_string(version),
                     "CREATE TABLE newer_" + std::to_string(version) + " (id INTEGER PRIMARY KEY);"});
  }
  migrate_or_fail(dir, newer);
}

std::vector<std::int64_t> versions_of(const std::vector<db::SqlMigration>& list) {
  std::vector<std::int64_t> versions;
  for (const auto& migration : list) {
    versions.push_back(migration.version);
  }
  return versions;
}

// An empty result means the session opened. Opening also applies pending migrations, so a
// successful call can change the database.
std::string open_error(const TempDir& dir, const std::vector<db::SqlMigration>& migrations) {
  auto session = db::SqlSession::open(dir.db_url(), migrations);
  return session.ok() ? "" : lib::to_string(session.error());
}

// The list is taken by value, so the caller's list stays as it was and only the copy grows, with
// the additions at its end.
std::vector<db::SqlMigration> with(std::vector<db::SqlMigration> list, const std::vector<db::SqlMigration>& more) {
  list.insert(list.end(), more.begin(), more.end());
  return list;
}

// The fixed row order lets the output before and after a call be compared as one text; an added
// row or a rewritten checksum would show up as a difference.
const std::string k_checksums = "SELECT version, hex(checksum) FROM _tolmo_migrations ORDER BY version;";

// The wording is pinned exactly because the SHA-384 of this SQL text is what reconcile stores as
// the row's checksum. Changing one character would change the checksum stored for every newer
// version.
TEST(Placeholder, DescribesTheVersionItStandsFor) {
  db::SqlMigration placeholder = db_compat::placeholder_migration(10);
  EXPECT_EQ(placeholder.version, 10);
  EXPECT_EQ(placeholder.description, "future_v10_placeholder");
  EXPECT_EQ(placeholder.sql,
            "-- migration 10 applied by a newer Tolmo build; schema is already in place (migrations are append-only)");
  EXPECT_EQ(placeholder.kind, db::MigrationKind::Up);
}

TEST(Reconcile, DatabaseOfThisBuildNeedsNothing) {
  TempDir dir;
  migrate_or_fail(dir, db::schema_migrations());
  std::string before = sqlite3_cli(dir.db_file(), k_checksums);
  // Another connection holds the write lock: a start that wrote anything would wait for it and fail.
  db::SqliteHandle writer = open_existing(dir.db_file());
  // IMMEDIATE takes the write lock at once instead of at the first write, while other connections
  // can still read.
  exec_or_fail(writer, "BEGIN IMMEDIATE;");

  auto placeholders = db_compat::reconcile(dir.db_file(), db::schema_migrations());

  ASSERT_TRUE(placeholders.ok()) << lib::to_string(placeholders.error());
  EXPECT_TRUE(placeholders.value().empty());
  exec_or_fail(writer, "ROLLBACK;");
  EXPECT_EQ(sqlite3_cli(dir.db_file(), k_checksums), before);
}

TEST(Reconcile, NewerVersionsAndAnEditedChecksumAreReconciledTwiceAlike) {
  TempDir dir;
  // These rows carry the checksums of the CREATE TABLE texts, which differ from those of the
  // placeholders for the same versions.
  add_newer_build_migrations(dir, {10, 11, 12});
  auto handle = open_existing(dir.db_file());
  // 48 zero bytes have the length of a real SHA-384 digest, so only the content of the checksum is
  // wrong.
  exec_or_fail(handle, "UPDATE _tolmo_migrations SET checksum = zeroblob(48) WHERE version = 3;");
  // Placeholders alone do not make the database open: stored checksums still differ. Version 3 is
  // the one reported, although 10 to 12 do not match their placeholders either.
  EXPECT_EQ(open_error(dir, with(db::schema_migrations(),
                                 {db_compat::placeholder_migration(10), db_compat::placeholder_migration(11),
                                  db_compat::placeholder_migration(12)})),
            "database error: migration 3 (broken_flag) was applied with a different text (checksum mismatch)");

  // The second round meets rows that the first has already rewritten. The placeholders must be
  // returned again all the same, because the build's own list still lacks versions 10 to 12.
  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE(start);
    auto placeholders = db_compat::reconcile(dir.db_file(), db::schema_migrations());
    ASSERT_TRUE(placeholders.ok()) << lib::to_string(placeholders.error());
    EXPECT_EQ(versions_of(placeholders.value()), (std::vector<std::int64_t>{10, 11, 12}));
    for (const auto& placeholder : placeholders.value()) {
      // The description written by the newer build stays, while the checksum becomes that of the
      // placeholder's SQL. The command line tool separates columns with "|", so version 10 reads
      // "newer_10|" followed by 96 hex digits.
      EXPECT_EQ(sqlite3_cli(dir.db_file(), "SELECT description, hex(checksum) FROM _tolmo_migrations WHERE version = " +
                                               std::to_string(placeholder.version) + ";"),
                "newer_" + std::to_string(placeholder.version) + "|" + upper_hex(placeholder.sql) + "\n");
    }
    // Index 2 holds version 3, as the versions start at 1 without gaps.
    EXPECT_EQ(sqlite3_cli(dir.db_file(), "SELECT hex(checksum) FROM _tolmo_migrations WHERE version = 3;"),
              upper_hex(db::schema_migrations()[2].sql) + "\n");
    EXPECT_EQ(open_error(dir, with(db::schema_migrations(), placeholders.value())), "");
  }
  // Reconciling keeps the newer rows, so opening without the returned placeholders is still
  // refused; the caller has to pass them on.
  EXPECT_EQ(open_error(dir, db::schema_migrations()),
            "database error: migration 10 was applied before but is missing from this build's migrations");
  // Nine known rows plus three newer ones: two rounds neither added nor removed a row.
  EXPECT_EQ(sqlite3_cli(dir.db_file(), "SELECT count(*) FROM _tolmo_migrations;"), "12\n");
  // The newer build's tables survive too. An INTEGER PRIMARY KEY creates no separate index, so
  // each table counts once.
  EXPECT_EQ(sqlite3_cli(dir.db_file(), "SELECT count(*) FROM sqlite_master WHERE name LIKE 'newer_%';"), "3\n");
}

TEST(Reconcile, EditedChecksumOfAKnownMigrationIsRewritten) {
  TempDir dir;
  migrate_or_fail(dir, db::schema_migrations());
  auto handle = open_existing(dir.db_file());
  exec_or_fail(handle, "UPDATE _tolmo_migrations SET checksum = zeroblob(48) WHERE version = 3;");
  // Shows that the edit really blocks opening, so the success at the end can be credited to
  // reconcile.
  ASSERT_NE(open_error(dir, db::schema_migrations()), "");

  auto placeholders = db_compat::reconcile(dir.db_file(), db::schema_migrations());

  ASSERT_TRUE(placeholders.ok());
  EXPECT_TRUE(placeholders.value().empty());
  EXPECT_EQ(sqlite3_cli(dir.db_file(), "SELECT hex(checksum) FROM _tolmo_migrations WHERE version = 3;"),
            upper_hex(db::schema_migrations()[2].sql) + "\n");
  EXPECT_EQ(open_error(dir, db::schema_migrations()), "");
}

TEST(Reconcile, OlderDatabaseIsLeftForTheRunnerToMigrate) {
  TempDir dir;
  migrate_or_fail(dir, schema_up_to(7));

  auto placeholders = db_compat::reconcile(dir.db_file(), db::schema_migrations());

  ASSERT_TRUE(placeholders.ok());
  EXPECT_TRUE(placeholders.value().empty());
  // Still seven rows: reconcile does not record versions 8 and 9. The open that follows applies
  // them.
  EXPECT_EQ(sqlite3_cli(dir.db_file(), "SELECT count(*) FROM _tolmo_migrations;"), "7\n");
  EXPECT_EQ(open_error(dir, db::schema_migrations()), "");
  EXPECT_EQ(sqlite3_cli(dir.db_file(), "SELECT group_concat(version) FROM _tolmo_migrations;"), "1,2,3,4,5,6,7,8,9\n");
}

TEST(Reconcile, DatabaseWithoutMigrationTableIsNotTouched) {
  TempDir dir;
  // Creates the file without a SqlSession, so no migration has run and _tolmo_migrations does not
  // exist.
  auto created = db::SqliteHandle::open(dir.db_file(), db::OpenMode::CreateIfMissing);
  ASSERT_TRUE(created.ok());
  exec_or_fail(created.value(), "CREATE TABLE unrelated (a);");

  auto placeholders = db_compat::reconcile(dir.db_file(), db::schema_migrations());

  ASSERT_TRUE(placeholders.ok());
  EXPECT_TRUE(placeholders.value().empty());
  EXPECT_EQ(sqlite3_cli(dir.db_file(), "SELECT name FROM sqlite_master;"), "unrelated\n");
}

TEST(Reconcile, MissingFileIsAnErrorAndIsNotCreated) {
  TempDir dir;
  auto placeholders = db_compat::reconcile(dir.db_file(), db::schema_migrations());
  ASSERT_FALSE(placeholders.ok());
  EXPECT_EQ(lib::to_string(placeholders.error()),
            "database error: open " + dir.db_file().string() + ": unable to open database file");
  // SQLite creates a missing file on a default open, so this shows that reconcile opens without
  // that permission.
  EXPECT_FALSE(std::filesystem::exists(dir.db_file()));
}

TEST(Reconcile, FileThatIsNotADatabaseIsAnError) {
  TempDir dir;
  // The temporary stream closes at the end of the statement, so the text is on disk before
  // reconcile reads it.
  std::ofstream(dir.db_file()) << "this is not an SQLite database, just some text that is long enough to matter";
  auto placeholders = db_compat::reconcile(dir.db_file(), db::schema_migrations());
  ASSERT_FALSE(placeholders.ok());
  EXPECT_NE(lib::to_string(placeholders.error()).find("file is not a database"), std::string::npos)
      << lib::to_string(placeholders.error());
}

}  // namespace
