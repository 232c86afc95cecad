/*
 * Runs install_update_package on real files in a temporary directory and checks the contents, the
 * mode bits, leftover files and the error text.
 */
#include "shell/updater/update_install.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace shell {
namespace {

namespace fs = std::filesystem;

struct TempDir {
  fs::path path;
  TempDir() {
    // mkdtemp fills in the XXXXXX in place, so it needs a writable buffer; path copies the result
    // before t goes away.
    std::string t = (fs::temp_directory_path() / "tolmo-install-XXXXXX").string();
    path = mkdtemp(t.data());
  }
  ~TempDir() { fs::remove_all(path); }
};

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(UpdateInstall, ReplacesTheTargetWithAnExecutableCopy) {
  TempDir dir;
  const fs::path target = dir.path / "Tolmo.AppImage";
  std::ofstream(target) << "old";
  ASSERT_EQ(install_update_package("new program", target.string()), "");
  EXPECT_EQ(read(target), "new program");
  struct stat st {};
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  // The target is the one entry expected; a second one would be the temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1) << "no temp file left";
}

TEST(UpdateInstall, MissingFolderFailsNamingIt) {
  TempDir dir;
  // The folder "gone" is not created, so the install already fails at making its temporary file.
  const fs::path target = dir.path / "gone" / "Tolmo.AppImage";
  const std::string error = install_update_package("x", target.string());
  EXPECT_NE(error.find("create the update file beside " + target.string()), std::string::npos) << error;
}

}  // namespace
}  // namespace shell
