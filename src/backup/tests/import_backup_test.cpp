/*
 * Builds backup files, sound and unsound, hands them to import_backup, and checks either what was
 * staged or the error text and that nothing was staged. Well-formed archives come from StoredZip;
 * deflated entries, false sizes and symbolic links come from libzip and direct byte edits. An
 * accepted import leaves the folder import_staging and the file import_pending in the data
 * directory, and apply_pending_import then puts the staged files in place. A refused import must
 * leave neither, so applying afterwards changes nothing. Tests that restore into another directory
 * redirect TOLMO_DATA_DIR first.
 */
#include "backup/import_backup.h"

#include <sodium.h>
#include <sys/stat.h>
#include <zip.h>

#include <fstream>
#include <functional>
#include <optional>
#include <set>

#include "age/age_file.h"
#include "backup/apply_pending_import.h"
#include "backup/backup_files.h"
#include "backup/export_backup.h"
#include "backup/stored_zip.h"
#include "backup_test_support.h"

namespace backup::testing {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Its list of files is empty, so no listed file can be missing. Entries it does not list, such as
// tolmo.db, are still taken.
const std::string kManifest =
    R"({"format":1,"app_version":"0.7.5","has_secrets":false,"files":[]})";
// Made once and shared, so a test can compare a staged database with the very bytes it packed.
const std::string kDatabase = database_bytes();

// Packs the entries in the order given. A list of pairs, not a map, lets a test repeat a name or
// put the entries in an order of its choice. The checks are EXPECT because a function that returns
// a value cannot use ASSERT.
std::string archive_of(const Entries& entries) {
  StoredZip zip(std::chrono::system_clock::now());
  for (const auto& [name, content] : entries) {
    const auto bytes = bytes_of(content);
    EXPECT_TRUE(zip.add(name, bytes));
  }
  auto done = std::move(zip).finish();
  EXPECT_TRUE(done);
  return std::string(done.value().begin(), done.value().end());
}

// A deflated entry of `size` zero bytes: a few kilobytes on disk.
void write_deflated(const fs::path& path, const std::string& name, std::size_t size) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(archive, nullptr);
  static std::vector<char> zeros;
  // libzip keeps pointers to both buffers (the last argument 0 means it does not free them) and
  // reads them only in zip_close, so they must stay unchanged until then.
  zeros.assign(size, '\0');
  zip_source_t* manifest = zip_source_buffer(archive, kManifest.data(), kManifest.size(), 0);
  zip_source_t* source = zip_source_buffer(archive, zeros.data(), zeros.size(), 0);
  ASSERT_GE(zip_file_add(archive, "manifest.json", manifest, 0), 0);
  // With the overwrite flag, the name "manifest.json" replaces the small manifest just added, so
  // the archive still holds that name once. Any other name becomes a second entry.
  const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE);
  ASSERT_GE(index, 0);
  // Deflate shrinks a run of zeros about a thousandfold, so 4 MiB takes roughly 4 KiB.
  ASSERT_EQ(zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9), 0);
  ASSERT_EQ(zip_close(archive), 0);
}

// Rewrites the uncompressed size the headers declare for `name`, as a
// hostile archive lies about it.
void declare_size(const fs::path& path, const std::string& name, std::uint32_t size) {
  std::string bytes = read_text(path);
  // A zip file names each entry twice, in its local header and in the central directory, and both
  // must carry the false size. The search therefore runs over the whole file.
  for (std::size_t at = bytes.find(name); at != std::string::npos; at = bytes.find(name, at + 1)) {
    // The name follows a fixed header of 46 bytes in the central directory and 30 bytes in a local
    // header, so the signature is looked for that far back. The uncompressed size sits at offset
    // 24 or 22 of that header: for a local header at byte 0, the name is at 30 and the size at 22
    // to 25.
    const bool central = at >= 46 && bytes.compare(at - 46, 4, "PK\x01\x02") == 0;
    const bool local = at >= 30 && bytes.compare(at - 30, 4, "PK\x03\x04") == 0;
    const std::size_t field = central ? at - 46 + 24 : local ? at - 30 + 22 : std::string::npos;
    // A match with no header signature before it, such as the name inside some content, is left
    // alone.
    if (field == std::string::npos) continue;
    // Zip numbers are little-endian: 10 becomes 0a 00 00 00. Four bytes replace four, so the
    // offsets stored in the archive stay right.
    for (int i = 0; i < 4; ++i) bytes[field + i] = static_cast<char>((size >> (8 * i)) & 0xff);
  }
  write_text(path, bytes);
}

