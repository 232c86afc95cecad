/*
 * Checks that the connection's own settings still refuse harmful statements once the authorizer is
 * gone, and that a refusal noted by the policy can be taken only once. Both tests install the
 * policy on a new database in a temporary directory.
 */
#include "db/page_statement_policy.h"

#include <gtest/gtest.h>

#include "db/sqlite_handle.h"
#include "db/tests/db_test_support.h"

namespace {

using db::testing::TempDir;

template <class T>
std::string error_text(const lib::Result<T>& result) {
  return result.ok() ? "" : lib::to_string(result.error());
}

// The connection switches hold even where the authorizer would let a
// statement through: no pointer registration, no schema corruption.
TEST(PageStatementPolicy, TheConnectionRefusesTokenizerPointersAndSchemaWritesOnItsOwn) {
  TempDir dir;
  auto handle = db::SqliteHandle::open(dir.db_file(), db::OpenMode::CreateIfMissing);
  ASSERT_TRUE(handle.ok()) << error_text(handle);
  db::PageStatementPolicy policy;
  ASSERT_TRUE(policy.install(handle.value()).ok());
  // With the authorizer removed, the refusals below can only come from the connection's settings.
  handle.value().set_authorizer(nullptr, nullptr);
  ASSERT_TRUE(handle.value().exec("CREATE TABLE t (a)", "create").ok());

  EXPECT_EQ(error_text(handle.value().exec("SELECT fts3_tokenizer('mine', x'0100000000000000')", "register")),
            "database error: register: fts3tokenize disabled");
  ASSERT_TRUE(handle.value().exec("PRAGMA writable_schema = 1", "writable").ok());
  EXPECT_EQ(error_text(handle.value().exec("UPDATE sqlite_master SET sql = 'garbage' WHERE name = 't'", "corrupt")),
            "database error: corrupt: table sqlite_master may not be modified");
  EXPECT_EQ(db::testing::sqlite3_cli(dir.db_file(), "SELECT sql FROM sqlite_master;"), "CREATE TABLE t (a)\n");
}

TEST(PageStatementPolicy, ARefusalIsTakenOnce) {
  TempDir dir;
  auto handle = db::SqliteHandle::open(dir.db_file(), db::OpenMode::CreateIfMissing);
  ASSERT_TRUE(handle.ok());
  db::PageStatementPolicy policy;
  ASSERT_TRUE(policy.install(handle.value()).ok());
  // Preparing is enough, because the authorizer is asked while the statement compiles; it never
  // runs.
  EXPECT_FALSE(handle.value().prepare("PRAGMA writable_schema = 1").ok());
  EXPECT_EQ(policy.take_refusal(), "PRAGMA writable_schema");
  // The first call cleared the refusal, so it cannot be mistaken for that of a later statement.
  EXPECT_EQ(policy.take_refusal(), std::nullopt);
}

}  // namespace
