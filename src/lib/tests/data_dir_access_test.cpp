/*
 * Gives a folder a mode or an owner, runs secure_data_dir on it and checks the result and the mode
 * left behind. The table also compares stderr, where tightening is announced.
 */
#include "lib/data_dir_access.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "lib/tests/test_env.h"

namespace {

namespace fs = std::filesystem;

// Keeps the sticky, setuid and setgid bits along with the permissions. A failed stat gives 0,
// which matches no mode expected here.
unsigned mode_of(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

TEST(DataDirAccessTest, AFolderOpenToOthersIsTightenedAndLogged) {
  lib::testing::TempDir root;
  // Write permission for group or others is what sets off the change in these rows: 0770 gives
  // others nothing and still becomes 0700, while 0755 lets them read and stays. The sticky bit of
  // 01777 does not excuse the folder and is dropped too.
  const struct {
    mode_t mode;
    unsigned after;
    std::string log;
  } cases[] = {
      {0777, 0700, "was open to others (mode 0777); tightened to 0700\n"},
      {01777, 0700, "was open to others (mode 1777); tightened to 0700\n"},
      {0770, 0700, "was open to others (mode 0770); tightened to 0700\n"},
      {0755, 0755, ""},
      {0700, 0700, ""},
  };
  for (const auto& c : cases) {
    const fs::path dir = root.path() / ("data-" + std::to_string(c.mode));
    fs::create_directory(dir);
    // chmod ignores the file-creation mask, so the folder gets exactly the row's bits.
    ASSERT_EQ(::chmod(dir.c_str(), c.mode), 0);
    ::testing::internal::CaptureStderr();
    const auto secured = lib::secure_data_dir(dir);
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(secured) << lib::to_string(secured.error());
    EXPECT_EQ(mode_of(dir), c.after) << c.mode;
    EXPECT_EQ(log, c.log.empty() ? "" : "[data] " + dir.string() + " " + c.log);
  }
  // A folder that does not exist yet counts as success.
  EXPECT_TRUE(lib::secure_data_dir(root.path() / "missing"));
}

TEST(DataDirAccessTest, AnotherUsersFolderIsRefusedAndLeftAlone) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
  lib::testing::TempDir root;
  const fs::path dir = root.path() / "theirs";
  fs::create_directory(dir);
  ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
  ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
  const auto secured = lib::secure_data_dir(dir);
  ASSERT_FALSE(secured);
  EXPECT_EQ(lib::to_string(secured.error()), "config error: data folder " + dir.string() +
                                                 " belongs to user 65534, not to this user (0); it is not used");
  // Mode 0777 would have been tightened on a folder of this user, so finding it unchanged shows
  // that the owner is judged first.
  EXPECT_EQ(mode_of(dir), 0777u);
}

}  // namespace
