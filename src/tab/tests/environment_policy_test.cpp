/*
 * Tests how a local tab's child environment, shell and working directory are chosen. The policy
 * cases pass through applied, which runs the policy on a copy of the backend's environment, while
 * the shell and directory cases call their functions directly. Some of those look at real paths
 * such as /tmp, /bin/sh and /etc/passwd, so they depend on a Unix file system.
 */
#include "tab/environment_policy.h"

#include <gtest/gtest.h>

#include "tab/local_shell.h"

namespace tab {
namespace {

Environment env(std::vector<std::pair<std::string, std::string>> entries) { return Environment(std::move(entries)); }

// The child starts as a full copy, so a variable missing from the result was removed by the
// policy, and one it does not touch comes through unchanged.
Environment applied(const Environment& backend) {
  Environment child = backend;
  apply_environment_policy(child, backend);
  return child;
}

TEST(EnvironmentPolicy, TerminalIdentificationAlwaysWins) {
  const Environment child = applied(env({{"TERM", "dumb"}, {"COLORTERM", "no"}, {"TERM_PROGRAM", "other"},
                                         {"TERM_PROGRAM_VERSION", "9"}, {"KITTY_PID", "1"}, {"TMUX", "x"},
                                         {"WINDOWID", "5"}, {"HOME", "/home/u"}}));
  EXPECT_EQ(child.get("TERM"), "xterm-256color");
  EXPECT_EQ(child.get("COLORTERM"), "truecolor");
  EXPECT_EQ(child.get("TERM_PROGRAM"), "tolmo");
  EXPECT_EQ(child.get("TERM_PROGRAM_VERSION"), "0.7.5");
  // These describe the terminal or multiplexer the application was started from and would mislead
  // programs in the tab.
  for (const char* gone : {"KITTY_PID", "TMUX", "WINDOWID"}) EXPECT_EQ(child.get(gone), std::nullopt) << gone;
  EXPECT_EQ(child.get("HOME"), "/home/u");
}

TEST(EnvironmentPolicy, AppImageCleanUp) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> backend;
    const char* name;
    std::optional<std::string> expected;
  };
  // In the first case the list splits into the mounted directory, an empty entry and /usr/lib; the
  // first two are dropped and /usr/lib is left. A list with nothing left is removed rather than
  // set to an empty string. LD_PRELOAD is judged more strictly: /x/a/lib.so is not under /a, but
  // it contains that text, and the variable goes.
  const Case cases[] = {
      {"entries under the base go", {{"APPDIR", "/tmp/.mount_x"}, {"LD_LIBRARY_PATH", "/tmp/.mount_x/usr/lib::/usr/lib"}},
       "LD_LIBRARY_PATH", "/usr/lib"},
      {"nothing kept removes", {{"APPDIR", "/tmp/.mount_x"}, {"LD_LIBRARY_PATH", "/tmp/.mount_x/usr/lib"}},
       "LD_LIBRARY_PATH", std::nullopt},
      {"a sibling is not under the base", {{"APPDIR", "/tmp/.mount_x"}, {"XDG_DATA_DIRS", "/tmp/.mount_xy/lib"}},
       "XDG_DATA_DIRS", "/tmp/.mount_xy/lib"},
      {"single path under the base", {{"APPDIR", "/tmp/.mount_x/"}, {"PYTHONHOME", "/tmp/.mount_x"}}, "PYTHONHOME",
       std::nullopt},
      {"single path elsewhere", {{"APPDIR", "/tmp/.mount_x"}, {"FONTCONFIG_FILE", "/etc/fonts"}}, "FONTCONFIG_FILE",
       "/etc/fonts"},
      {"preload naming the base", {{"APPDIR", "/a"}, {"LD_PRELOAD", "/x/a/lib.so"}}, "LD_PRELOAD", std::nullopt},
      {"AppImage's own variables", {{"APPDIR", "/a"}, {"APPIMAGE", "/a.AppImage"}}, "APPIMAGE", std::nullopt},
      {"APPDIR itself", {{"APPDIR", "/a"}}, "APPDIR", std::nullopt},
      {"without APPDIR nothing changes", {{"APPIMAGE", "/a.AppImage"}, {"OWD", "/w"}}, "OWD", "/w"},
      {"empty APPDIR changes nothing", {{"APPDIR", ""}, {"OWD", "/w"}}, "OWD", "/w"},
  };
  for (const Case& c : cases) EXPECT_EQ(applied(env(c.backend)).get(c.name), c.expected) << c.what;
}

// Trailing slashes do not count and a path is under itself, so /a/ is under /a//. The match must
// end at a slash, which keeps /ab out of /a.
TEST(PathUnder, PlainTextRule) {
  EXPECT_TRUE(path_under("/a/b", "/a"));
  EXPECT_TRUE(path_under("/a/", "/a//"));
  EXPECT_FALSE(path_under("/ab", "/a"));
  EXPECT_FALSE(path_under("/a", "/a/b"));
}

// A bare name is searched for along PATH, past directories that do not exist. A wish that is
// missing or is a directory, like /bin, falls back to SHELL and then to /bin/sh. The login flag
// depends on the shell: bash gets -l, nu gets nothing even when a login shell is asked for.
TEST(LocalShell, ChoiceAndLoginFlag) {
  EXPECT_EQ(default_shell(env({{"SHELL", ""}})), "/bin/sh");
  EXPECT_EQ(default_shell(env({{"SHELL", "/bin/bash"}})), "/bin/bash");
  EXPECT_EQ(choose_shell(std::nullopt, env({{"SHELL", "/bin/bash"}})), "/bin/bash");
  EXPECT_EQ(choose_shell("sh", env({{"PATH", "/nonexistent:/bin"}})), "/bin/sh");
  EXPECT_EQ(choose_shell("/opt/nothing/sh", env({{"SHELL", "/bin/dash"}})), "/bin/dash");
  EXPECT_EQ(choose_shell("/bin", env({})), "/bin/sh");
  EXPECT_EQ(login_args("/bin/bash", true), std::vector<std::string>{"-l"});
  EXPECT_TRUE(login_args("/usr/bin/nu", true).empty());
  EXPECT_TRUE(login_args("/bin/bash", false).empty());
}

// The wanted path must be an existing directory: a missing one and a plain file both give way to
// HOME.
TEST(LocalShell, WorkingDirectory) {
  EXPECT_EQ(working_directory("/tmp", env({{"HOME", "/home/u"}})), "/tmp");
  EXPECT_EQ(working_directory("/nonexistent/dir", env({{"HOME", "/home/u"}})), "/home/u");
  EXPECT_EQ(working_directory("/etc/passwd", env({{"HOME", "/home/u"}})), "/home/u");
  EXPECT_TRUE(working_directory(std::nullopt, env({{"HOME", ""}})).has_value());  // the user database
}

}  // namespace
}  // namespace tab
