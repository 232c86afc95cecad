/*
 * Sets environment variables and checks which folder data_dir picks, the database URL built on it,
 * how ensure_data_dir creates it, and when remove_unused_app_config_dir deletes a leftover folder.
 * The environment belongs to the whole process, so the variables are set through ScopedEnv objects
 * that live for one case or test. Work on disk stays below a temporary root.
 */
#include "lib/data_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>

#include "lib/app_config_dir.h"
#include "lib/tests/test_env.h"

namespace {

using lib::testing::ScopedEnv;

// An input of nullopt stands for a variable that is not set, which the table keeps apart from one
// set to an empty string.
struct ResolveCase {
  const char* name;
  std::optional<std::string> tolmo_data_dir;
  std::optional<std::string> xdg_config_home;
  std::optional<std::string> home;
  std::optional<std::string> expected;  // nullopt: "cannot resolve base dirs"
};

TEST(DataDirTest, ResolutionTable) {
  // The rows fix the order of choice. TOLMO_DATA_DIR wins if it is valid UTF-8 and something is
  // left after trimming, and it is used as given, even when relative. Next comes an absolute
  // XDG_CONFIG_HOME with "/Tolmo" added, then HOME with "/.config/Tolmo". So "rel/dir" in the
  // first variable stays "rel/dir", while "xdg/conf" in the second is passed over and HOME gives
  // "/home/u/.config/Tolmo".
  const ResolveCase cases[] = {
      {"env wins", "/data/t", "/xdg", "/home/u", "/data/t"},
      {"env trimmed", "  \t/data/t \n", "/xdg", "/home/u", "/data/t"},
      {"unicode blanks trimmed", "\u3000/data/t\u00a0", std::nullopt, "/home/u", "/data/t"},
      {"inner blanks kept", " /data/my dir ", std::nullopt, "/home/u", "/data/my dir"},
      {"relative env stays relative", "rel/dir", std::nullopt, "/home/u", "rel/dir"},
      {"blank env ignored", "   ", std::nullopt, "/home/u", "/home/u/.config/Tolmo"},
      {"empty env ignored", "", "/xdg", "/home/u", "/xdg/Tolmo"},
      {"invalid utf-8 env ignored", "/data/\xff", "/xdg", "/home/u", "/xdg/Tolmo"},
      {"xdg absolute", std::nullopt, "/xdg/conf", "/home/u", "/xdg/conf/Tolmo"},
      {"xdg trailing slash", std::nullopt, "/xdg/conf/", "/home/u", "/xdg/conf/Tolmo"},
      {"xdg relative ignored", std::nullopt, "xdg/conf", "/home/u", "/home/u/.config/Tolmo"},
      {"xdg empty ignored", std::nullopt, "", "/home/u", "/home/u/.config/Tolmo"},
  };
  for (const auto& c : cases) {
    ScopedEnv data("TOLMO_DATA_DIR", c.tolmo_data_dir);
    ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg_config_home);
    ScopedEnv home("HOME", c.home);
    const auto dir = lib::data_dir();
    ASSERT_TRUE(dir.ok()) << c.name;
    // The dereference relies on each row naming a folder; a row with nullopt would need a branch
    // before this.
    EXPECT_EQ(dir.value().string(), *c.expected) << c.name;
  }
}

TEST(DataDirTest, DbUrlJoinsDatabaseFile) {
  {
    ScopedEnv data("TOLMO_DATA_DIR", std::nullopt);
    ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
    ScopedEnv home("HOME", "/home/user");
    const auto url = lib::db_url();
    ASSERT_TRUE(url.ok());
    EXPECT_EQ(url.value().text, "sqlite:/home/user/.config/Tolmo/tolmo.db");
  }
  {
    // The literal holds a single backslash, which the URL carries as a forward slash.
    ScopedEnv data("TOLMO_DATA_DIR", "/data/back\\slash");
    const auto url = lib::db_url();
    ASSERT_TRUE(url.ok());
    EXPECT_EQ(url.value().text, "sqlite:/data/back/slash/tolmo.db");
  }
  {
    ScopedEnv data("TOLMO_DATA_DIR", std::nullopt);
    // Unlike in TOLMO_DATA_DIR, a byte that is not UTF-8 does not rule this variable out. The
    // folder is used, and in the URL's text the byte becomes the replacement character U+FFFD.
    // HOME needs no value here, since an absolute XDG_CONFIG_HOME comes first.
    ScopedEnv xdg("XDG_CONFIG_HOME", "/conf/\xff");
    const auto url = lib::db_url();
    ASSERT_TRUE(url.ok());
    EXPECT_EQ(url.value().text, "sqlite:/conf/\uFFFD/Tolmo/tolmo.db");
  }
}

