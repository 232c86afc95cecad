/*
 * Lays out old and current data folders below a temporary root, points the environment at them,
 * runs apply_data_migrations and checks the files, the log and the data_version marker. The
 * fixture's migrate() captures stderr and keeps the result in `last_`, so a test can compare the
 * log at once and look into the error afterwards. The marker lies in the data folder and decides
 * whether a step runs, so a test that wants a second run changes the marker or the folder. A
 * derived fixture puts the data folder on another filesystem, where files must be copied.
 */
#include "lib/data_migration.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lib/tests/test_env.h"

namespace fs = std::filesystem;

namespace {

using lib::testing::read_text;
using lib::testing::ScopedEnv;
using lib::testing::TempDir;
using lib::testing::write_text;

// The first line of a log in which the layout step ran. Tests compare it with the whole log or
// with its start; an empty log means that no step was due.
const std::string kApplying = "[data] applying v1 unify on-disk data into a single Tolmo folder\n";

// A home with its XDG configuration base directory; the data directory is
// either the default one or `TOLMO_DATA_DIR`.
class LayoutMigrationTest : public ::testing::Test {
 protected:
  // `data_parent` decides which filesystem holds `data_root_`; `root_`, with the legacy folders,
  // stays in the default place.
  explicit LayoutMigrationTest(const fs::path& data_parent = fs::temp_directory_path()) : data_root_(data_parent) {}

  fs::path base() const { return root_.path() / "config"; }
  // Differs from default_data() in the case of one letter, so these tests need a filesystem that
  // tells "tolmo" from "Tolmo".
  fs::path legacy() const { return base() / "tolmo"; }
  fs::path shell_legacy() const { return base() / "app.tolmo.tolmo"; }
  fs::path default_data() const { return base() / "Tolmo"; }

  // Runs the migration and returns what it logged.
  std::string migrate(bool expect_ok = true) {
    ::testing::internal::CaptureStderr();
    // Kept in a member because the caller gets the log as the return value; error() on it is for
    // runs expected to fail.
    last_ = lib::apply_data_migrations();
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(last_->ok(), expect_ok) << (last_->ok() ? "" : lib::to_string(last_->error()));
    return log;
  }