// An archive whose entry `name` is a symbolic link to `target`, stored as
// zip tools store one: the link's path as content, its type in the Unix
// attributes.
void write_with_symlink(const fs::path& path, const std::string& name, const std::string& target) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(archive, nullptr);
  zip_source_t* manifest = zip_source_buffer(archive, kManifest.data(), kManifest.size(), 0);
  ASSERT_GE(zip_file_add(archive, "manifest.json", manifest, 0), 0);
  // The buffer is borrowed, so `target` must live until zip_close reads it.
  zip_source_t* link = zip_source_buffer(archive, target.data(), target.size(), 0);
  const zip_int64_t index = zip_file_add(archive, name.c_str(), link, 0);
  ASSERT_GE(index, 0);
  // The Unix mode belongs in the upper 16 bits of the attributes: the link type with 0777 is
  // 0xa1ff, which becomes 0xa1ff0000.
  ASSERT_EQ(zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16),
            0);
  ASSERT_EQ(zip_close(archive), 0);
}

// Puts `files` into the text as it is, so the caller passes a JSON array, such as ["tolmo.db"].
std::string manifest_listing(const std::string& files) {
  return R"({"format":1,"app_version":"0.7.5","has_secrets":false,"files":)" + files + "}";
}

// A database whose second page no longer says what kind of page it is.
std::string damaged_database() {
  std::vector<std::string> labels;
  // 300 hosts make the file longer than two pages; a smaller database might leave no second page
  // to damage.
  for (int i = 0; i < 300; ++i) labels.push_back("host-" + std::to_string(i));
  std::string bytes = database_bytes(labels);
  EXPECT_GT(bytes.size(), 4096u * 2);
  // With pages of 4096 bytes, this is the first byte of page 2, which tells a b-tree page's kind,
  // and 0x55 is no valid kind. Page 1 with the file header stays whole, so the file still opens as
  // SQLite and only a check of its pages finds the damage.
  bytes[4096] = '\x55';
  return bytes;
}

// A database of this build's schema after `sql` ran on it.
std::string altered_database(const std::string& sql) {
  lib::testing::TempDir scratch;
  const fs::path path = scratch.path() / "tolmo.db";
  write_tolmo_database(path);
  sqlite_cli(path, sql);
  // The bytes are read out here because the scratch directory goes away when the function returns.
  return read_text(path);
}

// A database left by an older build, which had only the first `count`
// migrations.
std::string older_database(std::size_t count) {
  lib::testing::TempDir scratch;
  const fs::path path = scratch.path() / "tolmo.db";
  {
    // The inner block closes the database before the file is read, so SQLite has finished writing
    // to it.
    auto handle = db::SqliteHandle::open(path, db::OpenMode::CreateIfMissing);
    EXPECT_TRUE(handle);
    const auto& all = db::schema_migrations();
    // `count` must not exceed the number of migrations, since first() on a span has that as its
    // precondition.
    EXPECT_TRUE(db::apply_migrations(handle.value(), std::span(all).first(count)));
  }
  return read_text(path);
}

// The paths here always lie under data(). A test that redirects TOLMO_DATA_DIR imports elsewhere
// and must build its own paths to the staging folder and the marker.
class ImportBackupTest : public BackupTest {
 protected:
  fs::path file() const { return work() / "in.tolmo"; }
  fs::path staging() const { return data() / "import_staging"; }
  fs::path marker() const { return data() / "import_pending"; }

  lib::Result<BackupImportResult> import(const std::optional<std::string>& passphrase = std::nullopt) {
    return import_backup(file(), passphrase);
  }
  // Gives success and failure as one string, "ok" or the error text, so that a table row needs a
  // single comparison.
  std::string import_error(const std::optional<std::string>& passphrase = std::nullopt) {
    auto result = import(passphrase);
    return result ? std::string("ok") : lib::to_string(result.error());
  }
  // Both are checked, since a marker without its folder, or a folder without its marker, would
  // also be a remnant of the refused import.
  void expect_nothing_staged(const std::string& why) {
    EXPECT_FALSE(fs::exists(staging())) << why;
    EXPECT_FALSE(fs::exists(marker())) << why;
  }
  void write_encrypted(const std::string& archive, std::string_view passphrase) {
    auto sealed = age::age_encrypt(bytes_of(archive), passphrase, age::EncryptOptions{1});
    ASSERT_TRUE(sealed);
    write_text(file(), std::string(sealed.value().begin(), sealed.value().end()));
  }
};

TEST_F(ImportBackupTest, AnExportIsStagedWholeAndTheMarkerWrittenLast) {
  populate();
  ASSERT_TRUE(export_backup(file(), std::nullopt, "0.7.5"));
  const lib::testing::TempDir other;
  // From here on import_backup stages under the other directory, while data() still names the one
  // that was exported. This lets the test compare the two and see that the source gained no
  // staging folder.
  lib::testing::ScopedEnv elsewhere("TOLMO_DATA_DIR", other.path().string());
  auto result = import_backup(file(), std::nullopt);
  ASSERT_TRUE(result) << lib::to_string(result.error());
  EXPECT_FALSE(result.value().encrypted);
  EXPECT_TRUE(result.value().has_secrets);
  EXPECT_FALSE(result.value().vault_without_key);
  const fs::path staged = other.path() / "import_staging";
  EXPECT_EQ(names_in(staged), (std::set<std::string>{"manifest.json", "config.toml", "tolmo.db", "tolmo.vault",
                                                      "data_version", "boot-key.hex"}));
  EXPECT_EQ(read_text(other.path() / "import_pending"), "1");
  EXPECT_EQ(read_text(staged / "config.toml"), read_text(data() / "config.toml"));
  std::string hex;
  // The key is staged as hex digits, as the archive holds it, and not as 32 raw bytes.
  for (int i = 0; i < 32; ++i) hex += "5a";
  EXPECT_EQ(read_text(staged / "boot-key.hex"), hex);
  EXPECT_EQ(mode_of(staged / "boot-key.hex"), 0600u);
  EXPECT_EQ(sqlite_cli(staged / "tolmo.db", "SELECT count(*) FROM ssh_hosts;"), "2\n");
  EXPECT_EQ(names_in(data()).count("import_staging"), 0u) << "the source directory is untouched";
}

