/*
 * Runs the local_mkdir, local_rename, local_remove, local_open and local_reveal commands through a
 * DispatchHarness and checks both the answer and what is left on disk. The first fixture gives
 * each test its own temporary folder and harness. The second puts a fake xdg-open first on PATH,
 * which reports its arguments through a FIFO, so those tests see exactly what a started opener
 * received. In that fixture one read of the FIFO must follow each command that starts the opener,
 * since both ends block until the other is opened.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "commands/tests/dispatch_harness.h"

namespace {

namespace fs = std::filesystem;
using commands::testing::Answer;
using commands::testing::DispatchHarness;
using lib::testing::read_text;
using lib::testing::ScopedEnv;
using lib::testing::TempDir;
using lib::testing::write_text;
using nlohmann::json;

// Matches the prefix only, as the rest of the message varies with the path and the system's error.
// A successful answer is ruled out before error() is asked for.
bool is_io_error(const Answer& answer) { return !answer.ok && answer.error().rfind("io error: ", 0) == 0; }

class LocalFileOpsTest : public ::testing::Test {
 protected:
  Answer call(const std::string& command, const json& args) { return harness.call(command, args.dump()); }
  fs::path at(const std::string& name) const { return dir.path() / name; }

  TempDir dir;
  DispatchHarness harness;
};

TEST_F(LocalFileOpsTest, MkdirMakesOneFolderOnly) {
  const Answer made = call("local_mkdir", {{"path", at("new").string()}});
  EXPECT_TRUE(made.ok);
  EXPECT_EQ(made.value, json(nullptr));
  EXPECT_TRUE(fs::is_directory(at("new")));
  // The folder now exists, and making it again is an error, not a silent success.
  EXPECT_TRUE(is_io_error(call("local_mkdir", {{"path", at("new").string()}})));
  EXPECT_TRUE(is_io_error(call("local_mkdir", {{"path", at("no/parent").string()}})));
  // The failed call must not have created the missing parent on its way.
  EXPECT_FALSE(fs::exists(at("no")));
}

TEST_F(LocalFileOpsTest, RenameReplacesAnExistingFile) {
  write_text(at("from"), "new");
  write_text(at("to"), "old");
  EXPECT_TRUE(call("local_rename", {{"from", at("from").string()}, {"to", at("to").string()}}).ok);
  EXPECT_EQ(read_text(at("to")), "new");
  EXPECT_FALSE(fs::exists(at("from")));
  const Answer missing = call("local_rename", {{"from", at("from").string()}, {"to", at("x").string()}});
  EXPECT_TRUE(is_io_error(missing));
  // The message has to name the source path, so that the user can tell which file was missing.
  EXPECT_NE(missing.error().find(at("from").string()), std::string::npos) << missing.error();
}

// The tree holds a link to a folder, a link to a file and a dangling link. Removal has to unlink
// all three as entries, because descending through "link-out" would delete keep.txt outside the
// tree.
TEST_F(LocalFileOpsTest, RemoveTreeNeverFollowsLinks) {
  const fs::path outside = at("outside");
  write_text(outside / "keep.txt", "precious");
  const fs::path tree = at("tree");
  write_text(tree / "a" / "b" / "c" / "file", "x");
  write_text(tree / ".hidden", "x");
  fs::create_directory_symlink(outside, tree / "a" / "link-out");
  fs::create_symlink(outside / "keep.txt", tree / "file-link");
  fs::create_symlink(at("nowhere"), tree / "dangling");

  const Answer removed = call("local_remove", {{"path", tree.string()}, {"isDir", true}});
  EXPECT_TRUE(removed.ok) << removed.value;
  // symlink_status looks at the entry itself, so a link left under this name would count as
  // existing even if its target were gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
  EXPECT_EQ(read_text(outside / "keep.txt"), "precious");
}

// A path such as "link/" resolves to the folder behind the link, so the slashes must be dropped
// before the entry is examined. Every spelling here has to remove "link" and leave the target's
// content alone, whichever value isDir has for the last one.
TEST_F(LocalFileOpsTest, RemoveOfALinkToAFolderRemovesTheLinkOnly) {
  write_text(at("target") / "keep.txt", "x");
  struct Case {
    const char* suffix;
    bool is_dir;
  };
  const Case cases[] = {{"", true}, {"/", true}, {"//", true}, {"/", false}};
  for (const Case& c : cases) {
    fs::create_directory_symlink(at("target"), at("link"));
    const Answer removed = call("local_remove", {{"path", at("link").string() + c.suffix}, {"isDir", c.is_dir}});
    EXPECT_TRUE(removed.ok) << "link" << c.suffix << " " << c.is_dir << ": " << removed.value;
    EXPECT_FALSE(fs::exists(fs::symlink_status(at("link")))) << "link" << c.suffix;
    EXPECT_EQ(read_text(at("target") / "keep.txt"), "x") << "link" << c.suffix;
    // Does nothing after a successful removal. After a failed one it clears the link, so that the
    // next round can create it again instead of throwing.
    fs::remove(at("link"));
  }
}

TEST_F(LocalFileOpsTest, RemoveOfAFolderWrittenWithTrailingSlashes) {
  write_text(at("folder") / "inner" / "file", "x");
  EXPECT_TRUE(call("local_remove", {{"path", at("folder").string() + "//"}, {"isDir", true}}).ok);
  EXPECT_FALSE(fs::exists(at("folder")));
}

// isDir must agree with what is on disk: a folder is not removed as a file, nor a file as a
// folder. A missing path fails with either value.
TEST_F(LocalFileOpsTest, RemoveMismatchesAndMissingPathsFail) {
  fs::create_directory(at("folder"));
  write_text(at("file"), "x");
  struct Case {
    std::string path;
    bool is_dir;
  };
  const Case cases[] = {
      {at("folder").string(), false},
      {at("file").string(), true},
      {at("missing").string(), true},
      {at("missing").string(), false},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(is_io_error(call("local_remove", {{"path", c.path}, {"isDir", c.is_dir}}))) << c.path << c.is_dir;
  }
  // Both entries must have survived the mismatched calls; the matching call below then removes the
  // file.
  EXPECT_TRUE(fs::is_directory(at("folder")));
  EXPECT_TRUE(fs::exists(at("file")));
  EXPECT_TRUE(call("local_remove", {{"path", at("file").string()}, {"isDir", false}}).ok);
  EXPECT_FALSE(fs::exists(at("file")));
}

TEST_F(LocalFileOpsTest, RemoveTreeStopsAtAnUnremovableEntry) {
  // Permission bits do not stop root, so the removal would succeed and the test would prove
  // nothing.
  if (::geteuid() == 0) GTEST_SKIP() << "root removes entries of read-only folders";
  write_text(at("tree") / "locked" / "file", "x");
  // Without write permission the folder can still be listed and entered, but its entries cannot be
  // unlinked. The failure therefore falls on "file" and not on reading "locked".
  fs::permissions(at("tree") / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  const Answer answer = call("local_remove", {{"path", at("tree").string()}, {"isDir", true}});
  // Given back before the checks, so that the temporary folder can be deleted whatever they find.
  fs::permissions(at("tree") / "locked", fs::perms::owner_all);
  EXPECT_TRUE(is_io_error(answer));
  EXPECT_NE(answer.error().find((at("tree") / "locked" / "file").string()), std::string::npos) << answer.error();
}

// A fake opener first on PATH that writes its arguments, one per line, into
// a FIFO; reading the FIFO waits for the opener to have run.
class SystemOpenerTest : public LocalFileOpsTest {
 protected:
  SystemOpenerTest() {
    fifo = bin.path() / "args";
    EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path script = bin.path() / "xdg-open";
    // The argument count comes first, then one argument per line. A path split at its spaces would
    // show as a count above 1. The redirection waits until the test opens the FIFO for reading.
    write_text(script, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + fifo.string() + "'\n");
    fs::permissions(script, fs::perms::owner_all);
  }

  // Blocks until the opener writes and returns at end of file, when the script has closed its end.
  // Calling it when no opener was started would hang the test.
  std::string opener_arguments() { return read_text(fifo); }

  TempDir bin;
  fs::path fifo;
  // Declared after `bin`, whose path it needs: members are initialised in the order of
  // declaration. The old PATH stays behind the fake folder, so other programs are still found.
  ScopedEnv path{"PATH", bin.path().string() + ":" + (::getenv("PATH") ? ::getenv("PATH") : "/usr/bin:/bin")};
};

TEST_F(SystemOpenerTest, OpenAndRevealHandOnePathToTheOpener) {
  struct Case {
    const char* command;
    std::string path;
    std::string opened;
  };
  const Case cases[] = {
      {"local_open", "/some dir/file name.txt", "/some dir/file name.txt"},
      {"local_open", "$(touch /tmp/x); rm -rf ~", "$(touch /tmp/x); rm -rf ~"},
      {"local_reveal", "/some dir/file name.txt", "/some dir"},
      {"local_reveal", "/", "/"},
      {"local_reveal", "file", "file"},
  };
  for (const auto& c : cases) {
    const Answer answer = call(c.command, {{"path", c.path}});
    EXPECT_TRUE(answer.ok) << c.command << " " << answer.value;
    EXPECT_EQ(answer.value, json(nullptr));
    // For "/some dir/file name.txt" revealed, the FIFO yields "1", then "/some dir". "/" and
    // "file" have no parent and are passed as they are.
    EXPECT_EQ(opener_arguments(), "1\n" + c.opened + "\n") << c.command << " " << c.path;
  }
}

// The refusal comes before any opener starts, so the FIFO is not read here.
TEST_F(SystemOpenerTest, PathsThatLookLikeOptionsAreRefused) {
  for (const char* command : {"local_open", "local_reveal"}) {
    const Answer answer = call(command, {{"path", "--manual"}});
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.error(), "cannot open --manual: a path beginning with \"-\" is refused") << command;
  }
}

// With an empty folder as the whole PATH the program cannot be found. The failed start has to
// reach the caller as an error, not vanish in the child process.
TEST_F(LocalFileOpsTest, MissingOpenerIsAnIoError) {
  TempDir empty;
  ScopedEnv path("PATH", empty.path().string());
  const Answer answer = call("local_open", {{"path", "/"}});
  EXPECT_EQ(answer.error(), "io error: start xdg-open: No such file or directory");
}

}  // namespace