TEST(DataDirTest, EnsureDataDirCreatesParents) {
  lib::testing::TempDir root;
  // Three levels are missing, so creating just the last one would fail.
  const auto target = root.path() / "a" / "b" / "Tolmo";
  ScopedEnv data("TOLMO_DATA_DIR", target.string());
  ASSERT_FALSE(lib::data_dir().value().empty());
  EXPECT_FALSE(std::filesystem::exists(target)) << "data_dir creates nothing";
  const auto dir = lib::ensure_data_dir();
  ASSERT_TRUE(dir.ok());
  EXPECT_TRUE(std::filesystem::is_directory(target));
}

// Host and user names live in the data folder: a new one is its owner's
// alone, whatever the file-creation mask; one that exists keeps its mode.
TEST(DataDirTest, ANewDataFolderIsTheOwnersAlone) {
  lib::testing::TempDir root;
  const auto target = root.path() / "parent" / "Tolmo";
  // With a trailing slash the path's last component is empty. The owner-only mode must still land
  // on "Tolmo" and not on a parent.
  ScopedEnv data("TOLMO_DATA_DIR", target.string() + "/");
  // Under mask 022 a plain mkdir gives 0755. The parent shows that usual result, so the 0700 on
  // the target has to come from ensure_data_dir itself. The old mask is put back near the end
  // because it is shared by the whole process.
  const mode_t mask = ::umask(022);
  const auto dir = lib::ensure_data_dir();
  ASSERT_TRUE(dir.ok());
  EXPECT_EQ(std::filesystem::status(target).permissions(), std::filesystem::perms::owner_all);
  EXPECT_EQ(std::filesystem::status(target.parent_path()).permissions() & std::filesystem::perms::others_read,
            std::filesystem::perms::others_read)
      << "parents are made as usual";
  // Widened to 0750, so that a second call which reset the mode to 0700 would be noticed.
  std::filesystem::permissions(target, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                           std::filesystem::perms::group_exec);
  ASSERT_TRUE(lib::ensure_data_dir().ok());
  ::umask(mask);
  EXPECT_EQ(std::filesystem::status(target).permissions(), std::filesystem::perms::owner_all |
                                                               std::filesystem::perms::group_read |
                                                               std::filesystem::perms::group_exec);
}

TEST(DataDirTest, EnsureDataDirReportsCreationFailure) {
  lib::testing::TempDir root;
  lib::testing::write_text(root.path() / "file", "x");
  // A regular file stands where a parent folder would have to be. That makes creation fail for
  // root as well, which a folder without write permission would not.
  ScopedEnv data("TOLMO_DATA_DIR", (root.path() / "file" / "sub").string());
  const auto dir = lib::ensure_data_dir();
  ASSERT_FALSE(dir.ok());
  EXPECT_TRUE(dir.error().is<lib::AppError::Io>());
  EXPECT_NE(lib::to_string(dir.error()).find("io error: create directory "), std::string::npos);
}

TEST(AppConfigDirTest, RemovesOnlyAnEmptyFolderThatIsNotTheDataDir) {
  lib::testing::TempDir root;
  const auto shell_dir = root.path() / "app.tolmo.tolmo";
  // The data folder is a sibling that is never created; it is named so that the first folder under
  // test is not the data folder.
  ScopedEnv data("TOLMO_DATA_DIR", (root.path() / "Tolmo").string());

  std::filesystem::create_directories(shell_dir);
  ::testing::internal::CaptureStderr();
  lib::remove_unused_app_config_dir(shell_dir);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[data] removed unused " + shell_dir.string() + "\n");
  EXPECT_FALSE(std::filesystem::exists(shell_dir));

  // Absent, or holding a file: silent and untouched.
  ::testing::internal::CaptureStderr();
  lib::remove_unused_app_config_dir(shell_dir);
  // The folder was removed above, so write_text creates it again along with the file.
  lib::testing::write_text(shell_dir / "keep", "x");
  lib::remove_unused_app_config_dir(shell_dir);
  // With no folder given there is nothing to do, and nothing is logged.
  lib::remove_unused_app_config_dir(std::nullopt);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(std::filesystem::exists(shell_dir / "keep"));

  // The data directory itself is never removed, even when empty.
  const auto as_data = root.path() / "empty";
  std::filesystem::create_directories(as_data);
  // Replaces the value set at the top of the test. The added slash makes the text differ from
  // `as_data`, so comparing the two as plain strings would miss that they are the same folder and
  // delete it.
  ScopedEnv data_here("TOLMO_DATA_DIR", as_data.string() + "/");
  lib::remove_unused_app_config_dir(as_data);
  EXPECT_TRUE(std::filesystem::exists(as_data));
}

}  // namespace
