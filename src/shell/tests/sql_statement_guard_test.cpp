/*
 * Runs statements through refused_sql_keyword and compares the keyword it refuses, given in
 * capitals whatever the case in the text, or nothing when the statement is allowed.
 */
#include "shell/plugins/sql_statement_guard.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

// A keyword counts as a whole word, so attachment passes, and it is also found after a semicolon.
// A doubled quote stays inside its string, and an unclosed quote runs to the end of the text.
TEST(SqlStatementGuard, RefusesKeywordsOnlyOutsideQuotesAndComments) {
  struct Case {
    const char* sql;
    const char* refused;  // nullptr: allowed
  } cases[] = {
      {"ATTACH DATABASE '/tmp/x.db' AS x", "ATTACH"},
      {"  attach '/tmp/x.db' as x", "ATTACH"},
      {"DETACH x", "DETACH"},
      {"vacuum into '/tmp/copy.db'", "VACUUM"},
      {"/* note */ AtTaCh 'x' AS y", "ATTACH"},
      {"SELECT 1; ATTACH 'x' AS y", "ATTACH"},
      {"SELECT * FROM ssh_hosts WHERE label = 'attach me'", nullptr},
      {"SELECT \"attach\" FROM t", nullptr},
      {"SELECT [detach] FROM t", nullptr},
      {"SELECT `vacuum` FROM t", nullptr},
      {"SELECT 1 -- attach later\n", nullptr},
      {"SELECT 'it''s attach' AS x", nullptr},
      {"SELECT attachment FROM t", nullptr},
      {"INSERT INTO ssh_hosts (label) VALUES ($1)", nullptr},
      {"SELECT 'unterminated attach", nullptr},
  };
  for (const auto& c : cases) {
    const auto got = refused_sql_keyword(c.sql);
    if (c.refused) {
      ASSERT_TRUE(got) << c.sql;
      EXPECT_EQ(*got, c.refused) << c.sql;
    } else {
      EXPECT_FALSE(got) << c.sql << " refused as " << got.value_or("");
    }
  }
}

}  // namespace
}  // namespace shell