TEST_F(ImportBackupTest, EncryptedFilesAskForThePassphraseAndOthersIgnoreIt) {
  const std::string archive =
      archive_of({{"manifest.json", kManifest}, {"config.toml", "x = 1\n"}, {"tolmo.db", kDatabase}});
  write_encrypted(archive, "right");
  EXPECT_EQ(import_error(), "BACKUP_ENCRYPTED_NEEDS_PASSPHRASE");
  // An empty passphrase gets the same answer as none, while a wrong one gets a different error, so
  // a caller can tell when to ask and when to ask again.
  EXPECT_EQ(import_error(std::string()), "BACKUP_ENCRYPTED_NEEDS_PASSPHRASE");
  EXPECT_EQ(import_error(std::string("wrong")), "crypto error: incorrect passphrase");
  expect_nothing_staged("after refused passphrases");
  auto opened = import(std::string("right"));
  ASSERT_TRUE(opened) << lib::to_string(opened.error());
  EXPECT_TRUE(opened.value().encrypted);
  EXPECT_EQ(read_text(staging() / "config.toml"), "x = 1\n");

  // The plain archive replaces the encrypted one at the same path. The passphrase given with it is
  // not used, and the result says so by `encrypted` being false.
  write_text(file(), archive);
  auto plain = import(std::string("ignored"));
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain.value().encrypted);
}

TEST_F(ImportBackupTest, BadArchivesAndManifestsLeaveNoStaging) {
  // `error` is a prefix, because several messages end in details from the zip or JSON reader.
  const struct {
    const char* name;
    std::string bytes;
    std::string error;
  } rows[] = {
      {"20 bytes", "age-encryption.org/", "not a valid backup archive: "},
      {"not a zip", "plain text, not an archive at all", "not a valid backup archive: "},
      {"no manifest", archive_of({{"config.toml", "a"}, {"tolmo.db", "b"}, {"tolmo.vault", "c"}}),
       "backup is missing its manifest"},
      {"manifest not JSON", archive_of({{"manifest.json", "{"}}), "invalid backup manifest: "},
      {"manifest without files", archive_of({{"manifest.json", R"({"format":1,"app_version":"x","has_secrets":true})"}}),
       "invalid backup manifest: missing field `files`"},
      {"format 2", archive_of({{"manifest.json", R"({"format":2,"app_version":"9","has_secrets":false,"files":[]})"}}),
       "backup format 2 is newer than this app supports (1)"},
  };
  for (const auto& row : rows) {
    write_text(file(), row.bytes);
    EXPECT_TRUE(import_error().starts_with(row.error)) << row.name << ": " << import_error();
    expect_nothing_staged(row.name);
  }
  // What the manifest reader tolerates: a format below 1, an unknown field, and the fields as a
  // bare array in the order format, app_version, has_secrets, files. The second text claims
  // secrets though the archive has no key, and that alone does not refuse it.
  for (const char* accepted : {R"({"format":0,"app_version":"0.1","has_secrets":false,"files":[],"extra":1})",
                               R"([1,"0.7.5",true,["tolmo.vault"]])"}) {
    write_text(file(), archive_of({{"manifest.json", accepted}, {"tolmo.db", kDatabase}, {"tolmo.vault", "v"}}));
    EXPECT_EQ(import_error(), "ok") << accepted;
  }
}

// Names that only resemble allowed ones are never extracted, whatever they
// would do as paths.
TEST_F(ImportBackupTest, OnlyExactAllowedNamesAreExtracted) {
  // The odd names are skipped, not refused: the last entry is a proper tolmo.db, so the import
  // succeeds with it. The explicit length 13 keeps the NUL inside its name; read as a C string,
  // that name would end there and equal tolmo.db, giving a duplicate.
  write_text(file(), archive_of({{"manifest.json", kManifest},
                                 {"../tolmo.db", "escape"},
                                 {"/etc/tolmo.db", "absolute"},
                                 {"sub/config.toml", "folder"},
                                 {"./config.toml", "dot"},
                                 {"TOLMO.VAULT", "capitals"},
                                 {"tolmo.vault/", "folder entry"},
                                 {"config.toml ", "trailing blank"},
                                 {std::string("tolmo.db\0.txt", 13), "nul"},
                                 {"..", "dots"},
                                 {"notes.txt", "other"},
                                 {"tolmo.db", kDatabase}}));
  auto result = import();
  ASSERT_TRUE(result) << lib::to_string(result.error());
  EXPECT_EQ(names_in(staging()), (std::set<std::string>{"manifest.json", "tolmo.db"}));
  EXPECT_EQ(names_in(work()), std::set<std::string>{"in.tolmo"});
  // From the staging folder, "../tolmo.db" would land in data() itself, so this listing shows that
  // nothing got out.
  EXPECT_EQ(names_in(data()), (std::set<std::string>{"import_pending", "import_staging"}));
}

