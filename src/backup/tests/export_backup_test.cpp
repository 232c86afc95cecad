/*
 * Exports the fixture's data directory and checks the archive that comes out: entry order, modes,
 * time stamps, manifest text, secrets, replacement of an earlier file and encryption. The fixture
 * reads the archive back through the external tools unzip and zipinfo, so the format is judged by
 * programs that share no code with the writer. A test fills the data directory, exports, then
 * lists or extracts entries. Every export here goes to the same path, so a second one within a
 * test replaces the first.
 */
#include "backup/export_backup.h"

#include <sstream>

#include "age/age_file.h"
#include "backup/file_bytes.h"
#include "backup_test_support.h"

namespace backup::testing {
namespace {

class ExportBackupTest : public BackupTest {
 protected:
  fs::path target() const { return work() / "out.tolmo"; }

  // ASSERT_TRUE ends only this helper, so after a failed export the calling test still runs on.
  void export_plain() { ASSERT_TRUE(export_backup(target(), std::nullopt, "0.7.5")) << "export"; }

  // `unzip -p` prints the bare content with no headers, so even the binary database can be taken
  // from its output.
  std::string entry(const std::string& name) { return run_ok("unzip", {"-p", target().string(), name}); }

  // The entry names of `unzip -Z1`, in archive order.
  std::vector<std::string> entry_names() {
    std::vector<std::string> names;
    std::istringstream lines(run_ok("unzip", {"-Z1", target().string()}));
    for (std::string line; std::getline(lines, line);) names.push_back(line);
    return names;
  }
};

TEST_F(ExportBackupTest, EntriesAreStoredInOrderWithRegularFileModesAndTheManifestFirst) {
  // A key of 32 bytes 0xab makes the hex entry predictable: "ab" 32 times, 64 digits.
  populate(std::string(32, '\xab'));
  export_plain();
  EXPECT_EQ(entry_names(), (std::vector<std::string>{"manifest.json", "config.toml", "tolmo.db", "tolmo.vault",
                                                      "data_version", "boot-key.hex"}));
  // unzip -lv: every entry "Stored" at 0% compression.
  const std::string verbose = run_ok("unzip", {"-lv", target().string()});
  std::istringstream lines(verbose);
  int stored = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.find(" Stored ") != std::string::npos) {
      ++stored;
      EXPECT_NE(line.find(" 0% "), std::string::npos) << line;
    }
  }
  // Without this count the loop above would pass on a listing with no stored entry at all. Six is
  // the manifest and the five data files.
  EXPECT_EQ(stored, 6) << verbose;
  // zipinfo: made on Unix, regular files readable by all, writable by the owner.
  std::istringstream info(run_ok("zipinfo", {target().string()}));
  int regular = 0;
  for (std::string line; std::getline(info, line);) {
    // The heading and totals lines of zipinfo do not begin with a mode, so only entries are
    // counted.
    if (line.starts_with("-rw-r--r--")) {
      ++regular;
      EXPECT_NE(line.find(" unx "), std::string::npos) << line;
      EXPECT_NE(line.find(" stor "), std::string::npos) << line;
    }
  }
  EXPECT_EQ(regular, 6);
  // The text is compared whole: indentation, field order and the lack of a final newline all
  // count. The manifest does not list itself, and its files stand in archive order.
  EXPECT_EQ(entry("manifest.json"),
            "{\n"
            "  \"format\": 1,\n"
            "  \"app_version\": \"0.7.5\",\n"
            "  \"has_secrets\": true,\n"
            "  \"files\": [\n"
            "    \"config.toml\",\n"
            "    \"tolmo.db\",\n"
            "    \"tolmo.vault\",\n"
            "    \"data_version\",\n"
            "    \"boot-key.hex\"\n"
            "  ]\n"
            "}");
  std::string hex;
  for (int i = 0; i < 32; ++i) hex += "ab";
  EXPECT_EQ(entry("boot-key.hex"), hex);
  EXPECT_EQ(entry("config.toml"), read_text(data() / "config.toml"));
  EXPECT_EQ(entry("tolmo.vault"), "sealed vault bytes");
  EXPECT_EQ(entry("data_version"), "1");
}

