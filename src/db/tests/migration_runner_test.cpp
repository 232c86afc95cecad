/*
 * Runs migration lists against databases in temporary directories and checks the schema, the
 * records in _tolmo_migrations and the data that survives. Many tests apply a list through
 * migrate_or_fail and then read the file with sqlite3_cli, so expected strings are in the shell's
 * format: columns split by a bar, one row per line, NULL printed as nothing. Using
 * first_migrations stops at an older schema, where rows can be added before the full list runs
 * over them. Versions are written into the expected texts, and some cases use 10 as a version the
 * list lacks, so adding a tenth migration means changing them.
 */
#include "db/migration_runner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "db/schema_migrations.h"
#include "db/sha384.h"
#include "db/tests/db_test_support.h"

namespace {

using db::testing::exec_or_fail;
using db::testing::open_existing;
using db::testing::sqlite3_cli;
using db::testing::TempDir;

// Picks by position and not by version, so it relies on schema_migrations() being in version
// order. The count must not exceed the list's length, or the end iterator would run past it.
std::vector<db::SqlMigration> first_migrations(std::size_t count) {
  const auto& all = db::schema_migrations();
  return {all.begin(), all.begin() + static_cast<std::ptrdiff_t>(count)};
}

// The connection lives only as long as this call, so each call works on a newly opened connection,
// as a restarted program would. Foreign key enforcement is a setting of the connection and not of
// the file, hence it is switched on each time.
lib::Result<void> migrate(const std::filesystem::path& file, const std::vector<db::SqlMigration>& migrations) {
  auto handle = db::SqliteHandle::open(file, db::OpenMode::CreateIfMissing);
  if (!handle) {
    return handle.error();
  }
  if (auto on = handle.value().set_foreign_keys(true); !on) {
    return on;
  }
  return db::apply_migrations(handle.value(), migrations);
}

void migrate_or_fail(const std::filesystem::path& file, const std::vector<db::SqlMigration>& migrations) {
  // A failed assertion leaves this helper but not the test that called it, so later checks in that
  // test still run and may fail as a consequence.
  auto done = migrate(file, migrations);
  ASSERT_TRUE(done.ok()) << lib::to_string(done.error());
}

std::string error_text(const lib::Result<void>& result) { return result.ok() ? "" : lib::to_string(result.error()); }

std::string upper_hex(const db::Sha384Digest& digest) {
  std::string out;
  for (unsigned char byte : digest) {
    // Two digits and the terminating zero. The digits are upper case because SQLite's hex() prints
    // them so: byte 10 becomes "0A".
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02X", byte);
    out += pair;
  }
  return out;
}

const std::string k_records =
    "SELECT version, description, success, hex(checksum) FROM _tolmo_migrations ORDER BY version;";

TEST(MigrationRunner, FreshDatabaseGetsTheSevenTablesAndSixIndexes) {
  TempDir dir;
  migrate_or_fail(dir.db_file(), db::schema_migrations());

  // The filter leaves out SQLite's own tables, such as sqlite_sequence, and the runner's record
  // table, so only what the migrations themselves created is compared.
  EXPECT_EQ(sqlite3_cli(dir.db_file(),
                        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                        "AND name != '_tolmo_migrations' ORDER BY name;"),
            "saved_workspaces\nssh_groups\nssh_hosts\nssh_keys\nssh_port_forwards\nsync_meta\nsync_tombstones\n");
  // Origin 'c' selects indexes made by CREATE INDEX and skips those SQLite adds for UNIQUE and
  // PRIMARY KEY constraints. The number after the bar is the unique flag: 1 for the three sync_id
  // indexes and 0 for the others.
  EXPECT_EQ(sqlite3_cli(dir.db_file(),
                        "SELECT i.name, i.\"unique\" FROM sqlite_master m, pragma_index_list(m.name) i "
                        "WHERE m.type = 'table' AND i.origin = 'c' ORDER BY i.name;"),
            "idx_groups_parent|0\nidx_groups_sync_id|1\nidx_hosts_group|0\nidx_hosts_sync_id|1\n"
            "idx_keys_sync_id|1\nidx_pf_host|0\n");
}

TEST(MigrationRunner, FreshDatabaseHasTheColumnsInTableOrder) {
  struct Case {
    std::string table;
    std::string columns;
  };
  const Case cases[] = {
      {"ssh_keys", "id,label,has_passphrase,public_key,created_at,updated_at,broken,sync_id"},
      {"ssh_hosts",
       "id,label,hostname,port,username,auth_method,has_password,key_id,host_fp_sha256,host_key_alg,created_at,"
       "updated_at,broken,group_id,disable_sftp,disable_ssh,sync_id"},
      {"ssh_port_forwards", "id,host_id,kind,bind_host,bind_port,target_host,target_port,enabled,created_at"},
      {"ssh_groups", "id,label,parent_id,created_at,updated_at,open,hidden,sync_id"},
      {"sync_tombstones", "kind,sync_id,deleted_at"},
      {"sync_meta", "key,value"},
      {"saved_workspaces", "id,label,tree_json,created_at,updated_at"},
  };
  TempDir dir;
  migrate_or_fail(dir.db_file(), db::schema_migrations());
  for (const Case& c : cases) {
    EXPECT_EQ(sqlite3_cli(dir.db_file(), "SELECT group_concat(name, ',') FROM pragma_table_info('" + c.table + "');"),
              c.columns + "\n");
  }
}

TEST(MigrationRunner, RecordsEveryMigrationWithTheChecksumOfItsText) {
  TempDir dir;
  migrate_or_fail(dir.db_file(), db::schema_migrations());
  std::string expected;
  // Each line repeats the columns of k_records, with 1 as the success flag. The query sorts by
  // version while this loop follows the list, so the two agree only while the list is in version
  // order.
  for (const auto& migration : db::schema_migrations()) {
    expected += std::to_string(migration.version) + "|" + migration.description + "|1|" +
                upper_hex(db::sha384(migration.sql).value()) + "\n";
  }
  EXPECT_EQ(sqlite3_cli(dir.db_file(), k_records), expected);
  // The time of installation and the duration differ from run to run, so they are checked for
  // plausibility and not for a value.
  EXPECT_EQ(sqlite3_cli(dir.db_file(),
                        "SELECT count(*) FROM _tolmo_migrations WHERE installed_on IS NULL OR execution_time < 0;"),
            "0\n");
}

TEST(MigrationRunner, ReopeningAppliesNothing) {
  TempDir dir;
  migrate_or_fail(dir.db_file(), db::schema_migrations());
  // A host with a sync id of its own: migration 8 running again would replace it.
  auto handle = open_existing(dir.db_file());
  exec_or_fail(handle,
               "INSERT INTO ssh_hosts (label, hostname, username, auth_method, created_at, updated_at, sync_id) "
               "VALUES ('a', 'h', 'u', 'password', 't', 't', 'mine');");
  // Comparing whole rows, installation time included, also catches a record that was deleted and
  // written again with the same version and checksum.
  const std::string all_records = "SELECT * FROM _tolmo_migrations ORDER BY version;";
  std::string before = sqlite3_cli(dir.db_file(), all_records);

  // The handle above is still open, but its insert has been committed, so it holds no write lock
  // that this second connection would have to wait for.
  migrate_or_fail(dir.db_file(), db::schema_migrations());

  EXPECT_EQ(sqlite3_cli(dir.db_file(), all_records), before);
  EXPECT_EQ(sqlite3_cli(dir.db_file(), "SELECT sync_id FROM ssh_hosts;"), "mine\n");
}

TEST(MigrationRunner, AppliesOnlyWhatIsNotRecorded) {
  TempDir dir;
  // Stopping at 7 leaves versions 8 and 9 pending. The table saved_workspaces comes from one of
  // these, so finding it at the end shows that the pending part really ran.
  migrate_or_fail(dir.db_file(), first_migrations(7));
  EXPECT_EQ(sqlite3_cli(dir.db_file(), "SELECT max(version) FROM _tolmo_migrations;"), "7\n");
  migrate_or_fail(dir.db_file(), db::schema_migrations());
  EXPECT_EQ(sqlite3_cli(dir.db_file(), "SELECT group_concat(version) FROM _tolmo_migrations;"), "1,2,3,4,5,6,7,8,9\n");
  EXPECT_EQ(sqlite3_cli(dir.db_file(), "SELECT count(*) FROM sqlite_master WHERE name = 'saved_workspaces';"), "1\n");
}

TEST(MigrationRunner, AppliesInVersionOrderWhateverTheListOrder) {
  TempDir dir;
  auto reversed = db::schema_migrations();
  std::reverse(reversed.begin(), reversed.end());
  migrate_or_fail(dir.db_file(), reversed);
  // The rowid settles the order of migrations that share the same installed_on value.
  EXPECT_EQ(sqlite3_cli(dir.db_file(),
                        "SELECT group_concat(version) FROM (SELECT version FROM _tolmo_migrations "
                        "ORDER BY installed_on, rowid);"),
            "1,2,3,4,5,6,7,8,9\n");
}

// Refusals leave the database as it was: the pending migrations 8 and 9 are not applied.
TEST(MigrationRunner, RefusesRecordsThatDoNotMatchTheList) {
  struct Case {
    std::string name;
    std::string tamper;
    std::string error;
  };
  // Each case changes one record in a database at version 7. The zero checksum has the 48 bytes of
  // a SHA-384 digest, so it differs in content and not in length, and version 10 lies beyond the
  // list, which ends at 9.
  const Case cases[] = {
      {"edited checksum", "UPDATE _tolmo_migrations SET checksum = zeroblob(48) WHERE version = 3;",
       "database error: migration 3 (broken_flag) was applied with a different text (checksum mismatch)"},
      {"unknown version",
       "INSERT INTO _tolmo_migrations (version, description, success, checksum, execution_time) "
       "VALUES (10, 'future', TRUE, zeroblob(48), 0);",
       "database error: migration 10 was applied before but is missing from this build's migrations"},
      {"failed record", "UPDATE _tolmo_migrations SET success = FALSE WHERE version = 5;",
       "database error: migration 5 is recorded as failed; the database needs repair"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    migrate_or_fail(dir.db_file(), first_migrations(7));
    auto handle = open_existing(dir.db_file());
    exec_or_fail(handle, c.tamper);

    EXPECT_EQ(error_text(migrate(dir.db_file(), db::schema_migrations())), c.error);
    // The table is made by one of the pending migrations, so a count of 0 shows that they left
    // nothing behind.
    EXPECT_EQ(sqlite3_cli(dir.db_file(), "SELECT count(*) FROM sqlite_master WHERE name = 'saved_workspaces';"), "0\n");
  }
}

TEST(MigrationRunner, RefusesAListWithAVersionTwice) {
  TempDir dir;
  auto list = db::schema_migrations();
  // The duplicate differs in description and text, so the version number alone must cause the
  // refusal. The database is new, which means that the clash is found in the list and not in the
  // records.
  list.push_back({4, "again", "SELECT 1;"});
  EXPECT_EQ(error_text(migrate(dir.db_file(), list)), "database error: the migration list holds version 4 twice");
}

TEST(MigrationRunner, FailingMigrationIsRolledBackAndNotRecorded) {
  TempDir dir;
  auto list = db::schema_migrations();
  // The first statement succeeds and the second fails, so half_done exists for a moment and only a
  // rollback can remove it.
  list.push_back({10, "broken", "CREATE TABLE half_done (a INTEGER);\nINSERT INTO no_such_table VALUES (1);"});

  EXPECT_EQ(error_text(migrate(dir.db_file(), list)),
            "database error: apply migration 10 (broken): no such table: no_such_table");
  EXPECT_EQ(sqlite3_cli(dir.db_file(), "SELECT count(*) FROM sqlite_master WHERE name = 'half_done';"), "0\n");
  // The nine migrations before the broken one stay applied and recorded; the failure undoes only
  // its own migration.
  EXPECT_EQ(sqlite3_cli(dir.db_file(), "SELECT max(version) FROM _tolmo_migrations;"), "9\n");
}

TEST(MigrationRunner, LeavesForeignKeyEnforcementAsItFoundIt) {
  for (bool enforced : {true, false}) {
    SCOPED_TRACE(enforced);
    TempDir dir;
    // The test opens its own connection because migrate() turns enforcement on regardless, and
    // because the setting can only be read back from the connection that ran the migrations.
    auto handle = db::SqliteHandle::open(dir.db_file(), db::OpenMode::CreateIfMissing);
    ASSERT_TRUE(handle.ok());
    ASSERT_TRUE(handle.value().set_foreign_keys(enforced).ok());
    ASSERT_TRUE(db::apply_migrations(handle.value(), db::schema_migrations()).ok());
    EXPECT_EQ(handle.value().foreign_keys_enabled().value(), enforced);
  }
}

// A version-1 database as the first release left it, with secrets still in ciphertext columns.
void fill_version_one(const std::filesystem::path& file) {
  migrate_or_fail(file, first_migrations(1));
  auto handle = open_existing(file);
  // Rows go in with the referenced ones first: keys, then hosts, then forwards. The key ids 4 and
  // 9 leave gaps on purpose of the check: a rebuild that renumbered keys as 1 and 2 would break
  // the key_id of hosts 1 and 3. Key 9 and host 2 also bring NULLs into the optional columns.
  exec_or_fail(handle,
               "INSERT INTO ssh_keys (id, label, private_key_ct, private_key_nonce, passphrase_ct, passphrase_nonce, "
               "public_key, created_at, updated_at) VALUES "
               "(4, 'work key', x'01', x'02', x'03', x'04', 'ssh-ed25519 AAAA work', '2024-01-01', '2024-01-02'), "
               "(9, 'home key', x'05', x'06', NULL, NULL, NULL, '2024-02-01', '2024-02-02');"
               "INSERT INTO ssh_hosts (id, label, hostname, port, username, auth_method, password_ct, password_nonce, "
               "key_id, host_fp_sha256, host_key_alg, created_at, updated_at) VALUES "
               "(1, 'web', 'web.example', 22, 'ann', 'key', NULL, NULL, 4, 'fp1', 'ssh-ed25519', 't1', 't2'), "
               "(2, 'db', 'db.example', 2222, 'bob', 'password', x'aa', x'bb', NULL, NULL, NULL, 't3', 't4'), "
               "(3, 'home', 'home.example', 22, 'cy', 'key', NULL, NULL, 9, NULL, NULL, 't5', 't6');"
               "INSERT INTO ssh_port_forwards (host_id, kind, bind_host, bind_port, target_host, target_port, "
               "enabled, created_at) VALUES "
               "(1, 'local', '127.0.0.1', 8080, 'localhost', 80, 1, 'f1'), "
               "(1, 'dynamic', '127.0.0.1', 1080, NULL, NULL, 0, 'f2'), "
               "(2, 'remote', '0.0.0.0', 9000, 'localhost', 9000, 1, 'f3');");
}

TEST(MigrationRunner, RebuildFromVersionOneKeepsKeysHostsAndForwards) {
  TempDir dir;
  fill_version_one(dir.db_file());
  migrate_or_fail(dir.db_file(), db::schema_migrations());

  // Key 4 had a passphrase and still reads has_passphrase 0, because the rebuild does not carry
  // the ciphertext over. The same holds below for the password of host 2.
  EXPECT_EQ(sqlite3_cli(dir.db_file(),
                        "SELECT id, label, has_passphrase, public_key, created_at, updated_at, broken "
                        "FROM ssh_keys ORDER BY id;"),
            "4|work key|0|ssh-ed25519 AAAA work|2024-01-01|2024-01-02|0\n9|home key|0||2024-02-01|2024-02-02|0\n");
  // In the line of host 2, "0||||t3" is has_password 0, then NULL for key_id, host_fp_sha256 and
  // host_key_alg, then created_at.
  EXPECT_EQ(sqlite3_cli(dir.db_file(),
                        "SELECT id, label, hostname, port, username, auth_method, has_password, key_id, "
                        "host_fp_sha256, host_key_alg, created_at, updated_at FROM ssh_hosts ORDER BY id;"),
            "1|web|web.example|22|ann|key|0|4|fp1|ssh-ed25519|t1|t2\n"
            "2|db|db.example|2222|bob|password|0||||t3|t4\n"
            "3|home|home.example|22|cy|key|0|9|||t5|t6\n");
  // The forwards point at hosts, so this shows that rebuilding ssh_hosts neither removed them nor
  // moved them to another host.
  EXPECT_EQ(sqlite3_cli(dir.db_file(),
                        "SELECT host_id, kind, bind_port, enabled, created_at FROM ssh_port_forwards ORDER BY id;"),
            "1|local|8080|1|f1\n1|dynamic|1080|0|f2\n2|remote|9000|1|f3\n");
  EXPECT_EQ(sqlite3_cli(dir.db_file(), "PRAGMA foreign_key_check;"), "");
}

TEST(MigrationRunner, SyncMigrationGivesEveryRowADistinctHexId) {
  TempDir dir;
  fill_version_one(dir.db_file());
  // After four migrations ssh_groups exists, but migration 8, which hands out the sync ids, has
  // not run. The groups added here therefore get their ids from the migration, as the hosts and
  // keys do. The second group names 1 as its parent, the id that the first gets in an empty table.
  migrate_or_fail(dir.db_file(), first_migrations(4));
  auto handle = open_existing(dir.db_file());
  exec_or_fail(handle,
               "INSERT INTO ssh_groups (label, parent_id, created_at, updated_at) VALUES ('g', NULL, 't', 't');"
               "INSERT INTO ssh_groups (label, parent_id, created_at, updated_at) VALUES ('h', 1, 't', 't');");
  migrate_or_fail(dir.db_file(), db::schema_migrations());

  // UNION ALL keeps equal ids as separate rows; a plain UNION would merge them and hide the
  // duplicates this test looks for.
  std::string ids = sqlite3_cli(dir.db_file(),
                                "SELECT sync_id FROM ssh_hosts UNION ALL SELECT sync_id FROM ssh_keys "
                                "UNION ALL SELECT sync_id FROM ssh_groups;");
  std::set<std::string> distinct;
  std::size_t rows = 0;
  // Walks the output line by line. With "ab\ncd\n" the ids span 0 to 2 and 3 to 5, then start is
  // 6, no newline is left and rows ends at 2.
  for (std::size_t start = 0, end; (end = ids.find('\n', start)) != std::string::npos; start = end + 1, ++rows) {
    std::string id = ids.substr(start, end - start);
    EXPECT_EQ(id.size(), 32u) << id;
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    distinct.insert(id);
  }
  // Three hosts, two keys and two groups make 7 rows.
  EXPECT_EQ(rows, 7u);
  EXPECT_EQ(distinct.size(), rows);
}

TEST(MigrationRunner, TombstoneKeyIsKindAndSyncId) {
  TempDir dir;
  migrate_or_fail(dir.db_file(), db::schema_migrations());
  auto handle = open_existing(dir.db_file());
  // The same sync id under two kinds is accepted, so the key is not sync_id alone. The second
  // 'host' row below differs only in deleted_at and is refused, so that column is not part of the
  // key.
  exec_or_fail(handle, "INSERT INTO sync_tombstones VALUES ('host', 'abc', 't1'), ('key', 'abc', 't1');");
  auto again = handle.exec("INSERT INTO sync_tombstones VALUES ('host', 'abc', 't2');", "insert tombstone");
  EXPECT_EQ(
      error_text(again),
      "database error: insert tombstone: UNIQUE constraint failed: sync_tombstones.kind, sync_tombstones.sync_id");
}

}  // namespace