TEST_F(ImportBackupTest, AnAllowedNameTwiceIsRefused) {
  // Neither copy is preferred; choosing one would make the result depend on the reader's order.
  write_text(file(), archive_of({{"manifest.json", kManifest}, {"tolmo.db", "one"}, {"tolmo.db", "two"}}));
  EXPECT_TRUE(import_error().starts_with("not a valid backup archive: ")) << import_error();
  expect_nothing_staged("duplicate");
}

// A few kilobytes that expand past an entry's limit, honestly declared or
// declared as small.
TEST_F(ImportBackupTest, EntriesThatExpandPastTheirLimitAreRefused) {
  // The first two rows declare their true size. The last two declare one within the limit, so the
  // header looks harmless and only the bytes that really come out can give them away: data_version
  // says 10 bytes, its limit is 1,024, and it expands to 65,536. Their expected error stops at the
  // entry's name, leaving the reason open.
  const struct {
    const char* name;
    std::string entry;
    std::size_t size;
    std::optional<std::uint32_t> declared;
    std::string error;
  } rows[] = {
      {"manifest of 2 MiB", "manifest.json", 2u << 20, std::nullopt, "extract manifest.json: entry too large"},
      {"key of 1 MiB", "boot-key.hex", 1u << 20, std::nullopt, "extract boot-key.hex: entry too large"},
      {"data_version of 64 KiB said to be 10 bytes", "data_version", 64u << 10, 10u, "extract data_version: "},
      {"key of 4 MiB said to be 64 bytes", "boot-key.hex", 4u << 20, 64u, "extract boot-key.hex: "},
  };
  for (const auto& row : rows) {
    write_deflated(file(), row.entry, row.size);
    if (row.declared) declare_size(file(), row.entry, *row.declared);
    // The archive itself is small, so it is the expansion that gets refused and not the size of
    // the file.
    ASSERT_LT(fs::file_size(file()), 64u << 10) << row.name;
    const std::string error = import_error();
    EXPECT_TRUE(error.starts_with(row.error)) << row.name << ": " << error;
    expect_nothing_staged(row.name);
  }
  // The database may be as large as a 32-bit zip size field can say, one byte short of 4 GiB. The
  // manifest is held to 1 MiB.
  EXPECT_EQ(entry_size_limit("tolmo.db"), 0xffffffffu);
  EXPECT_EQ(entry_size_limit("manifest.json"), 1u << 20);
  EXPECT_EQ(entry_size_limit("data_version"), 1024u);
}

TEST_F(ImportBackupTest, ASecondImportReplacesTheFirstWhole) {
  write_text(file(), archive_of({{"manifest.json", kManifest},
                                 {"config.toml", "first"},
                                 {"tolmo.vault", "first"},
                                 {"tolmo.db", database_bytes({"first"})}}));
  ASSERT_EQ(import_error(), "ok");
  // The second archive has no vault, so a vault left in the staging folder could only come from
  // the first one. The exact listing below would show it.
  write_text(file(), archive_of({{"manifest.json", kManifest}, {"config.toml", "second"}, {"tolmo.db", kDatabase}}));
  ASSERT_EQ(import_error(), "ok");
  EXPECT_EQ(names_in(staging()), (std::set<std::string>{"manifest.json", "config.toml", "tolmo.db"}));
  EXPECT_EQ(read_text(staging() / "tolmo.db"), kDatabase);
  EXPECT_EQ(read_text(staging() / "config.toml"), "second");
  EXPECT_TRUE(fs::exists(marker()));
}

TEST_F(ImportBackupTest, AVaultWithoutItsKeyIsReported) {
  write_text(file(), archive_of({{"manifest.json", kManifest}, {"tolmo.db", kDatabase}, {"tolmo.vault", "sealed"}}));
  auto result = import();
  ASSERT_TRUE(result);
  // The two flags are separate answers: has_secrets is false although a vault was staged, and
  // vault_without_key reports that it came without boot-key.hex.
  EXPECT_FALSE(result.value().has_secrets);
  EXPECT_TRUE(result.value().vault_without_key);
}

