/*
 * Checks db_compat::startup_migrations, which takes a data directory, or the error met while
 * resolving it, and returns the migrations to open the database with. The tests compare the
 * versions in that list and the lines sent to the log callback. A failure never leaves the caller
 * without a list: the build's own nine come back and the reason appears only in the log.
 */
#include "db_compat/startup_migrations.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "db/schema_migrations.h"
#include "db/sql_session.h"
#include "db/tests/db_test_support.h"

namespace {

using db::testing::TempDir;

std::vector<std::int64_t> versions_of(const std::vector<db::SqlMigration>& list) {
  std::vector<std::int64_t> versions;
  for (const auto& migration : list) {
    versions.push_back(migration.version);
  }
  return versions;
}

// Collects the logged lines, each with a line end, for comparing in one piece.
struct Log {
  std::string text;
  // The callback holds a pointer to this Log, so the Log must stay in place and alive while the
  // callback is in use.
  db_compat::LogLine sink() {
    return [this](std::string_view line) { text += std::string(line) + "\n"; };
  }
};

// Must match the versions in db::schema_migrations(); a migration added to the build has to be
// added here as well.
const std::vector<std::int64_t> k_nine = {1, 2, 3, 4, 5, 6, 7, 8, 9};

TEST(StartupMigrations, NoDatabaseFileMeansTheNineSilently) {
  TempDir dir;
  Log log;
  auto list = db_compat::startup_migrations(dir.path(), log.sink());
  EXPECT_EQ(versions_of(list), k_nine);
  EXPECT_EQ(log.text, "");
  EXPECT_FALSE(std::filesystem::exists(dir.db_file()));
}

TEST(StartupMigrations, UnresolvedDataDirectoryIsLogged) {
  Log log;
  // The argument is a result, so an error can stand where the directory would be.
  auto list = db_compat::startup_migrations(lib::AppError::Config{"cannot resolve base dirs"}, log.sink());
  EXPECT_EQ(versions_of(list), k_nine);
  EXPECT_EQ(log.text, "[db-compat] resolve db path failed: config error: cannot resolve base dirs\n");
}

TEST(StartupMigrations, DatabaseOfThisBuildLogsNothing) {
  TempDir dir;
  ASSERT_TRUE(db::SqlSession::open(dir.db_url(), db::schema_migrations()).ok());
  Log log;
  auto list = db_compat::startup_migrations(dir.path(), log.sink());
  EXPECT_EQ(versions_of(list), k_nine);
  EXPECT_EQ(log.text, "");
}

TEST(StartupMigrations, NewerVersionsAreLoggedAndAppendedInOrder) {
  TempDir dir;
  auto newer = db::schema_migrations();
  // Added out of order and with 11 left out. The expected list has 10 before 12 and nothing for
  // 11, so placeholders follow the recorded versions in ascending order without filling gaps.
  newer.push_back({12, "twelve", "SELECT 12;"});
  newer.push_back({10, "ten", "SELECT 10;"});
  ASSERT_TRUE(db::SqlSession::open(dir.db_url(), newer).ok());

  Log log;
  auto list = db_compat::startup_migrations(dir.path(), log.sink());

  EXPECT_EQ(versions_of(list), (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12}));
  EXPECT_EQ(log.text,
            "[db-compat] DB has migration 10 from a newer build; registering placeholder so init can proceed\n"
            "[db-compat] DB has migration 12 from a newer build; registering placeholder so init can proceed\n");
  // The returned list opens the database as it stands, which needs the checksums of 10 and 12 to
  // match their placeholders by now.
  EXPECT_TRUE(db::SqlSession::open(dir.db_url(), list).ok());
}

TEST(StartupMigrations, FailedReconciliationFallsBackToTheNine) {
  TempDir dir;
  std::ofstream(dir.db_file()) << "this is not an SQLite database, just some text that is long enough to matter";
  Log log;
  auto list = db_compat::startup_migrations(dir.path(), log.sink());
  EXPECT_EQ(versions_of(list), k_nine);
  // Only the two ends are compared, leaving the wording of the database error in between open.
  EXPECT_TRUE(log.text.starts_with("[db-compat] reconcile failed: database error: ")) << log.text;
  EXPECT_TRUE(log.text.ends_with("; opening with known migrations only\n")) << log.text;
}

}  // namespace
