/*
 * Exercises db::SqlSession, which runs SQL text with JSON values against a SQLite file and returns
 * rows as JSON text. Most tests make their own TempDir, open a session in it with the schema
 * migrations, and compare results or whole error messages, so rewording a message in the session
 * breaks tests here. sqlite3_cli looks at the same file without going through the session, to show
 * what really reached the disk. The later tests cover what statements from the page may do and how
 * large their values and results may grow.
 */
#include "db/sql_session.h"

#include <algorithm>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <thread>
#include <vector>

#include "db/schema_migrations.h"
#include "db/tests/db_test_support.h"

namespace {

using db::testing::sqlite3_cli;
using db::testing::TempDir;
using nlohmann::json;
using nlohmann::ordered_json;

// A failed open is recorded as a test failure and gives a null pointer. ADD_FAILURE does not end
// the calling test, so callers assert the pointer before they use it.
std::shared_ptr<db::SqlSession> open_or_fail(
    const TempDir& dir, std::chrono::seconds time_limit = db::PageStatementLimits::k_time_limit) {
  auto session = db::SqlSession::open(dir.db_url(), db::schema_migrations(), time_limit);
  if (!session) {
    ADD_FAILURE() << lib::to_string(session.error());
    return nullptr;
  }
  return session.value();
}

// Success gives an empty text, so one EXPECT_EQ can cover both outcomes, and a failing check
// prints the message itself instead of a bare false.
template <class T>
std::string error_text(const lib::Result<T>& result) {
  return result.ok() ? "" : lib::to_string(result.error());
}

// Five values fill seven columns: auth_method is a literal, and $5 serves both created_at and
// updated_at.
const std::string k_insert_host =
    "INSERT INTO ssh_hosts (label, hostname, port, username, auth_method, created_at, updated_at) "
    "VALUES ($1, $2, $3, $4, 'password', $5, $5)";

TEST(SqlSession, OpenCreatesTheDatabaseInWalModeWithTheSchema) {
  TempDir dir;
  auto session = open_or_fail(dir);
  ASSERT_TRUE(session);
  EXPECT_EQ(session->path(), dir.db_file());
  // WAL mode is stored in the database file, so it can be read back without the session.
  EXPECT_EQ(sqlite3_cli(dir.db_file(), "PRAGMA journal_mode;"), "wal\n");
  EXPECT_EQ(sqlite3_cli(dir.db_file(), "SELECT count(*) FROM _tolmo_migrations;"), "9\n");
}

TEST(SqlSession, WindowsOpeningANewDatabaseAtOnceAllSucceed) {
  TempDir dir;
  constexpr int k_windows = 4;
  // Sized before the threads start: each thread assigns only its own element and nothing
  // reallocates, so no lock is needed. The texts are read only after the joins.
  std::vector<std::string> errors(k_windows);
  std::vector<std::thread> threads;
  for (int w = 0; w < k_windows; ++w) {
    threads.emplace_back([&, w] {
      errors[static_cast<std::size_t>(w)] = error_text(db::SqlSession::open(dir.db_url(), db::schema_migrations()));
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  for (const std::string& error : errors) {
    EXPECT_EQ(error, "");
  }
  // Racing openers must not record a migration twice; a repeated run would show up here as a
  // repeated version.
  EXPECT_EQ(sqlite3_cli(dir.db_file(), "SELECT group_concat(version) FROM _tolmo_migrations;"), "1,2,3,4,5,6,7,8,9\n");
}

TEST(SqlSession, OpenRefusesWhatIsNotASqliteUrl) {
  // Each of these lacks either the `sqlite:` prefix or a path behind it.
  for (std::string url : {"", "sqlite:", "postgres://x/y", "/tmp/tolmo.db"}) {
    auto session = db::SqlSession::open(url, db::schema_migrations());
    EXPECT_EQ(error_text(session), "database error: \"" + url + "\" is not a database URL of the form sqlite:{path}");
  }
}

TEST(SqlSession, OpenReportsAFileThatCannotBeOpened) {
  TempDir dir;
  // The folder `missing` is never made, so the database file cannot be created in it either.
  auto session =
      db::SqlSession::open("sqlite:" + (dir.path() / "missing" / "tolmo.db").string(), db::schema_migrations());
  EXPECT_EQ(error_text(session),
            "io error: open " + (dir.path() / "missing" / "tolmo.db").string() + ": No such file or directory");
}

// The database holds host and user names: only its owner may read it or
// its journal files, whatever the file-creation mask.
TEST(SqlSession, TheDatabaseIsTheOwnersAlone) {
  namespace fs = std::filesystem;
  const fs::perms owner = fs::perms::owner_read | fs::perms::owner_write;
  // Under mask 022 a file created with mode 0666 ends up as 0644, so the 0600 expected below
  // cannot be the mask's doing.
  const mode_t mask = ::umask(022);
  TempDir dir;
  {
    // The inner block lets go of this session before the file's mode is widened and the file is
    // opened again.
    auto session = open_or_fail(dir);
    ASSERT_TRUE(session);
    // The -wal and -shm files belong to a database in use, and SQLite normally removes them when
    // the last connection closes. They are therefore checked after a write and while the session
    // is still open.
    ASSERT_TRUE(session->execute("INSERT INTO sync_meta (key, value) VALUES ('k', 'v')", json::array()).ok());
    for (const char* name : {"tolmo.db", "tolmo.db-wal", "tolmo.db-shm"}) {
      EXPECT_EQ(fs::status(dir.path() / name).permissions(), owner) << name;
    }
  }
  // A database made by an older build, readable by others, is narrowed.
  fs::permissions(dir.db_file(), owner | fs::perms::group_read | fs::perms::others_read);
  // The temporary session is gone at the end of this statement; opening alone has to narrow the
  // mode from 0644 to 0600.
  ASSERT_TRUE(open_or_fail(dir));
  ::umask(mask);
  EXPECT_EQ(fs::status(dir.db_file()).permissions(), owner);
}

TEST(SqlSession, ExecuteReportsRowsAffectedAndTheInsertedRowId) {
  TempDir dir;
  auto session = open_or_fail(dir);
  ASSERT_TRUE(session);
  auto first = session->execute(k_insert_host, json::array({"a", "a.example", 22, "ann", "t"}));
  auto second = session->execute(k_insert_host, json::array({"b", "b.example", 2222, "bob", "t"}));
  ASSERT_TRUE(first.ok() && second.ok()) << error_text(first) << error_text(second);
  EXPECT_EQ(first.value().rows_affected, 1);
  // Row ids in a new table start at 1.
  EXPECT_EQ(first.value().last_insert_id, 1);
  EXPECT_EQ(second.value().last_insert_id, 2);

  auto update = session->execute("UPDATE ssh_hosts SET broken = 1 WHERE port > $1", json::array({0}));
  ASSERT_TRUE(update.ok());
  EXPECT_EQ(update.value().rows_affected, 2);
  // SQLite's own last_insert_rowid would still say 2 from the second INSERT; the result of an
  // UPDATE must not pass that on.
  EXPECT_EQ(update.value().last_insert_id, std::nullopt);

  // Statements other than INSERT, UPDATE and DELETE change no rows.
  auto create = session->execute("CREATE TABLE scratch (a)", json::array());
  ASSERT_TRUE(create.ok());
  // sqlite3_changes keeps the count of the latest INSERT, UPDATE or DELETE, so reading it
  // unconditionally would report the 2 rows of the UPDATE above.
  EXPECT_EQ(create.value().rows_affected, 0);
  EXPECT_EQ(create.value().last_insert_id, std::nullopt);
}

TEST(SqlSession, SelectGivesRowsKeyedByColumnInColumnOrder) {
  TempDir dir;
  auto session = open_or_fail(dir);
  ASSERT_TRUE(session);
  ASSERT_TRUE(session->execute(k_insert_host, json::array({"web", "web.example", 22, "ann", "t"})).ok());
  ASSERT_TRUE(session->execute(k_insert_host, json::array({"db", "db.example", 5432, "bob", "t"})).ok());

  auto rows = session->select("SELECT port, label AS host_label, key_id FROM ssh_hosts ORDER BY id", json::array());
  ASSERT_TRUE(rows.ok()) << error_text(rows);
  // Compared as text, because parsing into nlohmann::json sorts the keys and would hide a wrong
  // column order. The alias host_label replaces the column's own name.
  EXPECT_EQ(rows.value(),
            R"([{"port":22,"host_label":"web","key_id":null},{"port":5432,"host_label":"db","key_id":null}])");

  auto none = session->select("SELECT * FROM ssh_hosts WHERE id = $1", json::array({99}));
  ASSERT_TRUE(none.ok());
  // No match is a success with an empty array, not an error.
  EXPECT_EQ(none.value(), "[]");
}

TEST(SqlSession, ValuesRoundTripByType) {
  struct Case {
    json value;
    ordered_json stored;
  };
  // SQLite has no boolean type, so true and false come back as 1 and 0. The smallest 64-bit
  // integer is written as a subtraction because 9223372036854775808 does not fit a long long. The
  // largest one is given as an unsigned JSON number, which has to be accepted as long as its value
  // fits the signed range.
  const Case cases[] = {
      {nullptr, nullptr},
      {true, 1},
      {false, 0},
      {-9223372036854775807LL - 1, -9223372036854775807LL - 1},
      {9223372036854775807ULL, 9223372036854775807LL},
      {2.5, 2.5},
      {"", ""},
      {"x'); DROP TABLE ssh_hosts; --", "x'); DROP TABLE ssh_hosts; --"},
      {"grüße \u2603", "grüße \u2603"},
  };
  TempDir dir;
  auto session = open_or_fail(dir);
  ASSERT_TRUE(session);
  // A column declared without a type converts nothing, so what is read back shows how the value
  // was bound.
  ASSERT_TRUE(session->execute("CREATE TABLE bag (v)", json::array()).ok());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.dump());
    // Leaves one row at a time, so the expected result is an array with a single object.
    ASSERT_TRUE(session->execute("DELETE FROM bag", json::array()).ok());
    auto inserted = session->execute("INSERT INTO bag (v) VALUES ($1)", json::array({c.value}));
    ASSERT_TRUE(inserted.ok()) << error_text(inserted);
    auto rows = session->select("SELECT v FROM bag", json::array());
    ASSERT_TRUE(rows.ok());
    EXPECT_EQ(ordered_json::parse(rows.value()), ordered_json::array({{{"v", c.stored}}}));
  }
  // The text with DROP TABLE in it was bound as data; had it run as SQL, the table would be gone.
  EXPECT_EQ(sqlite3_cli(dir.db_file(), "SELECT count(*) FROM sqlite_master WHERE name = 'ssh_hosts';"), "1\n");
}

TEST(SqlSession, BlobColumnsComeBackAsByteArrays) {
  TempDir dir;
  auto session = open_or_fail(dir);
  ASSERT_TRUE(session);
  auto rows = session->select("SELECT x'00ff10' AS b, zeroblob(0) AS empty", json::array());
  ASSERT_TRUE(rows.ok());
  // Bytes turn into decimal numbers, 0xff into 255 and 0x10 into 16. A blob without bytes is an
  // empty array, not null.
  EXPECT_EQ(rows.value(), R"([{"b":[0,255,16],"empty":[]}])");
}

TEST(SqlSession, ParametersAreMatchedByNumberNotByPosition) {
  TempDir dir;
  auto session = open_or_fail(dir);
  ASSERT_TRUE(session);
  ASSERT_TRUE(session
                  ->execute("INSERT INTO saved_workspaces (label, tree_json, created_at, updated_at) "
                            "VALUES ($1, $2, $3, $3)",
                            json::array({"ws", "{}", "2025-01-01T00:00:00.000Z"}))
                  .ok());
  // SQLite numbers named parameters in order of appearance, so here $2 is its parameter 1 and $1
  // its parameter 2. Binding the array by position would swap the two values and find no row.
  auto rows = session->select(
      "SELECT label, created_at, updated_at FROM saved_workspaces WHERE tree_json = $2 AND "
      "label = $1",
      json::array({"ws", "{}"}));
  ASSERT_TRUE(rows.ok()) << error_text(rows);
  EXPECT_EQ(rows.value(),
            R"([{"label":"ws","created_at":"2025-01-01T00:00:00.000Z","updated_at":"2025-01-01T00:00:00.000Z"}])");
}

TEST(SqlSession, ManyParametersInAnyOrderEachTakeTheirOwnValue) {
  TempDir dir;
  auto session = open_or_fail(dir);
  ASSERT_TRUE(session);
  constexpr int kCount = 3000;
  // Rows name their values last first, and every row names $1 again.
  std::string query = "SELECT column1 AS k, column2 AS v, column3 AS first FROM (VALUES ";
  json values = json::array();
  json expected = json::array();
  // The first row reads `(3000, $3000, $1)`, which makes $3000 SQLite's parameter 1 and $1 its
  // parameter 2; the number in the name and the position agree almost nowhere. The last row, k =
  // 1, is followed by the bracket that closes the VALUES list instead of a comma.
  for (int k = kCount; k >= 1; --k) {
    query += "(" + std::to_string(k) + ", $" + std::to_string(k) + ", $1)" + (k > 1 ? ", " : ")");
    expected.push_back({{"k", k}, {"v", "value " + std::to_string(k)}, {"first", "value 1"}});
  }
  for (int k = 1; k <= kCount; ++k) values.push_back("value " + std::to_string(k));
  auto rows = session->select(query, values);
  ASSERT_TRUE(rows.ok()) << error_text(rows);
  // Parsed before comparing, since key order does not matter here; the row order still does.
  EXPECT_EQ(json::parse(rows.value()), expected);
}

TEST(SqlSession, RefusesStatementsItCannotBindSafely) {
  struct Case {
    std::string query;
    json values;
    std::string error;
  };
  // A parameter counts only as `$` followed by a plain decimal number from 1 up to the number of
  // values. `?1`, `$01` and `$1x` are therefore refused although a first value exists, and the
  // message repeats the parameter as written. 18446744073709551615 is 2^64 - 1, too large for
  // SQLite's signed 64-bit integers. The remaining cases cover values that are no array, nested
  // JSON, and texts with two statements, none, or an unknown table.
  const Case cases[] = {
      {"SELECT $1, $2", json::array({1}), "database error: statement parameter $2 has no value"},
      {"SELECT ?", json::array({1}), "database error: statement parameter ? has no value"},
      {"SELECT :name", json::array({1}), "database error: statement parameter :name has no value"},
      {"SELECT ?1", json::array({1}), "database error: statement parameter ?1 has no value"},
      {"SELECT $0", json::array({1}), "database error: statement parameter $0 has no value"},
      {"SELECT $01", json::array({1}), "database error: statement parameter $01 has no value"},
      {"SELECT $1x", json::array({1}), "database error: statement parameter $1x has no value"},
      {"SELECT $1", json::object(), "database error: statement values must be a JSON array"},
      {"SELECT $1", json::array({json::array({1})}),
       "database error: the value for $1 is a JSON array, which cannot be bound"},
      {"SELECT $1", json::array({json::object()}),
       "database error: the value for $1 is a JSON object, which cannot be bound"},
      {"SELECT $1", json::array({18446744073709551615ULL}),
       "database error: the value for $1 does not fit a 64-bit integer"},
      {"DELETE FROM ssh_hosts; DELETE FROM ssh_keys", json::array(),
       "database error: the query holds more than one statement"},
      {"  -- nothing\n", json::array(), "database error: the query holds no statement"},
      {"SELECT * FROM nowhere", json::array(), "database error: prepare statement: no such table: nowhere"},
  };
  TempDir dir;
  auto session = open_or_fail(dir);
  ASSERT_TRUE(session);
  // One session serves all the cases, so a refused statement must leave it fit for the next.
  for (const Case& c : cases) {
    EXPECT_EQ(error_text(session->select(c.query, c.values)), c.error) << c.query;
  }
}

TEST(SqlSession, TrailingSemicolonsAndCommentsAreOneStatement) {
  TempDir dir;
  auto session = open_or_fail(dir);
  ASSERT_TRUE(session);
  // What follows the first semicolon is a comment and an empty statement, which must not count as
  // a second one, unlike the two DELETEs refused in the test above.
  auto rows = session->select("SELECT $1 AS v; -- done\n;", json::array({7}));
  ASSERT_TRUE(rows.ok()) << error_text(rows);
  EXPECT_EQ(rows.value(), R"([{"v":7}])");
}

TEST(SqlSession, ConstraintFailureNamesTheConstraint) {
  TempDir dir;
  auto session = open_or_fail(dir);
  ASSERT_TRUE(session);
  ASSERT_TRUE(session->execute("INSERT INTO ssh_keys (label, created_at, updated_at) VALUES ('k', 't', 't')",
                               json::array())
                  .ok());
  // The first insert took id 1 in the new table, so naming id 1 again collides. The `run
  // statement` prefix tells a failure while stepping from one in `prepare statement`.
  auto failed = session->execute("INSERT INTO ssh_keys (id, label, created_at, updated_at) VALUES (1, 'k', 't', 't')",
                                 json::array());
  EXPECT_EQ(error_text(failed), "database error: run statement: UNIQUE constraint failed: ssh_keys.id");
}

// The page performs its cascades itself, so its connection must not run the
// schema's ON DELETE actions behind its back.
TEST(SqlSession, ForeignKeysAreLeftToThePage) {
  TempDir dir;
  auto session = open_or_fail(dir);
  ASSERT_TRUE(session);
  auto key =
      session->execute("INSERT INTO ssh_keys (label, created_at, updated_at) VALUES ('k', 't', 't')", json::array());
  ASSERT_TRUE(key.ok());
  ASSERT_TRUE(session
                  ->execute("INSERT INTO ssh_hosts (label, hostname, username, auth_method, key_id, created_at, "
                            "updated_at) VALUES ('h', 'h', 'u', 'key', $1, 't', 't')",
                            json::array({*key.value().last_insert_id}))
                  .ok());
  // With foreign keys enforced, this DELETE would either be refused or change the host through the
  // schema's ON DELETE action.
  ASSERT_TRUE(session->execute("DELETE FROM ssh_keys WHERE id = $1", json::array({*key.value().last_insert_id})).ok());
  // The host still names key 1, which no longer exists; clearing it is up to the page.
  EXPECT_EQ(session->select("SELECT key_id FROM ssh_hosts", json::array()).value(), R"([{"key_id":1}])");
}

// Inserting and fetching the row id have to be one step inside the session. If another thread's
// INSERT came between them, two callers would get the same id and the set of distinct ids would
// come out short.
TEST(SqlSession, ConcurrentInsertsEachSeeTheirOwnRowId) {
  TempDir dir;
  auto session = open_or_fail(dir);
  ASSERT_TRUE(session);
  constexpr int k_threads = 4;
  constexpr int k_rows = 50;
  // One list per thread, sized up front, so the threads need no lock among themselves.
  std::vector<std::vector<std::int64_t>> ids(k_threads);
  std::vector<std::thread> threads;
  for (int t = 0; t < k_threads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < k_rows; ++i) {
        // Keys such as `2:17` combine thread and loop index, so no two inserts clash.
        auto result = session->execute("INSERT INTO sync_meta (key, value) VALUES ($1, $2)",
                                       json::array({std::to_string(t) + ":" + std::to_string(i), "v"}));
        // A failed insert is noted as -1 and a missing id as 0, both outside the real ids, which
        // start at 1.
        ids[static_cast<std::size_t>(t)].push_back(result.ok() ? result.value().last_insert_id.value_or(0) : -1);
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  std::set<std::int64_t> distinct;
  for (const auto& list : ids) {
    distinct.insert(list.begin(), list.end());
  }
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(k_threads * k_rows));
  // The count alone would miss a single failure: 199 ids and one -1 are still 200 distinct values.
  // The smallest being 1 rules out -1 and 0.
  EXPECT_EQ(*distinct.begin(), 1);
  EXPECT_EQ(sqlite3_cli(dir.db_file(), "SELECT count(*) FROM sync_meta;"), std::to_string(k_threads * k_rows) + "\n");
}

}  // namespace

TEST(SqlSession, RefusesWhatReachesBeyondTheAppsTables) {
  TempDir dir;
  auto session = open_or_fail(dir);
  ASSERT_TRUE(session);
  const std::string elsewhere = (dir.path() / "elsewhere.db").string();
  struct Case {
    std::string query;
    std::string refused;
  };
  const Case cases[] = {
      {"ATTACH '" + elsewhere + "' AS x", "ATTACH"},
      {"DETACH main", "DETACH"},
      {"VACUUM", "VACUUM"},
      {"VACUUM INTO '" + elsewhere + "'", "VACUUM"},
      {"SELECT hex(fts3_tokenizer('simple'))", "fts3_tokenizer()"},
      {"SELECT FTS3_TOKENIZER('mine', x'0100000000000000')", "fts3_tokenizer()"},
      {"PRAGMA writable_schema = 1", "PRAGMA writable_schema"},
      {"PRAGMA journal_mode = DELETE", "PRAGMA journal_mode"},
      {"PRAGMA user_version = 7", "PRAGMA user_version"},
      {"SELECT * FROM pragma_database_list", "PRAGMA database_list"},
      {"CREATE VIRTUAL TABLE notes USING fts4(body)", "CREATE VIRTUAL TABLE"},
      {"CREATE TRIGGER wipe AFTER INSERT ON ssh_hosts BEGIN DELETE FROM ssh_hosts; END", "CREATE TRIGGER"},
      {"CREATE TEMP TRIGGER wipe AFTER INSERT ON ssh_hosts BEGIN DELETE FROM ssh_hosts; END", "CREATE TRIGGER"},
      {"CREATE VIEW notes AS SELECT 1", "CREATE VIEW"},
      {"CREATE TEMP VIEW notes AS SELECT 1", "CREATE VIEW"},
  };
  for (const Case& c : cases) {
    // These messages carry no `database error: ` prefix, unlike the binding errors above.
    EXPECT_EQ(error_text(session->execute(c.query, json::array())),
              c.refused + " is not allowed in statements from the page")
        << c.query;
  }
  // Neither ATTACH nor VACUUM INTO may have created the second file.
  EXPECT_FALSE(std::filesystem::exists(elsewhere));
  EXPECT_EQ(sqlite3_cli(dir.db_file(), "PRAGMA user_version; PRAGMA journal_mode;"), "0\nwal\n");
  EXPECT_EQ(sqlite3_cli(dir.db_file(), "SELECT count(*) FROM sqlite_master WHERE name = 'notes';"), "0\n");
  // The connection still serves plain statements after refusing.
  EXPECT_TRUE(session->execute("INSERT INTO sync_meta (key, value) VALUES ('k', 'v')", json::array()).ok());
}

// The size limits' cases write tens of megabytes; on a busy machine that can
// take longer than the page's time limit, which is not what they test.
constexpr std::chrono::seconds k_unhurried{600};

// 8 MiB are 8388608 bytes, so a value of 9000000 is over the limit and one of 7000000 is under it.
// 32 MiB are 33554432 bytes: five texts of 7000000 make 35000000 and fail, where four would make
// 28000000.
TEST(SqlSession, ValuesAndResultsPastTheirLimitsFailAndTheConnectionGoesOn) {
  TempDir dir;
  auto session = open_or_fail(dir, k_unhurried);
  ASSERT_TRUE(session);
  // The same message is expected for a value computed in a SELECT, one computed inside an INSERT,
  // and one bound from JSON.
  const std::string value_refused = "a value larger than 8 MiB is not allowed in statements from the page";
  EXPECT_EQ(error_text(session->select("SELECT zeroblob(900000000) AS b", json::array())), value_refused);
  EXPECT_EQ(error_text(session->execute("INSERT INTO sync_meta (key, value) VALUES ('k', zeroblob(9000000))",
                                        json::array())),
            value_refused);
  EXPECT_EQ(error_text(session->execute("INSERT INTO sync_meta (key, value) VALUES ('k', $1)",
                                        json::array({std::string(9000000, 'x')}))),
            value_refused);
  // Five texts of 7 MB each: every value is allowed, their sum is not.
  EXPECT_EQ(error_text(session->select("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 5) "
                                       "SELECT printf('%.*c', 7000000, 'x') AS t FROM n",
                                       json::array())),
            "a result larger than 32 MiB is not allowed in statements from the page");
  // Runs on the same session after four refusals. The 7000000 characters exist only inside the
  // statement; the result holds just their count.
  auto under = session->select("SELECT length(printf('%.*c', 7000000, 'x')) AS n", json::array());
  ASSERT_TRUE(under) << error_text(under);
  EXPECT_EQ(under.value(), R"([{"n":7000000}])");
}

// Every table is read, whatever its name: a name with a quote or a blank
// that is not quoted as an identifier fails the statement that reads it.
TEST(SqlSession, ReadsEveryTableAheadAndStatementsGoOnAfterIt) {
  TempDir dir;
  auto session = open_or_fail(dir);
  ASSERT_TRUE(session);
  // Doubled quotes stand for one quote inside an SQL identifier, so the table is called `odd
  // "name`. It is created after the session was opened and is in no migration, so read_tables has
  // to find it in the schema.
  sqlite3_cli(dir.db_file(), "CREATE TABLE \"odd \"\"name\" (x); INSERT INTO \"odd \"\"name\" VALUES (1), (2);");
  ASSERT_TRUE(session->execute(k_insert_host, json::array({"web", "web.test", 22, "ops", "2026-01-01"})));
  // Returns nothing to compare beyond success or an error; the two selects below show that the
  // rows are unchanged and the connection still works.
  const auto read = session->read_tables();
  EXPECT_TRUE(read.ok()) << error_text(read);
  auto rows = session->select("SELECT count(*) AS n FROM \"odd \"\"name\"", json::array());
  ASSERT_TRUE(rows) << error_text(rows);
  EXPECT_EQ(rows.value(), R"([{"n":2}])");
  auto hosts = session->select("SELECT label FROM ssh_hosts", json::array());
  ASSERT_TRUE(hosts) << error_text(hosts);
  EXPECT_EQ(hosts.value(), R"([{"label":"web"}])");
}

// A blob travels as an array of numbers, up to four characters a byte: the
// limit holds for that text, not for the blob's own size.
TEST(SqlSession, BlobsWeighAsTheirTextInTheResult) {
  TempDir dir;
  auto session = open_or_fail(dir, k_unhurried);
  ASSERT_TRUE(session);
  // Appended: GCC 12 at -O3 misreads `"…" + std::to_string(rows)` here (-Warray-bounds).
  const auto rows_of = [](int rows, const char* blob) {
    // The recursion stops once x reaches `rows`, so rows_of(4, blob) yields four rows with one
    // blob each.
    std::string sql = "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < ";
    sql += std::to_string(rows);
    sql += ") SELECT ";
    sql += blob;
    sql += " AS b FROM n";
    return sql;
  };
  // The bytes sit on both sides of each change in length: 9 and 10, 99 and 100, and the extremes 0
  // and 255.
  auto digits = session->select("SELECT x'00090a6364ff' AS b", json::array());
  ASSERT_TRUE(digits) << error_text(digits);
  EXPECT_EQ(digits.value(), R"([{"b":[0,9,10,99,100,255]}])");
  const std::string too_large = "a result larger than 32 MiB is not allowed in statements from the page";
  // 8 MB of zeros are 16 MB of text: two rows pass, four do not (32 MB of blob, 64 MB of text).
  EXPECT_EQ(error_text(session->select(rows_of(4, "zeroblob(8000000)"), json::array())), too_large);
  // Random bytes average about 2.6 digits plus a comma, roughly 28.6 MB of text for 8000000 bytes.
  // Two rows exceed the limit although their blobs hold only 16 MB; the single row further down
  // fits.
  EXPECT_EQ(error_text(session->select(rows_of(2, "randomblob(8000000)"), json::array())), too_large);
  auto two = session->select(rows_of(2, "zeroblob(8000000)"), json::array());
  ASSERT_TRUE(two) << error_text(two);
  EXPECT_LE(two.value().size(), db::PageStatementLimits::k_result_limit);
  // Each row is the 9 characters of `{"b":[]},` plus 8000000 digits and 7999999 commas, 16000008
  // in all. Two rows make 32000016; the outer brackets add 2 and the last row has no trailing
  // comma, hence the + 1 and a total of 32000017.
  EXPECT_EQ(two.value().size(), 2 * (std::string(R"({"b":[]},)").size() + 2 * 8000000 - 1) + 1);
  auto one = session->select(rows_of(1, "randomblob(8000000)"), json::array());
  ASSERT_TRUE(one) << error_text(one);
  const std::string& text = one.value();
  EXPECT_EQ(text.substr(0, 7), R"([{"b":[)");
  // With one row and one column, the only commas are those between the bytes.
  EXPECT_EQ(std::count(text.begin(), text.end(), ','), 8000000 - 1);
}

TEST(SqlSession, AllowsPlainStatementsTransactionsAndSchemaReads) {
  TempDir dir;
  auto session = open_or_fail(dir);
  ASSERT_TRUE(session);
  // The order matters: SAVEPOINT, RELEASE and COMMIT succeed only on the connection that ran
  // BEGIN, so the session has to keep its connection from call to call.
  const char* statements[] = {
      "BEGIN",
      "INSERT INTO sync_meta (key, value) VALUES ('a', '1')",
      "SAVEPOINT inner_change",
      "UPDATE sync_meta SET value = '2' WHERE key = 'a'",
      "RELEASE inner_change",
      "COMMIT",
      "DELETE FROM sync_meta WHERE key = 'b'",
      "CREATE TABLE scratch (a)",
      "DROP TABLE scratch",
  };
  for (const char* sql : statements) {
    EXPECT_EQ(error_text(session->execute(sql, json::array())), "") << sql;
  }
  const char* reads[] = {
      "SELECT value FROM sync_meta",
      "PRAGMA table_info(ssh_hosts)",
      "SELECT name FROM pragma_table_info('ssh_hosts')",
      "PRAGMA index_list(ssh_hosts)",
      "PRAGMA user_version",
      "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 3) SELECT x FROM n",
      "SELECT name FROM sqlite_master WHERE type = 'table'",
  };
  for (const char* sql : reads) {
    EXPECT_EQ(error_text(session->select(sql, json::array())), "") << sql;
  }
  // The 2 shows that the UPDATE made inside the savepoint was kept by RELEASE and COMMIT.
  EXPECT_EQ(session->select("SELECT value FROM sync_meta", json::array()).value(), R"([{"value":"2"}])");
}