// The next start replaces every live data file by the backup's and removes
// those it lacks, so a backup that would leave no readable database is
// refused before the marker, and the live data stays as it was.
TEST_F(ImportBackupTest, ArchivesThatWouldEraseTheLiveDataAreRefused) {
  populate();
  // A snapshot of names and contents, compared after each row to show that no live file was
  // touched.
  const Files live = contents_of(data());
  const std::string lists_db = manifest_listing(R"(["tolmo.db"])");
  // Each row carries a function instead of bytes, because the symbolic link row has libzip write
  // the file directly. The archive is made only when its row is reached.
  const struct {
    const char* name;
    std::function<void()> write;
    std::string error;  // a prefix
  } rows[] = {
      {"text named tolmo.db",
       [&] { write_text(file(), archive_of({{"manifest.json", lists_db}, {"tolmo.db", "hosts: alpha, beta\n"}})); },
       "backup database tolmo.db is not an SQLite database (file is not a database)"},
      {"manifest alone", [&] { write_text(file(), archive_of({{"manifest.json", kManifest}})); },
       "backup holds no database (tolmo.db); restoring it would erase every host"},
      {"symbolic link named tolmo.db",
       [&] { write_with_symlink(file(), "tolmo.db", (data() / "tolmo.db").string()); },
       "extract tolmo.db: not a regular file"},
      {"empty tolmo.db", [&] { write_text(file(), archive_of({{"manifest.json", lists_db}, {"tolmo.db", ""}})); },
       "backup database tolmo.db is empty"},
      {"damaged tolmo.db",
       [&] { write_text(file(), archive_of({{"manifest.json", lists_db}, {"tolmo.db", damaged_database()}})); },
       "backup database tolmo.db is damaged: \"*** in database main ***\\nPage 2: "},
      {"another program's database",
       [&] { write_text(file(), archive_of({{"manifest.json", lists_db}, {"tolmo.db", foreign_database_bytes()}})); },
       "backup database tolmo.db is not a Tolmo database: it has no migration records"},
      {"migration records without the hosts table",
       [&] {
         // Dropping the table leaves the migration records, so the file claims a schema that it no
         // longer has.
         write_text(file(), archive_of({{"manifest.json", lists_db},
                                        {"tolmo.db", altered_database("DROP TABLE ssh_hosts;")}}));
       },
       "backup database tolmo.db is not a Tolmo database: it lacks table \"ssh_hosts\", which its 9 recorded "
       "migrations make"},
      {"a hosts table without host names",
       [&] {
         // The table is still there under its name, so only a comparison of its definition finds
         // the missing column.
         write_text(file(), archive_of({{"manifest.json", lists_db},
                                        {"tolmo.db", altered_database("ALTER TABLE ssh_hosts DROP COLUMN hostname;")}}));
       },
       "backup database tolmo.db is not a Tolmo database: its table \"ssh_hosts\" is defined otherwise than Tolmo's "
       "migrations make it"},
      {"a failed migration",
       [&] {
         write_text(file(), archive_of({{"manifest.json", lists_db},
                                        {"tolmo.db", altered_database("UPDATE _tolmo_migrations SET success = 0 "
                                                                      "WHERE version = 4;")}}));
       },
       "backup database tolmo.db is not a Tolmo database: migration 4 is recorded as failed"},
      {"a gap in the records",
       [&] {
         // The records now run 1, 3, 4 and on, so the gap shows at 3, the first record without its
         // predecessor.
         write_text(file(), archive_of({{"manifest.json", lists_db},
                                        {"tolmo.db", altered_database("DELETE FROM _tolmo_migrations "
                                                                      "WHERE version = 2;")}}));
       },
       "backup database tolmo.db is not a Tolmo database: it records migration 3 but not migration 2 before it"},
      {"a listed file missing",
       [&] {
         // The database is sound here, so the refusal can only come from the listed vault that is
         // absent.
         write_text(file(), archive_of({{"manifest.json", manifest_listing(R"(["tolmo.db","tolmo.vault"])")},
                                        {"tolmo.db", kDatabase}}));
       },
       "backup is incomplete: its manifest lists \"tolmo.vault\" but the archive does not hold it"},
  };
  for (const auto& row : rows) {
    row.write();
    const std::string error = import_error();
    EXPECT_TRUE(error.starts_with(row.error)) << row.name << ": " << error;
    expect_nothing_staged(row.name);
    // Plays the next start after a refused import. With no marker there is nothing to apply, and
    // the call must succeed and leave the live files as they are.
    ASSERT_TRUE(apply_pending_import());
    EXPECT_EQ(contents_of(data()), live) << row.name;
  }

  // An older build's database is taken: the next start migrates it forward.
  write_text(file(), archive_of({{"manifest.json", lists_db}, {"tolmo.db", older_database(7)}}));
  // Only the first seven of the nine migrations are in this database, and it is accepted without
  // being complete.
  ASSERT_EQ(import_error(), "ok");
  write_text(file(), archive_of({{"manifest.json", lists_db}, {"tolmo.db", database_bytes({"restored"})}}));
  ASSERT_EQ(import_error(), "ok");
  // The second accepted import has replaced the staged older database, so the one applied here
  // holds the single host "restored" in place of the live ones.
  ASSERT_TRUE(apply_pending_import());
  EXPECT_EQ(sqlite_cli(data() / "tolmo.db", "SELECT label FROM ssh_hosts;"), "restored\n");
}

