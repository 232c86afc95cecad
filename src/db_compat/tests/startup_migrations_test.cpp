#include "db_compat/startup_migrations.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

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

const std::vector<std::int64_t> k_nine = {1, 2, 3, 4, 5, 6, 7, 8, 9};

TEST(StartupMigrations, NoDatabaseFileMeansTheNineSilently) {
  TempDir dir;
  std::ostringstream log;
  auto list = db_compat::startup_migrations(dir.path(), log);
  EXPECT_EQ(versions_of(list), k_nine);
  EXPECT_EQ(log.str(), "");
  EXPECT_FALSE(std::filesystem::exists(dir.db_file()));
}

TEST(StartupMigrations, UnresolvedDataDirectoryIsLogged) {
  std::ostringstream log;
  auto list = db_compat::startup_migrations(lib::AppError::Config{"cannot resolve base dirs"}, log);
  EXPECT_EQ(versions_of(list), k_nine);
  EXPECT_EQ(log.str(), "[db-compat] resolve db path failed: config error: cannot resolve base dirs\n");
}

TEST(StartupMigrations, DatabaseOfThisBuildLogsNothing) {
  TempDir dir;
  ASSERT_TRUE(db::SqlSession::open(dir.db_url(), db::schema_migrations()).ok());
  std::ostringstream log;
  auto list = db_compat::startup_migrations(dir.path(), log);
  EXPECT_EQ(versions_of(list), k_nine);
  EXPECT_EQ(log.str(), "");
}

TEST(StartupMigrations, NewerVersionsAreLoggedAndAppendedInOrder) {
  TempDir dir;
  auto newer = db::schema_migrations();
  newer.push_back({12, "twelve", "SELECT 12;"});
  newer.push_back({10, "ten", "SELECT 10;"});
  ASSERT_TRUE(db::SqlSession::open(dir.db_url(), newer).ok());

  std::ostringstream log;
  auto list = db_compat::startup_migrations(dir.path(), log);

  EXPECT_EQ(versions_of(list), (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12}));
  EXPECT_EQ(log.str(),
            "[db-compat] DB has migration 10 from a newer build; registering placeholder so init can proceed\n"
            "[db-compat] DB has migration 12 from a newer build; registering placeholder so init can proceed\n");
  EXPECT_TRUE(db::SqlSession::open(dir.db_url(), list).ok());
}

TEST(StartupMigrations, FailedReconciliationFallsBackToTheNine) {
  TempDir dir;
  std::ofstream(dir.db_file()) << "this is not an SQLite database, just some text that is long enough to matter";
  std::ostringstream log;
  auto list = db_compat::startup_migrations(dir.path(), log);
  EXPECT_EQ(versions_of(list), k_nine);
  EXPECT_TRUE(log.str().starts_with("[db-compat] reconcile failed: database error: ")) << log.str();
  EXPECT_TRUE(log.str().ends_with("; opening with known migrations only\n")) << log.str();
}

}  // namespace