TEST_F(ExportBackupTest, EntriesCarryTheExportTimeInUtc) {
  populate();
  // Cut to the minute, because `unzip -l` shows no seconds and DOS time keeps them only in steps
  // of two.
  auto minute_of = [](std::chrono::system_clock::time_point at) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &utc);
    return std::string(text);
  };
  // The minute is taken on both sides of the export. If it starts at 10:59:59 and ends at
  // 11:00:01, an entry may carry 10:59 or 11:00, and either is accepted.
  const std::string before = minute_of(std::chrono::system_clock::now());
  export_plain();
  const std::string after = minute_of(std::chrono::system_clock::now());
  // unzip prints the stored DOS time as it is, applying no zone.
  const std::string listing = run_ok("unzip", {"-l", target().string()});
  EXPECT_TRUE(listing.find(before) != std::string::npos || listing.find(after) != std::string::npos)
      << before << "\n" << listing;
}

TEST_F(ExportBackupTest, AnEmptyDataDirectoryGivesOnlyTheManifest) {
  export_plain();
  EXPECT_EQ(entry_names(), std::vector<std::string>{"manifest.json"});
  EXPECT_EQ(entry("manifest.json"),
            "{\n  \"format\": 1,\n  \"app_version\": \"0.7.5\",\n  \"has_secrets\": false,\n  \"files\": []\n}");
  EXPECT_EQ(names_in(data()), std::set<std::string>{}) << "export changes nothing in the data directory";
}

TEST_F(ExportBackupTest, SecretsNeedBothTheVaultAndItsKey) {
  // The key entry depends only on a key file of exactly 32 bytes, while has_secrets needs the
  // vault too, so the third row has the entry and still says false. Lengths 31 and 33 bracket the
  // one that is taken.
  const struct {
    const char* name;
    bool vault;
    std::string key_file;  // empty: none
    bool key_entry;
    bool has_secrets;
  } rows[] = {
      {"vault and key", true, std::string(32, 'k'), true, true},
      {"vault, no key", true, "", false, false},
      {"key, no vault", false, std::string(32, 'k'), true, false},
      {"vault, key file of 31 bytes", true, std::string(31, 'k'), false, false},
      {"vault, key file of 33 bytes", true, std::string(33, 'k'), false, false},
  };
  for (const auto& row : rows) {
    // Each row starts from an empty directory; otherwise the vault or key of the row before would
    // still be there.
    fs::remove_all(data());
    fs::create_directories(data());
    if (row.vault) write_text(data() / "tolmo.vault", "v");
    if (!row.key_file.empty()) write_text(data() / "vault.key", row.key_file);
    export_plain();
    const auto names = entry_names();
    EXPECT_EQ(std::find(names.begin(), names.end(), "boot-key.hex") != names.end(), row.key_entry) << row.name;
    const std::string manifest = entry("manifest.json");
    EXPECT_NE(manifest.find(row.has_secrets ? "\"has_secrets\": true" : "\"has_secrets\": false"), std::string::npos)
        << row.name;
  }
}

TEST_F(ExportBackupTest, TheFileIsOwnerOnlyAndReplacesAnEarlierOneWhole) {
  populate();
  write_text(target(), "an older backup that everyone could read");
  // The earlier file is made readable by everyone, so the 0600 checked below shows that its mode
  // is not carried over.
  fs::permissions(target(), fs::perms(0644));
  export_plain();
  EXPECT_EQ(mode_of(target()), 0600u);
  EXPECT_EQ(entry_names().front(), "manifest.json");
  EXPECT_EQ(names_in(work()), (std::set<std::string>{"out.tolmo"})) << "no temporary file stays behind";
}