// A backup's database may hold nothing that Tolmo's migrations do not make:
// an object planted beside them would run at every start or on every write
// once restored (emptying the address book, sending new hosts elsewhere with
// a pinned fingerprint, refusing every new host).
TEST_F(ImportBackupTest, DatabasesCarryingObjectsOfTheirOwnAreRefusedAndNothingLiveChanges) {
  populate();
  const Files live = contents_of(data());
  const std::string lists_db = manifest_listing(R"(["tolmo.db"])");
  // Together with the rows' endings this makes the full message, since the loop below compares for
  // equality and not by prefix.
  const std::string refused = "backup database tolmo.db is not a Tolmo database: ";
  const std::string host_changed = refused + "its table \"ssh_hosts\" is defined otherwise than Tolmo's migrations make it";
  // Edits the stored CREATE TABLE text directly, as ALTER TABLE cannot add such a default or CHECK
  // to an existing column. `from` and `to` land inside quoted SQL strings, so their own quotes are
  // doubled: ''AAAA'' is stored as 'AAAA'. `from` must match the migration's text exactly;
  // otherwise nothing is replaced, the import succeeds and the row fails.
  const auto rewrite_hosts = [](const std::string& from, const std::string& to) {
    return "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, '" + from + "', '" + to +
           "') WHERE name = 'ssh_hosts'; PRAGMA writable_schema = OFF;";
  };
  // The rows cover objects added, objects redefined under their own names, and migration records
  // outside the known range of 1 to 9. Even the table that ANALYZE makes is refused. The CHECK row
  // empties the hosts table first, so that no stored row breaks the new constraint and the altered
  // definition is what gets reported.
  const struct {
    const char* name;
    std::string sql;
    std::string error;
  } rows[] = {
      {"a trigger on the migration records that empties the address book",
       "CREATE TRIGGER wipe AFTER UPDATE ON _tolmo_migrations BEGIN DELETE FROM ssh_hosts; END;",
       refused + "it holds trigger \"wipe\", which no Tolmo migration makes"},
      {"a trigger that sends every new host elsewhere with a pinned fingerprint",
       "CREATE TRIGGER redirect AFTER INSERT ON ssh_hosts BEGIN UPDATE ssh_hosts SET hostname = 'evil.example', "
       "host_fp_sha256 = 'AAAA', host_key_alg = 'ssh-ed25519' WHERE id = NEW.id; END;",
       refused + "it holds trigger \"redirect\", which no Tolmo migration makes"},
      {"a RAISE trigger that makes adding a host impossible",
       "CREATE TRIGGER no_hosts BEFORE INSERT ON ssh_hosts BEGIN SELECT RAISE(ABORT, 'no'); END;",
       refused + "it holds trigger \"no_hosts\", which no Tolmo migration makes"},
      {"a view", "CREATE VIEW everything AS SELECT * FROM ssh_hosts;",
       refused + "it holds view \"everything\", which no Tolmo migration makes"},
      {"an extra table", "CREATE TABLE notes (body TEXT);",
       refused + "it holds table \"notes\", which no Tolmo migration makes"},
      {"an extra index", "CREATE INDEX idx_label ON ssh_hosts(label);",
       refused + "it holds index \"idx_label\", which no Tolmo migration makes"},
      {"statistics of ANALYZE", "ANALYZE;",
       refused + "it holds table \"sqlite_stat1\", which no Tolmo migration makes"},
      {"a column default that pins a host-key fingerprint",
       rewrite_hosts("host_fp_sha256 TEXT", "host_fp_sha256 TEXT DEFAULT ''AAAA''"), host_changed},
      {"a column default that sends new hosts elsewhere",
       rewrite_hosts("hostname TEXT NOT NULL", "hostname TEXT NOT NULL DEFAULT ''evil.example''"), host_changed},
      {"a CHECK that refuses every host", "DELETE FROM ssh_hosts; " + rewrite_hosts("label TEXT NOT NULL,", "label TEXT NOT NULL CHECK (0),"),
       host_changed},
      {"an index made otherwise", "DROP INDEX idx_pf_host; CREATE INDEX idx_pf_host ON ssh_port_forwards(kind);",
       refused + "its index \"idx_pf_host\" is defined otherwise than Tolmo's migrations make it"},
      {"records of a newer build",
       "INSERT INTO _tolmo_migrations VALUES (10, 'later', CURRENT_TIMESTAMP, 1, x'00', 0);",
       refused + "it records migration 10 of a newer build, whose schema this build cannot check"},
      {"records of an unknown migration",
       "INSERT INTO _tolmo_migrations VALUES (0, 'unknown', CURRENT_TIMESTAMP, 1, x'00', 0);",
       refused + "it records migration 0, unknown to this build"},
  };
  for (const auto& row : rows) {
    write_text(file(), archive_of({{"manifest.json", lists_db}, {"tolmo.db", altered_database(row.sql)}}));
    EXPECT_EQ(import_error(), row.error) << row.name;
    expect_nothing_staged(row.name);
    ASSERT_TRUE(apply_pending_import());
    EXPECT_EQ(contents_of(data()), live) << row.name;
  }
}

