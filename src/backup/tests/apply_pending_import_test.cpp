/*
 * Tests how a start applies a staged import. The fixture builds a real archive, stages it through
 * import_backup and then runs apply_pending_import, comparing the resulting data directory with
 * the expected files. Further cases cover a missing marker, an incomplete staging, a blocked move
 * and a kill after each reported step. With no session bus reachable, the restored key ends up in
 * vault.key, where the tests can read it.
 */
#include "backup/apply_pending_import.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "backup/import_backup.h"
#include "backup/stored_zip.h"
#include "backup_test_support.h"

namespace backup::testing {
namespace {

// The empty file list lets a test stage whichever entries it likes, as check_staging then demands
// nothing but a sound database; each staged set therefore includes tolmo.db.
const std::string kManifest = R"({"format":1,"app_version":"0.7.5","has_secrets":true,"files":[]})";
const std::string kKeyHex = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
const std::string kDatabase = database_bytes({"new"});

// The binary form of kKeyHex: the bytes 0 to 31.
std::string key_bytes() {
  std::string bytes;
  for (int i = 0; i < 32; ++i) bytes.push_back(static_cast<char>(i));
  return bytes;
}

// Paths and helpers for one data directory. The old and new contents differ, so a file left over
// from the earlier installation shows up in a comparison.
class ApplyPendingImportTest : public BackupTest {
 protected:
  fs::path staging() const { return data() / "import_staging"; }
  fs::path marker() const { return data() / "import_pending"; }

  // Live files of an earlier installation, the database with its journal.
  void live_installation() {
    for (const char* name : {"config.toml", "tolmo.db", "tolmo.db-wal", "tolmo.db-shm", "tolmo.vault", "data_version"}) {
      write_text(data() / name, std::string("old ") + name);
    }
    write_text(data() / "vault.key", std::string(32, 'o'));
  }

  // Stages `entries` (manifest added) the way import_backup does.
  void stage(const Files& entries) {
    // A failed ASSERT in this helper ends the helper, not the test that called it.
    StoredZip zip(std::chrono::system_clock::now());
    ASSERT_TRUE(zip.add("manifest.json", bytes_of(kManifest)));
    for (const auto& [name, content] : entries) ASSERT_TRUE(zip.add(name, bytes_of(content)));
    auto archive = std::move(zip).finish();
    ASSERT_TRUE(archive);
    const fs::path file = work() / "in.tolmo";
    write_text(file, std::string(archive.value().begin(), archive.value().end()));
    auto imported = import_backup(file, std::nullopt);
    ASSERT_TRUE(imported) << lib::to_string(imported.error());
  }

  static Files backup_files() {
    return {{"config.toml", "new config"}, {"tolmo.db", kDatabase}, {"data_version", "1"}, {"boot-key.hex", kKeyHex}};
  }

