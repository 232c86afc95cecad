/*
 * Checks the helpers that build remote paths as text, and the filter that decides which names from
 * a server may become children. Each case is pure string input and output, with no session
 * involved.
 */
#include "sftp/remote_path.h"

#include <gtest/gtest.h>

#include "sftp/entry_name.h"

namespace {

TEST(RemotePath, JoinsRelativePathsBelowTheBase) {
  struct Case {
    std::string base;
    std::string relative;
    std::string joined;
  };
  // A ".." is dropped rather than resolved, so "/srv" with "../x" stays below the base as
  // "/srv/x"; an absolute path is likewise placed below it. The invalid byte 0xFF becomes the
  // UTF-8 replacement character.
  const Case cases[] = {
      {"/", "a/b", "/a/b"},         {"/home/u/", "x", "/home/u/x"}, {"/srv", "", "/srv"},
      {"", "a", "/a"},              {"/srv", "../x", "/srv/x"},     {"/srv", "/etc/passwd", "/srv/etc/passwd"},
      {"/srv", "./a/./b/", "/srv/a/b"}, {"/srv", "a\xff", "/srv/a\xEF\xBF\xBD"}, {"//", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sftp::join_remote_path(c.base, c.relative), c.joined) << c.base << " + " << c.relative;
  }
}

TEST(RemotePath, NamesChildrenAndBasenames) {
  EXPECT_EQ(sftp::remote_child_path("/", "etc"), "/etc");
  EXPECT_EQ(sftp::remote_child_path("/home/user/", "docs"), "/home/user/docs");
  EXPECT_EQ(sftp::remote_child_path("/home/user", "docs"), "/home/user/docs");
  EXPECT_EQ(sftp::remote_child_path("", "docs"), "/docs");

  // The root and the empty path have no last component, so the name is empty.
  EXPECT_EQ(sftp::remote_basename("/"), "");
  EXPECT_EQ(sftp::remote_basename(""), "");
  EXPECT_EQ(sftp::remote_basename("/home/user/"), "user");
  EXPECT_EQ(sftp::remote_basename("/var/log/"), "log");
  EXPECT_EQ(sftp::remote_basename("notes.txt"), "notes.txt");
}

TEST(EntryName, KeepsOnlyNamesOfChildren) {
  struct Case {
    std::string name;
    bool child;
  };
  // The explicit lengths keep the embedded NUL bytes; without them the strings would end early, as
  // ".." and "a".
  const Case cases[] = {
      {"a.txt", true},  {".profile", true}, {"...", true},           {"", false},
      {".", false},     {"..", false},      {"../../escape.txt", false}, {"a/b", false},
      {std::string("..\0x", 4), false},     {std::string("a\0", 2), false},
  };
  for (const auto& c : cases) EXPECT_EQ(sftp::is_child_name(c.name), c.child) << c.name;
}

}  // namespace