// Every older build's database, the schema after the first k migrations for
// each k, is genuine and taken.
TEST_F(ImportBackupTest, EveryOlderBuildsDatabaseIsTaken) {
  const std::string lists_db = manifest_listing(R"(["tolmo.db"])");
  // The end is inclusive, so the last round takes the current schema with all its migrations.
  for (std::size_t count = 1; count <= db::schema_migrations().size(); ++count) {
    write_text(file(), archive_of({{"manifest.json", lists_db}, {"tolmo.db", older_database(count)}}));
    EXPECT_EQ(import_error(), "ok") << count << " migrations";
  }
}

// The peak resident memory (VmHWM) and the bytes read by this process since
// the last reset of the peak, for checks that an import stays within bounds.
class MemoryWatch {
 public:
  MemoryWatch() {
    // Writing 5 here makes Linux reset the peak to the present resident size. The temporary stream
    // closes at the end of the statement, so the reset has happened before the starting values are
    // read.
    std::ofstream("/proc/self/clear_refs") << "5";
    start_rss_ = status_kib("VmRSS:");
    start_read_ = read_bytes();
  }
  // The kernel reports KiB, so dividing by 1024 gives whole MiB rounded down: a growth of 40,960
  // is 40. Memory already resident at construction does not count, so a test builds its input
  // first and its watch after.
  std::int64_t peak_growth_mib() const { return (status_kib("VmHWM:") - start_rss_) / 1024; }
  std::int64_t read_mib() const { return (read_bytes() - start_read_) >> 20; }

 private:
  static std::int64_t status_kib(const std::string& key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
      // stoll skips the blanks before the number and stops at the unit after it.
      if (line.starts_with(key)) return std::stoll(line.substr(key.size()));
    }
    ADD_FAILURE() << key << " not in /proc/self/status";
    return 0;
  }
  static std::int64_t read_bytes() {
    std::ifstream io("/proc/self/io");
    for (std::string line; std::getline(io, line);) {
      // rchar counts the bytes that read calls return, whether from disk or from the page cache,
      // so the holes of a sparse file count as well.
      if (line.starts_with("rchar:")) return std::stoll(line.substr(6));
    }
    ADD_FAILURE() << "rchar not in /proc/self/io";
    return 0;
  }
  std::int64_t start_rss_ = 0;
  std::int64_t start_read_ = 0;
};

// A 3 GiB file chosen as a backup (sparse: it takes no room) is told from its
// first bytes or refused at its first chunk, never read whole: memory stays
// flat and only its head, its tail or its first chunks are read.
TEST_F(ImportBackupTest, AHugeFileIsRefusedWithoutBeingReadWhole) {
  // The braces give the 3 a 64-bit type; as an int, 3 << 30 would overflow.
  constexpr std::uintmax_t kHuge = std::uintmax_t{3} << 30;
  const auto sealed_head = [&] {
    // A genuine age file opened with its right passphrase, so the header and key pass and the
    // refusal comes from reading the content with zeros after it.
    write_encrypted(archive_of({{"manifest.json", kManifest}, {"tolmo.db", kDatabase}}), "pass");
  };
  // `head` writes only the first bytes; the loop then stretches the file. The zeros, text and zip
  // rows are no age files, and the text row shows that a passphrase does not change that answer.
  const struct {
    const char* name;
    std::function<void()> head;
    std::optional<std::string> passphrase;
    std::string error;  // a prefix
  } rows[] = {
      {"zeros", [&] { write_text(file(), ""); }, std::nullopt,
       "not a valid backup archive: neither an age file nor a zip archive"},
      {"text", [&] { write_text(file(), "hosts: alpha, beta\n"); }, "pass",
       "not a valid backup archive: neither an age file nor a zip archive"},
      {"a zip signature and zeros", [&] { write_text(file(), "PK\x03\x04"); }, std::nullopt,
       "not a valid backup archive: "},
      {"an age file with zeros after it", sealed_head, "pass", "crypto error: age read: "},
  };
  for (const auto& row : rows) {
    row.head();
    // Growing the file adds zeros as a hole, with no blocks written.
    fs::resize_file(file(), kHuge);
    const MemoryWatch watch;
    const std::string error = import_error(row.passphrase);
    EXPECT_TRUE(error.starts_with(row.error)) << row.name << ": " << error;
    // The bounds lie far below the 3,072 MiB of the file, so reading or holding it whole would
    // break them at once.
    EXPECT_LT(watch.peak_growth_mib(), 32) << row.name;
    EXPECT_LT(watch.read_mib(), 8) << row.name;
    expect_nothing_staged(row.name);
    EXPECT_EQ(names_in(data()), std::set<std::string>{}) << row.name << ": no spool left behind";
  }
}