  // The order of the members matters: `home_` and `xdg_` are initialised from root_.path(), so
  // `root_` must come before them. Destruction runs the other way, so the folders outlive the
  // variables that name them.
  TempDir root_;
  TempDir data_root_;
  ScopedEnv home_{"HOME", (root_.path() / "home").string()};
  ScopedEnv xdg_{"XDG_CONFIG_HOME", base().string()};
  // Unset here, so the folder below XDG_CONFIG_HOME applies until a test sets its own value in a
  // later ScopedEnv.
  ScopedEnv data_{"TOLMO_DATA_DIR", std::nullopt};
  // Empty until migrate() has run, so a test must call that before it looks at the error.
  std::optional<lib::Result<void>> last_;
};

TEST_F(LayoutMigrationTest, FreshSystemRunsStepOnceAndRecordsIt) {
  EXPECT_EQ(migrate(), kApplying);
  EXPECT_TRUE(fs::is_directory(default_data()));
  EXPECT_EQ(read_text(default_data() / "data_version"), "1");
  EXPECT_EQ(migrate(), "") << "the next start logs nothing";
}

TEST_F(LayoutMigrationTest, GarbledMarkerRunsStepAgain) {
  // None of these texts gives a version, so each counts as 0: step 1 runs and the marker is
  // rewritten as a plain "1".
  for (const char* marker : {"one", "-1", ""}) {
    write_text(default_data() / "data_version", marker);
    EXPECT_EQ(migrate(), kApplying) << marker;
    EXPECT_EQ(read_text(default_data() / "data_version"), "1");
  }
  // Blanks around the number and a plus sign are accepted. " 2 " is above the highest step, so
  // nothing runs and the marker is not lowered to 1.
  for (const char* marker : {"1\n", "+1", " 2 "}) {
    write_text(default_data() / "data_version", marker);
    EXPECT_EQ(migrate(), "") << marker;
    EXPECT_EQ(read_text(default_data() / "data_version"), marker) << "left unchanged";
  }
}

// A start with the marker linked to a file outside the folder never writes
// that file: the marker cannot be read, which is logged with its name, and
// no layout step runs.
TEST_F(LayoutMigrationTest, AMarkerLinkedOutsideTheFolderIsNeverWrittenThrough) {
  struct Case {
    const char* what;
    std::function<fs::path()> make_target;
  };
  const fs::path outside = root_.path() / "outside";
  std::vector<Case> cases = {
      {"the user's own file",
       [&] {
         write_text(outside / "victim", "victim text");
         return outside / "victim";
       }},
      {"a FIFO",
       [&] {
         EXPECT_EQ(::mkfifo((outside / "fifo").c_str(), 0600), 0);
         return outside / "fifo";
       }},
  };
  if (::geteuid() == 0) {
    cases.push_back({"a device", [&] {
                       EXPECT_EQ(::mknod((outside / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
                       return outside / "null";
                     }});
  }
  const fs::path marker = default_data() / "data_version";
  for (const auto& c : cases) {
    // Clears what the previous row left, so that its maker can create its file under a free name.
    fs::remove_all(outside);
    fs::create_directories(outside);
    fs::create_directories(default_data());
    // Takes away the link itself, not the file it leads to. In the first row nothing is there yet,
    // which is no error for remove.
    fs::remove(marker);
    const fs::path target = c.make_target();
    // Noted before the run: a writer that swapped the FIFO or device for a regular file would
    // change the type.
    const auto type = fs::symlink_status(target).type();
    fs::create_symlink(target, marker);
    // Gives the layout step something to move; that it is still there afterwards shows the step
    // did not run.
    write_text(legacy() / "config.toml", "legacy");

    // Called with the default expectation of success: a marker that cannot be read is logged and
    // does not fail the start.
    const std::string log = migrate();
    // rfind with position 0 can match at the start alone, so this tests for a prefix.
    EXPECT_EQ(log.rfind("[data] cannot read data_version: io error: read " + marker.string() + ": ", 0), 0u)
        << c.what << ": " << log;
    EXPECT_NE(log.find("; layout steps not run\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("[data] applying"), std::string::npos) << c.what;
    EXPECT_EQ(fs::symlink_status(target).type(), type) << c.what;
    // A FIFO is not read back, because opening it without a writer would block.
    if (type == fs::file_type::regular) {
      EXPECT_EQ(read_text(target), "victim text");
    }
    EXPECT_TRUE(fs::is_symlink(marker)) << c.what;
    EXPECT_TRUE(fs::exists(legacy() / "config.toml")) << c.what << ": nothing moved";
  }
}

TEST_F(LayoutMigrationTest, MovesLegacyFilesWithDatabaseSideFilesAndRemovesFolder) {
  // Listed with the database ahead of its side files, which is not the order of the moves checked
  // below.
  const std::array<const char*, 6> names = {"config.toml", "tolmo.db", "tolmo.db-wal", "tolmo.db-shm",
                                            "vault.key", "tolmo.vault"};
  for (const char* name : names) write_text(legacy() / name, std::string("content of ") + name);
  const auto line = [&](const char* name) {
    return "[data] move " + (legacy() / name).string() + " \u2192 " + (default_data() / name).string() + "\n";
  };
  // "tolmo.db-wal" and "tolmo.db-shm" go before "tolmo.db". If a run stops in between, the
  // database is still in the legacy folder and the next run can bring it after its log; the other
  // order could leave a database without its committed changes.
  EXPECT_EQ(migrate(), kApplying + line("config.toml") + line("tolmo.db-wal") + line("tolmo.db-shm") +
                           line("tolmo.db") + line("vault.key") + line("tolmo.vault") +
                           "[data] removed empty legacy dir " + legacy().string() + "\n");
  for (const char* name : names) {
    EXPECT_EQ(read_text(default_data() / name), std::string("content of ") + name);
  }
  EXPECT_FALSE(fs::exists(legacy()));
  EXPECT_TRUE(fs::is_directory(base())) << "the configuration base directory is never removed";
}

TEST_F(LayoutMigrationTest, DataDirectoryFileWins) {
  write_text(legacy() / "config.toml", "legacy config");
  write_text(legacy() / "tolmo.db", "legacy db");
  // The same name on both sides: this one stays, and the legacy copy is neither moved nor deleted.
  // The database has no rival and still moves.
  write_text(default_data() / "config.toml", "current config");
  const std::string log = migrate();
  // The log has no line about config.toml and none about a removed folder, since the file left
  // behind keeps the folder in place.
  EXPECT_EQ(log, kApplying + "[data] move " + (legacy() / "tolmo.db").string() + " \u2192 " +
                     (default_data() / "tolmo.db").string() + "\n");
  EXPECT_EQ(read_text(default_data() / "config.toml"), "current config");
  EXPECT_EQ(read_text(default_data() / "tolmo.db"), "legacy db");
  EXPECT_EQ(read_text(legacy() / "config.toml"), "legacy config");
  EXPECT_TRUE(fs::exists(legacy())) << "not empty, so kept";
}

TEST_F(LayoutMigrationTest, DatabaseStaysWhenItsLogWouldPairWithAnother) {
  write_text(legacy() / "tolmo.db", "legacy db");
  // A log on both sides tells this case from an interrupted move, where the legacy folder has the
  // database but no log any more. Moving the database alone would put it beside a log of other
  // content, which SQLite might try to apply to it.
  write_text(legacy() / "tolmo.db-wal", "legacy wal");
  write_text(default_data() / "tolmo.db-wal", "stranger wal");
  EXPECT_EQ(migrate(), kApplying);
  EXPECT_FALSE(fs::exists(default_data() / "tolmo.db"));
  EXPECT_EQ(read_text(legacy() / "tolmo.db-wal"), "legacy wal");
  EXPECT_EQ(read_text(default_data() / "tolmo.db-wal"), "stranger wal");
}

TEST_F(LayoutMigrationTest, InterruptedDatabaseMoveIsFinishedNextTime) {
  // A previous run moved the log and stopped before the database.
  write_text(legacy() / "tolmo.db", "legacy db");
  // The legacy folder has no log of its own left, so this one is taken as the database's and the
  // database follows it.
  write_text(default_data() / "tolmo.db-wal", "its wal");
  migrate();
  EXPECT_EQ(read_text(default_data() / "tolmo.db"), "legacy db");
  EXPECT_EQ(read_text(default_data() / "tolmo.db-wal"), "its wal");
}

TEST_F(LayoutMigrationTest, VisitsBothLegacyFoldersInOrder) {
  write_text(legacy() / "config.toml", "first");
  // By the time this folder is visited, the first one has filled the name config.toml, so "second"
  // stays where it is. vault.key has no rival and moves.
  write_text(shell_legacy() / "config.toml", "second");
  write_text(shell_legacy() / "vault.key", "key");
  // Not a name the step knows, so it is left alone.
  write_text(shell_legacy() / "other.txt", "unrelated");
  migrate();
  EXPECT_EQ(read_text(default_data() / "config.toml"), "first");
  EXPECT_EQ(read_text(default_data() / "vault.key"), "key");
  EXPECT_FALSE(fs::exists(legacy()));
  EXPECT_EQ(read_text(shell_legacy() / "config.toml"), "second");
  EXPECT_TRUE(fs::exists(shell_legacy() / "other.txt"));
}

TEST_F(LayoutMigrationTest, NewDataDirStartsAtVersionZero) {
  migrate();
  // Written after the first run, so that run cannot have moved it.
  write_text(legacy() / "tolmo.vault", "vault");
  const auto elsewhere = data_root_.path() / "new";
  // The marker belongs to a data folder, not to the user. The default folder is at version 1 by
  // now, but this new one has no marker, so the step runs again and finds the vault.
  ScopedEnv data("TOLMO_DATA_DIR", elsewhere.string());
  EXPECT_EQ(migrate().rfind(kApplying, 0), 0u);
  EXPECT_EQ(read_text(elsewhere / "tolmo.vault"), "vault");
  EXPECT_EQ(read_text(elsewhere / "data_version"), "1");
}

TEST_F(LayoutMigrationTest, DataDirPointingAtLegacyFolderSkipsIt) {
  write_text(legacy() / "config.toml", "x");
  // Source and target are one folder, spelled differently by the trailing slash. The step must see
  // that and leave its files alone; the log holds no move, just the line that the step was
  // applied.
  ScopedEnv data("TOLMO_DATA_DIR", legacy().string() + "/");
  EXPECT_EQ(migrate(), kApplying);
  EXPECT_EQ(read_text(legacy() / "config.toml"), "x");
  EXPECT_EQ(read_text(legacy() / "data_version"), "1");
}

TEST_F(LayoutMigrationTest, FailingStepKeepsMarker) {
  // The marker is written after each step that succeeds, not once at the end. Step 1 leaves "1"
  // there, step 2 fails, and the "1" stays, so the work already done remains recorded.
  static const lib::DataMigrationStep steps[] = {
      {1, "first", [](const fs::path&) -> lib::Result<void> { return {}; }},
      {2, "second", [](const fs::path&) -> lib::Result<void> { return lib::AppError::Config{"boom"}; }},
  };
  ::testing::internal::CaptureStderr();
  const auto result = lib::apply_data_migrations(steps);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[data] applying v1 first\n[data] applying v2 second\n");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(lib::to_string(result.error()), "config error: boom");
  EXPECT_EQ(read_text(default_data() / "data_version"), "1");
}

TEST_F(LayoutMigrationTest, UncreatableDataDirIsIoError) {
  write_text(root_.path() / "file", "x");
  // A regular file stands in for the parent folder, so creating the data folder fails for root
  // too.
  ScopedEnv data("TOLMO_DATA_DIR", (root_.path() / "file" / "Tolmo").string());
  migrate(false);
  EXPECT_TRUE(last_->error().is<lib::AppError::Io>());
}

// The data directory on a tmpfs and the legacy folder on the disk: rename
// fails across the two, so files are copied and their sources deleted.
class CrossDeviceMigrationTest : public LayoutMigrationTest {
 protected:
  // Needs /dev/shm to exist and to be a different filesystem from the temporary directory that
  // holds `root_`.
  CrossDeviceMigrationTest() : LayoutMigrationTest("/dev/shm") {}
  fs::path data() const { return data_root_.path() / "Tolmo"; }
  // Members of the base are built first, so this value replaces the unset one from `data_`, and
  // data() can already use `data_root_`.
  ScopedEnv data_here_{"TOLMO_DATA_DIR", data().string()};
};

TEST_F(CrossDeviceMigrationTest, CopiesContentAndModeThenDeletesSource) {
  write_text(legacy() / "tolmo.db", "database pages");
  write_text(legacy() / "tolmo.db-wal", "committed frames");
  // Long enough to need several rounds of a usual copy buffer: with 65536 bytes at a time, 200000
  // bytes take four reads. A copy that stopped after the first would show up.
  write_text(legacy() / "vault.key", std::string(200000, 'k'));
  // The copy has to carry this mode over: a rename would keep it by itself, but a new file gets
  // whatever mode it is created with.
  fs::permissions(legacy() / "vault.key", fs::perms::owner_read | fs::perms::owner_write);
  migrate();
  EXPECT_EQ(read_text(data() / "tolmo.db"), "database pages");
  EXPECT_EQ(read_text(data() / "tolmo.db-wal"), "committed frames");
  EXPECT_EQ(read_text(data() / "vault.key"), std::string(200000, 'k'));
  struct stat info {};
  ASSERT_EQ(::stat((data() / "vault.key").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_FALSE(fs::exists(legacy()));
  // Temporaries start with a dot and none of the moved names does, so the first character is
  // enough to tell them apart.
  for (const auto& entry : fs::directory_iterator(data())) {
    EXPECT_NE(entry.path().filename().string().front(), '.') << "temporary file left: " << entry.path();
  }
}

TEST_F(CrossDeviceMigrationTest, FailedCopyStopsWithoutPartialTarget) {
  // On Linux a folder can be opened for reading, but read() on it fails, which is why the expected
  // message speaks of "read" and not of opening.
  fs::create_directories(legacy() / "tolmo.db");  // cannot be read as a file
  write_text(legacy() / "vault.key", "key");
  migrate(false);
  ASSERT_TRUE(last_->error().is<lib::AppError::Config>());
  const std::string source = (legacy() / "tolmo.db").string();
  EXPECT_EQ(lib::to_string(last_->error()),
            "config error: copy " + source + ": read " + source + ": Is a directory");
  EXPECT_FALSE(fs::exists(data() / "tolmo.db"));
  EXPECT_FALSE(fs::exists(data() / "vault.key")) << "later names are not touched";
  // Without a marker the folder still counts as version 0, so the step is due again at the next
  // start.
  EXPECT_FALSE(fs::exists(data() / "data_version"));
  EXPECT_TRUE(fs::is_empty(data())) << "no temporary file left";
}

}  // namespace
