/*
 * Holds the built-in migration list against the SQL files of the source tree. The first test fixes
 * count, order, names and kind; the second rebuilds each file name from version and description
 * and compares the contents; the last looks at how the texts begin.
 */
#include "db/schema_migrations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The migrations folder of this source tree, named by the build (a compiler
// cache may hand __FILE__ over as a relative path).
std::filesystem::path migrations_dir() {
  return std::filesystem::path(TOLMO_MIGRATIONS_DIR);
}

std::string read_file(const std::filesystem::path& file) {
  // Binary mode leaves line ends untranslated, so the comparison really is one of bytes.
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(SchemaMigrations, NineInOrderWithTheirNames) {
  const std::vector<std::string> names = {"init",         "vault",       "broken_flag", "groups",    "group_flags",
                                          "disable_sftp", "disable_ssh", "sync",        "workspaces"};
  const auto& migrations = db::schema_migrations();
  // Stops here on a wrong count, since the loop would otherwise index past the end.
  ASSERT_EQ(migrations.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(migrations[i].version, static_cast<std::int64_t>(i + 1));
    EXPECT_EQ(migrations[i].description, names[i]);
    EXPECT_EQ(migrations[i].kind, db::MigrationKind::Up);
  }
}

TEST(SchemaMigrations, TextsAreTheFilesByteForByte) {
  for (const auto& migration : db::schema_migrations()) {
    char prefix[8];
    // Pads to four digits: version 3, `broken_flag`, is looked up as `0003_broken_flag.sql`.
    std::snprintf(prefix, sizeof prefix, "%04lld_", static_cast<long long>(migration.version));
    auto file = migrations_dir() / (prefix + migration.description + ".sql");
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    EXPECT_EQ(migration.sql, read_file(file)) << file;
  }
}

TEST(SchemaMigrations, EveryTextButTheFirstOpensWithComments) {
  for (const auto& migration : db::schema_migrations()) {
    // Checks both ways: version 1 must not start with a comment.
    EXPECT_EQ(migration.sql.starts_with("--"), migration.version != 1) << migration.description;
  }
}

}  // namespace