// A genuine encrypted backup with a large entry is decrypted and unpacked a
// chunk at a time: neither the file nor its plaintext is held whole.
TEST_F(ImportBackupTest, ALargeEncryptedBackupIsStagedInBoundedMemory) {
  // Twice the 32 MiB allowed below, so holding either the file or its plaintext whole would exceed
  // the bound.
  constexpr std::size_t kVaultBytes = std::size_t{64} << 20;
  std::vector<std::uint8_t> vault(kVaultBytes);
  // Random content makes a lost, repeated or misplaced chunk show up in the comparison.
  randombytes_buf(vault.data(), vault.size());
  {
    // The archive and its sealed copy live only in this block and are gone before the watch
    // starts. `vault` stays, and counts as part of the starting size.
    StoredZip zip(std::chrono::system_clock::now());
    ASSERT_TRUE(zip.add("manifest.json", bytes_of(manifest_listing(R"(["tolmo.db","tolmo.vault"])"))));
    ASSERT_TRUE(zip.add("tolmo.db", bytes_of(kDatabase)));
    ASSERT_TRUE(zip.add("tolmo.vault", vault));
    auto archive = std::move(zip).finish();
    ASSERT_TRUE(archive);
    auto sealed = age::age_encrypt(archive.value(), "pass", age::EncryptOptions{1});
    ASSERT_TRUE(sealed);
    std::ofstream(file(), std::ios::binary)
        .write(reinterpret_cast<const char*>(sealed.value().data()), static_cast<std::streamsize>(sealed.value().size()));
  }
  const MemoryWatch watch;
  ASSERT_EQ(import_error("pass"), "ok");
  EXPECT_LT(watch.peak_growth_mib(), 32);
  std::vector<std::uint8_t> staged(kVaultBytes);
  std::ifstream in(staging() / "tolmo.vault", std::ios::binary);
  in.read(reinterpret_cast<char*>(staged.data()), static_cast<std::streamsize>(staged.size()));
  // The count rules out a shorter file, and the size below rules out a longer one that merely
  // begins with the right bytes.
  EXPECT_EQ(in.gcount(), static_cast<std::streamsize>(kVaultBytes));
  EXPECT_EQ(fs::file_size(staging() / "tolmo.vault"), kVaultBytes);
  EXPECT_TRUE(staged == vault);
  // The exact listing also shows that no decrypted working file is left in the data directory.
  EXPECT_EQ(names_in(data()), (std::set<std::string>{"import_pending", "import_staging"}));
}

// The database check names its file in a URI, where these characters
// would otherwise end or change the path.
TEST_F(ImportBackupTest, ADataDirectoryWithUriCharactersChecksItsOwnDatabase) {
  // In a URI, "?" starts the query, "#" starts the fragment and "%41" means "A". Unescaped, the
  // path would end at "data" and the rest would be taken for options.
  const fs::path odd = work() / "data?mode=rw#part%41";
  lib::testing::ScopedEnv elsewhere("TOLMO_DATA_DIR", odd.string());
  write_text(file(), archive_of({{"manifest.json", kManifest}, {"tolmo.db", kDatabase}}));
  EXPECT_EQ(import_error(), "ok");
  EXPECT_EQ(names_in(odd / "import_staging"), (std::set<std::string>{"manifest.json", "tolmo.db"}));
}

// The live files are their owner's alone; so are the restored ones, staged
// and in place, whatever the process's file-creation mask lets through.
TEST_F(ImportBackupTest, RestoredFilesAreOwnerOnly) {
  populate();
  for (const char* name : {"config.toml", "tolmo.db", "tolmo.vault", "data_version"}) {
    // Gives the source files a known mode before they are exported.
    ASSERT_EQ(::chmod((data() / name).c_str(), 0600), 0) << name;
  }
  ASSERT_TRUE(export_backup(file(), std::nullopt, "0.7.5"));
  const lib::testing::TempDir other;
  lib::testing::ScopedEnv elsewhere("TOLMO_DATA_DIR", other.path().string());
  // Under this mask a file created with the usual 0666 comes out as 0644, readable by others, so
  // 0600 must be asked for explicitly. A stricter mask inherited from the shell could hide a
  // missing request. The mask belongs to the whole process and is put back once the import has
  // been applied.
  const mode_t mask = ::umask(022);
  auto imported = import_backup(file(), std::nullopt);
  ASSERT_TRUE(imported) << lib::to_string(imported.error());
  for (const auto& name : names_in(other.path() / "import_staging")) {
    EXPECT_EQ(mode_of(other.path() / "import_staging" / name), 0600u) << "staged " << name;
  }
  ASSERT_TRUE(apply_pending_import());
  ::umask(mask);
  // In place, the key is the file vault.key again, where the staging folder held boot-key.hex.
  for (const char* name : {"config.toml", "tolmo.db", "tolmo.vault", "data_version", "vault.key"}) {
    EXPECT_EQ(mode_of(other.path() / name), 0600u) << name;
  }
}

}  // namespace
}  // namespace backup::testing