  // What the data directory holds once backup_files() is applied.
  static Files restored() {
    // boot-key.hex does not appear under its own name: its 64 digits become the 32 bytes of
    // vault.key.
    return {{"config.toml", "new config"}, {"tolmo.db", kDatabase}, {"data_version", "1"}, {"vault.key", key_bytes()}};
  }
};

TEST_F(ApplyPendingImportTest, WithoutAMarkerNothingChanges) {
  live_installation();
  fs::create_directories(staging());
  write_text(staging() / "config.toml", "left by an interrupted import");
  // contents_of leaves folders out, so the staged file needs its own check at the end.
  const Files before = contents_of(data());
  ASSERT_TRUE(apply_pending_import());
  EXPECT_EQ(contents_of(data()), before);
  EXPECT_EQ(read_text(staging() / "config.toml"), "left by an interrupted import");
}

TEST_F(ApplyPendingImportTest, TheDataDirectoryEndsWithExactlyTheBackupsFiles) {
  live_installation();
  stage(backup_files());
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(apply_pending_import());
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(contents_of(data()), restored()) << "the vault, the journal and the old key file are gone";
  EXPECT_FALSE(fs::exists(staging()));
  EXPECT_EQ(mode_of(data() / "vault.key"), 0600u);
  EXPECT_EQ(log, "[backup] applied pending import\n");

  // The marker is gone by now, so a second start must find nothing to do.
  const Files after = contents_of(data());
  ASSERT_TRUE(apply_pending_import());
  EXPECT_EQ(contents_of(data()), after) << "applied once";
}

// The 62 digits are valid hexadecimal but decode to 31 bytes, so that row reaches the size check
// rather than failing in the decoder.
TEST_F(ApplyPendingImportTest, TheStagedKeyIsReadLeniently) {
  const struct {
    const char* name;
    std::string text;
    bool restored;
  } rows[] = {
      {"lower case", kKeyHex, true},
      {"trailing line feed", kKeyHex + "\n", true},
      {"upper case with blanks", "  " + std::string("000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F") + "\r\n",
       true},
      {"63 digits", kKeyHex.substr(0, 63), false},
      {"62 digits", kKeyHex.substr(0, 62), false},
      {"not hexadecimal", std::string(64, 'g'), false},
  };
  for (const auto& row : rows) {
    // The rows share one data directory; without this removal, a key restored by an earlier row
    // would pass for this row's result.
    fs::remove(data() / "vault.key");
    stage({{"tolmo.db", kDatabase}, {"tolmo.vault", "v"}, {"boot-key.hex", row.text}});
    ASSERT_TRUE(apply_pending_import()) << row.name;
    EXPECT_EQ(fs::exists(data() / "vault.key"), row.restored) << row.name;
    if (row.restored) {
      EXPECT_EQ(read_text(data() / "vault.key"), key_bytes()) << row.name;
    }
  }
}

// The other live files that the backup lacks are removed, but the key file is kept, since without
// it a vault sealed with this machine's key could not be opened.
TEST_F(ApplyPendingImportTest, WithoutAKeyInTheBackupTheKeyFileStays) {
  live_installation();
  stage({{"tolmo.db", kDatabase}, {"tolmo.vault", "new vault"}});
  ASSERT_TRUE(apply_pending_import());
  EXPECT_EQ(contents_of(data()),
            (Files{{"tolmo.db", kDatabase}, {"tolmo.vault", "new vault"}, {"vault.key", std::string(32, 'o')}}));
}

// A staging left by an older build holds files with the default
// permissions; they go into place owner-only all the same.
TEST_F(ApplyPendingImportTest, StagedFilesGoIntoPlaceOwnerOnly) {
  stage(backup_files());
  // Undoes the permissions the import gave, so the final modes must come from applying it.
  for (const auto& name : names_in(staging())) ASSERT_EQ(::chmod((staging() / name).c_str(), 0644), 0) << name;
  ASSERT_TRUE(apply_pending_import());
  for (const auto& [name, content] : restored()) EXPECT_EQ(mode_of(data() / name), 0600u) << name;
}

// A staged file that cannot take its live name (a folder holds it) keeps
// the staging and the marker, so the next start tries again.
TEST_F(ApplyPendingImportTest, AFileThatCannotBeMovedIsKeptForTheNextStart) {
  stage(backup_files());
  // Makes config.toml a folder with something in it, which a rename of a regular file cannot
  // replace.
  write_text(data() / "config.toml" / "blocker", "x");
  ::testing::internal::CaptureStderr();
  // A failed move does not fail the call; it shows in the log and in what is kept.
  ASSERT_TRUE(apply_pending_import());
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[backup] failed to move " + (staging() / "config.toml").string() + " into place"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("applied pending import"), std::string::npos) << log;
  EXPECT_TRUE(fs::exists(marker()));
  EXPECT_EQ(read_text(staging() / "config.toml"), "new config");
  // The blocked file did not hold up the others: the database is already in place.
  EXPECT_EQ(read_text(data() / "tolmo.db"), kDatabase);

  // With the obstacle gone, the kept marker and staging are enough to finish without a new import.
  fs::remove_all(data() / "config.toml");
  ASSERT_TRUE(apply_pending_import());
  EXPECT_EQ(contents_of(data()), restored());
}

TEST_F(ApplyPendingImportTest, AMarkerWithoutACompleteStagingIsDiscarded) {
  live_installation();
  // Taken before the marker is written, so the equality below also proves that the marker was
  // removed.
  const Files before = contents_of(data());
  write_text(marker(), "1");
  fs::create_directories(staging());
  write_text(staging() / "config.toml", "no manifest beside it");
  ASSERT_TRUE(apply_pending_import());
  EXPECT_EQ(contents_of(data()), before);
}

// The process is killed after each step in turn; the next start finishes
// the job, and the data directory holds exactly the backup's files.
TEST_F(ApplyPendingImportTest, AKillAfterAnyStepIsFinishedByTheNextStart) {
  // An uninterrupted run records the step names first, and the loop then kills after each of them.
  std::vector<std::string> steps;
  {
    const lib::testing::TempDir dir;
    // Redirects the data directory for this scope. The fixture's data(), staging() and marker()
    // still name the old one, so the code below uses dir.path().
    lib::testing::ScopedEnv data_env("TOLMO_DATA_DIR", dir.path().string());
    stage(backup_files());
    ASSERT_TRUE(apply_pending_import([&](std::string_view step) { steps.emplace_back(step); }));
  }
  // Pins names and order, so a changed step has to be considered here. The vault's move is
  // reported although this backup holds no vault.
  ASSERT_EQ(steps, (std::vector<std::string>{"plan", "move config.toml", "move tolmo.db", "move tolmo.vault",
                                             "move data_version", "sync", "key", "clear", "marker", "staging"}));
  for (const auto& killed_after : steps) {
    const lib::testing::TempDir dir;
    lib::testing::ScopedEnv data_env("TOLMO_DATA_DIR", dir.path().string());
    for (const char* name : {"config.toml", "tolmo.db", "tolmo.db-wal", "tolmo.vault", "data_version"}) {
      write_text(dir.path() / name, std::string("old ") + name);
    }
    stage(backup_files());
    // The kill must hit a separate process; what the child has done to the files remains for the
    // parent to inspect.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      (void)apply_pending_import([&](std::string_view step) {
        // SIGKILL cannot be caught, so no destructor or other clean-up runs in the child.
        if (step == killed_after) ::raise(SIGKILL);
      });
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child that got past the step without being killed leaves through _exit and fails here.
    ASSERT_TRUE(WIFSIGNALED(status)) << killed_after;
    // The parent plays the next start and runs without a hook, to the end.
    ASSERT_TRUE(apply_pending_import()) << killed_after;
    EXPECT_EQ(contents_of(dir.path()), restored()) << "killed after " << killed_after;
    // Killed between marker and folder, the folder stays, holding no secret.
    const fs::path left = dir.path() / "import_staging";
    if (fs::exists(left)) {
      // Once the marker is gone, the next start has nothing to act on, so this is the one step
      // after which the folder may remain.
      EXPECT_EQ(killed_after, "marker");
      EXPECT_EQ(names_in(left), std::set<std::string>{"apply_plan"});
    }
  }
}

}  // namespace
}  // namespace backup::testing