// The rename over the target fails (it is a folder): the error names the
// step, what was there stays, and no temporary file is left beside it.
TEST_F(ExportBackupTest, AFailedWriteLeavesTheTargetAsItWas) {
  populate();
  const fs::path occupied = work() / "out.tolmo";
  write_text(occupied / "inside", "previous");
  auto written = export_backup(occupied, std::nullopt, "0.7.5");
  ASSERT_FALSE(written);
  EXPECT_TRUE(lib::to_string(written.error()).starts_with("io error: rename ")) << lib::to_string(written.error());
  EXPECT_EQ(read_text(occupied / "inside"), "previous");
  EXPECT_EQ(names_in(work()), (std::set<std::string>{"out.tolmo"}));
}

TEST_F(ExportBackupTest, APassphraseEncryptsTheWholeArchiveAndAnEmptyOneDoesNot) {
  populate();
  // An optional holding an empty string differs from nullopt, yet it must also give a plain zip.
  ASSERT_TRUE(export_backup(target(), std::string(), "0.7.5"));
  auto plain = read_file_bytes(target());
  ASSERT_TRUE(plain);
  EXPECT_FALSE(age::is_age_file(plain.value()));
  EXPECT_EQ(entry_names().front(), "manifest.json");

  ASSERT_TRUE(export_backup(target(), std::string("pass phrase"), "0.7.5"));
  auto sealed = read_file_bytes(target());
  ASSERT_TRUE(sealed);
  ASSERT_TRUE(age::is_age_file(sealed.value()));
  auto opened = age::age_decrypt(sealed.value(), "pass phrase");
  ASSERT_TRUE(opened);
  // unzip cannot read the sealed file, so the decrypted bytes go to a file of their own and are
  // unpacked from there.
  const fs::path archive = work() / "opened.zip";
  write_text(archive, std::string(opened.value().begin(), opened.value().end()));
  EXPECT_EQ(run_ok("unzip", {"-p", archive.string(), "tolmo.vault"}), "sealed vault bytes");
}

// Another connection holds a read transaction, so a checkpoint cannot move
// the write-ahead log into the database file; 1,000 committed rows sit in
// the log. The copy holds every row and is a sound database.
TEST_F(ExportBackupTest, TheDatabaseCopyHoldsRowsStillInTheWriteAheadLog) {
  const fs::path db_path = data() / "tolmo.db";
  TestDb writer(db_path);
  // Turns off SQLite's automatic checkpoint, which would otherwise start moving the log into the
  // database once it grows long enough.
  writer.exec("PRAGMA wal_autocheckpoint = 0");
  writer.exec("PRAGMA synchronous = OFF");
  writer.exec("CREATE TABLE ssh_hosts (id INTEGER PRIMARY KEY, label TEXT)");
  writer.exec("INSERT INTO ssh_hosts (label) VALUES ('first')");
  TestDb reader(db_path);
  reader.exec("BEGIN");
  // BEGIN alone takes no lock in SQLite; this first read opens the snapshot. It must come before
  // the inserts, so that the snapshot is older than the rows in the log.
  reader.exec("SELECT count(*) FROM ssh_hosts");
  for (int i = 0; i < 1000; ++i) writer.exec("INSERT INTO ssh_hosts (label) VALUES ('host " + std::to_string(i) + "')");
  // Guards the premise: with an empty log the test would prove nothing.
  ASSERT_GT(fs::file_size(data() / "tolmo.db-wal"), 0u);

  export_plain();
  // The read transaction ends only after the export, so it holds during the whole copy.
  reader.exec("COMMIT");
  const fs::path copy = work() / "copy.db";
  write_text(copy, entry("tolmo.db"));
  // 1,001 is the row 'first' plus the 1,000 of the loop. The copy has no log file beside it, so
  // all of them must be in the database itself.
  EXPECT_EQ(sqlite_cli(copy, "SELECT count(*) FROM ssh_hosts;"), "1001\n");
  EXPECT_EQ(sqlite_cli(copy, "PRAGMA integrity_check;"), "ok\n");
}

}  // namespace
}  // namespace backup::testing
