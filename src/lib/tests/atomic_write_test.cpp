/*
 * Lists what can stand at a file's name, then replaces that name with write_file_atomic once per
 * row and checks either the new text or the refusal. A row's maker puts its object into one fresh
 * folder, while the targets of links lie in a second one, so a write that slips through a link
 * shows up there. An empty `why` marks the success case, which leaves the loop body early. Rows
 * that need chown or mknod join the table when the test runs as root.
 */
#include "lib/atomic_write.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "lib/tests/test_env.h"

namespace fs = std::filesystem;

namespace {

using lib::DataFileLinks;
using lib::testing::read_text;
using lib::testing::TempDir;
using lib::testing::write_text;

struct Standing {
  const char* what;
  std::function<void(const fs::path& name, const fs::path& outside)> make;
  std::string why;  // empty: written through the link
  DataFileLinks links;
};

// What may stand at a data-folder file's name when it is replaced: a link is
// followed only when asked for, and only to a regular file of this user;
// nothing else there is ever replaced or written through.
TEST(AtomicWriteTest, WritesOnlyTheUsersOwnRegularFileByItsName) {
  // The returned maker keeps just the pointer, so the target's name must outlive the table; the
  // string literals passed here do.
  const auto link_to = [](const char* target) {
    return [target](const fs::path& name, const fs::path& outside) { fs::create_symlink(outside / target, name); };
  };
  std::vector<Standing> cases = {
      {"a link to the user's own file, not followed", link_to("own"), "a symbolic link, not followed",
       DataFileLinks::Refuse},
      {"a link to the user's own file, followed", link_to("own"), "", DataFileLinks::ToOwnRegularFile},
      {"a link to nothing", link_to("nothing"), "a symbolic link to nothing", DataFileLinks::ToOwnRegularFile},
      {"a link to a FIFO", link_to("fifo"), "not a regular file", DataFileLinks::ToOwnRegularFile},
      {"a FIFO", [](const fs::path& name, const fs::path&) { ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0); },
       "not a regular file", DataFileLinks::ToOwnRegularFile},
      {"a folder", [](const fs::path& name, const fs::path&) { fs::create_directory(name); }, "not a regular file",
       DataFileLinks::Refuse},
  };
  // Giving a file away and making a device node take root. The expected text can therefore end in
  // a fixed "(0)", the effective user here.
  if (::geteuid() == 0) {
    cases.push_back({"a link to another user's file", link_to("theirs"), "belongs to user 12345, not to this user (0)",
                     DataFileLinks::ToOwnRegularFile});
    cases.push_back({"a link to a device", link_to("null"), "not a regular file", DataFileLinks::ToOwnRegularFile});
    cases.push_back({"another user's file",
                     [](const fs::path& name, const fs::path&) {
                       write_text(name, "theirs");
                       ASSERT_EQ(::chown(name.c_str(), 12345, 12345), 0);
                     },
                     "belongs to user 12345, not to this user (0)", DataFileLinks::ToOwnRegularFile});
  }
  for (const auto& c : cases) {
    TempDir folder;
    TempDir outside;
    write_text(outside.path() / "own", "own text");
    // A FIFO with no process at the other end: a writer that opened it in the blocking way would
    // hang the test instead of failing it.
    ASSERT_EQ(::mkfifo((outside.path() / "fifo").c_str(), 0600), 0);
    if (::geteuid() == 0) {
      write_text(outside.path() / "theirs", "their text");
      ASSERT_EQ(::chown((outside.path() / "theirs").c_str(), 12345, 12345), 0);
      ASSERT_EQ(::mknod((outside.path() / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    }
    // The maker alone puts something into this folder, so whatever else is found there after the
    // call came from the writer.
    const fs::path name = folder.path() / "file";
    c.make(name, outside.path());
    const auto written = lib::write_file_atomic(name, "new", lib::FileAccess::OwnerOnly, c.links);
    if (c.why.empty()) {
      ASSERT_TRUE(written.ok()) << c.what << ": " << lib::to_string(written.error());
      // The link itself has to survive. A rename onto `name` would put a regular file in its place
      // and leave "own" with its old text.
      EXPECT_TRUE(fs::is_symlink(name)) << c.what;
      EXPECT_EQ(read_text(outside.path() / "own"), "new") << c.what;
      continue;
    }
    ASSERT_FALSE(written.ok()) << c.what;
    // The message names the path the caller gave, not the link's target. It is compared as a
    // prefix, so details may follow the reason.
    EXPECT_TRUE(lib::to_string(written.error()).starts_with("io error: write " + name.string() + ": " + c.why))
        << c.what << ": " << lib::to_string(written.error());
    EXPECT_EQ(read_text(outside.path() / "own"), "own text") << c.what;
    EXPECT_TRUE(fs::is_fifo(outside.path() / "fifo")) << c.what;
    // Opening a dangling link with O_CREAT would create its target, so the missing file has to
    // stay missing.
    EXPECT_FALSE(fs::exists(outside.path() / "nothing")) << c.what;
    if (::geteuid() == 0) {
      EXPECT_EQ(read_text(outside.path() / "theirs"), "their text") << c.what;
      EXPECT_TRUE(fs::is_character_file(outside.path() / "null")) << c.what;
    }
    for (const auto& entry : fs::directory_iterator(folder.path())) {
      EXPECT_EQ(entry.path(), name) << c.what << ": a temporary was left behind";
    }
  }
}

}  // namespace
