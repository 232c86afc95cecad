// The client against OpenSSH's sftp-server, run as a child over pipes.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "lib/tests/test_env.h"
#include "sftp/dir_reader.h"
#include "sftp/remote_entry.h"
#include "sftp/remote_tree.h"
#include "sftp_session.h"

namespace {

namespace fs = std::filesystem;
using lib::testing::read_text;
using lib::testing::TempDir;
using lib::testing::write_text;
using sftp_fixture::error_text;
using sftp_fixture::SftpSession;

// Names directly inside `dir`, without descending. Sorted, since directory_iterator gives no fixed
// order. Hidden files are included; "." and ".." are not.
std::vector<std::string> dir_names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Every test gets its own empty folder and its own server. The helpers below turn the client's
// callback calls into plain ones: run() passes in a `done` callback, waits for it and returns the
// result it was given.
class SftpServerTest : public ::testing::Test {
 protected:
  // The umask decides the mode of the folders that a test creates itself: 0777 without 022 is the
  // 0755 that the stat test expects.
  void SetUp() override {
    ::umask(022);
    // The message is evaluated only when init() fails, so failure() is not dereferenced after a
    // successful start.
    ASSERT_TRUE(session.init()) << error_text(*session.client.failure());
  }

  lib::Result<sftp::FileAttrs> stat(const std::string& path) {
    return session.run<sftp::FileAttrs>([&](auto done) { session.client.stat(path, done); });
  }
  // Describes a link itself, where stat() above describes what the link points to.
  lib::Result<sftp::FileAttrs> lstat(const std::string& path) {
    return session.run<sftp::FileAttrs>([&](auto done) { session.client.lstat(path, done); });
  }
  lib::Result<std::vector<sftp::NameEntry>> list(const std::string& path) {
    return session.run<std::vector<sftp::NameEntry>>(
        [&](auto done) { sftp::read_whole_dir(session.client, path, done); });
  }

  // Declared before `session`, which starts in this folder, and therefore also destroyed after it:
  // the session is gone by the time the folder is removed.
  TempDir remote_dir;
  SftpSession session{{TOLMO_SFTP_SERVER}, remote_dir.path().string()};
  std::string root = remote_dir.path().string();
};

// The name's "dot entries" are "." and ".."; an ordinary hidden file such as .profile stays in the
// listing.
TEST_F(SftpServerTest, ListsDirectoriesFirstThenByFoldedNameWithoutDotEntries) {
  // These names tell folded order from byte order. By bytes "B" comes before "a", and "Éz" before
  // "éa"; folded, both pairs turn round, so non-ASCII letters have to be folded too.
  for (const char* f : {"a", "B", "c", ".profile", "éa", "Éz"}) write_text(remote_dir.path() / f, f);
  fs::create_directory(remote_dir.path() / "Zdir");
  fs::create_directory(remote_dir.path() / "adir");
  // A link to a folder is expected among the files, between "c" and "éa", not with the folders at
  // the top.
  fs::create_directory_symlink("adir", remote_dir.path() / "link");

  auto names = list(root);
  ASSERT_TRUE(names) << error_text(names);
  std::vector<std::string> order;
  // The folder is passed with its trailing slash, and the expected paths show one slash between
  // folder and name.
  for (const auto& e : sftp::listing_entries(root + "/", names.value())) order.push_back(e.name + " " + e.path);
  const std::vector<std::string> expected = {
      "adir " + root + "/adir", "Zdir " + root + "/Zdir", ".profile " + root + "/.profile",
      "a " + root + "/a",       "B " + root + "/B",       "c " + root + "/c",
      "link " + root + "/link", "éa " + root + "/éa",    "Éz " + root + "/Éz",
  };
  EXPECT_EQ(order, expected);

  // A failed listing must not harm the session: the same path is listed again once it exists. That
  // folder is empty, so this also shows that no entries is a success and not an error.
  auto missing = list(root + "/nowhere");
  EXPECT_EQ(error_text(missing), "ssh error: sftp: No such file");
  fs::create_directory(remote_dir.path() / "nowhere");
  EXPECT_TRUE(list(root + "/nowhere"));
}

TEST_F(SftpServerTest, StatsFilesDirectoriesAndLinks) {
  write_text(remote_dir.path() / "f.txt", "12345");
  // Set explicitly so that the expected 0640 does not hang on the umask.
  fs::permissions(remote_dir.path() / "f.txt", fs::perms(0640));
  fs::create_directory(remote_dir.path() / "d");
  fs::create_directory_symlink("d", remote_dir.path() / "dlink");
  fs::create_symlink("f.txt", remote_dir.path() / "flink");

  // `follow` chooses stat (true) or lstat (false). `size` is left empty for folders and for the
  // link itself, whose sizes depend on the file system and are not compared.
  struct Case {
    std::string path;
    bool follow;
    bool is_dir;
    bool is_symlink;
    std::optional<std::uint64_t> size;
    std::uint32_t permission_bits;
  };
  // "/dlink" appears twice to show the difference: followed, it is a folder with 0755; not
  // followed, it is a link with 0777, the mode Linux gives to symbolic links.
  const Case cases[] = {
      {"/f.txt", true, false, false, 5, 0640}, {"/d", true, true, false, std::nullopt, 0755},
      {"/dlink", true, true, false, std::nullopt, 0755}, {"/dlink", false, false, true, std::nullopt, 0777},
      {"/flink", true, false, false, 5, 0640},
  };
  for (const auto& c : cases) {
    auto attrs = c.follow ? stat(root + c.path) : lstat(root + c.path);
    ASSERT_TRUE(attrs) << c.path << ": " << error_text(attrs);
    const auto entry = sftp::stat_entry(root + c.path, attrs.value());
    EXPECT_EQ(entry.is_dir, c.is_dir) << c.path;
    EXPECT_EQ(entry.is_symlink, c.is_symlink) << c.path;
    if (c.size) {
      EXPECT_EQ(entry.size, *c.size) << c.path;
    }
    // The mask keeps the nine permission bits, because the mode may also carry the file type.
    EXPECT_EQ(*entry.mode & 0777, c.permission_bits) << c.path;
    EXPECT_TRUE(entry.mtime.has_value());
  }
  EXPECT_EQ(error_text(stat(root + "/missing")), "ssh error: sftp: No such file");
}

TEST_F(SftpServerTest, ResolvesPathsOnTheServer) {
  fs::create_directory(remote_dir.path() / "sub");
  // The temporary folder may itself be reached through a link, and the server answers with the
  // resolved path, so the expectation has to be resolved too.
  const std::string canonical = fs::canonical(remote_dir.path()).string();
  struct Case {
    std::string path;
    std::string resolved;
  };
  // The first two paths are relative and resolve against the folder the server was started in. The
  // third checks that a doubled and a trailing slash disappear.
  const Case cases[] = {{".", canonical}, {"sub/..", canonical}, {root + "//sub/", canonical + "/sub"}};
  for (const auto& c : cases) {
    auto resolved = session.run<std::string>([&](auto done) { session.client.realpath(c.path, done); });
    ASSERT_TRUE(resolved) << c.path << ": " << error_text(resolved);
    EXPECT_EQ(resolved.value(), c.resolved);
  }
}

// The cases share one tree and run in order, each building on the ones before: "new" is created,
// renamed to "renamed", refused by remove because it is a folder, then deleted by rmdir.
// Reordering or dropping a case changes what later ones should report.
TEST_F(SftpServerTest, ChangesTheTreeAndReportsTheServersRefusals) {
  write_text(remote_dir.path() / "file", "x");
  write_text(remote_dir.path() / "full/inner", "x");
  auto& client = session.client;
  using Op = std::function<void(sftp::Client::StatusDone)>;
  struct Case {
    const char* what;
    Op op;
    std::string error;  // empty for success
  };
  const Case cases[] = {
      {"mkdir", [&](auto done) { client.mkdir(root + "/new", {}, done); }, ""},
      {"mkdir without parent", [&](auto done) { client.mkdir(root + "/a/b/c", {}, done); },
       "ssh error: sftp: No such file"},
      {"mkdir over a file", [&](auto done) { client.mkdir(root + "/file", {}, done); }, "ssh error: sftp: Failure"},
      {"rename", [&](auto done) { client.rename(root + "/new", root + "/renamed", done); }, ""},
      {"rename missing", [&](auto done) { client.rename(root + "/gone", root + "/x", done); },
       "ssh error: sftp: No such file"},
      {"remove a directory", [&](auto done) { client.remove(root + "/renamed", done); }, "ssh error: sftp: Failure"},
      {"rmdir a full directory", [&](auto done) { client.rmdir(root + "/full", done); }, "ssh error: sftp: Failure"},
      {"rmdir", [&](auto done) { client.rmdir(root + "/renamed", done); }, ""},
      {"remove", [&](auto done) { client.remove(root + "/file", done); }, ""},
      {"remove missing", [&](auto done) { client.remove(root + "/file", done); }, "ssh error: sftp: No such file"},
  };
  for (const auto& c : cases) {
    auto outcome = session.run<void>(c.op);
    // error_text() gives "(success)" for a good result, so success is mapped to the empty string
    // that the table uses.
    EXPECT_EQ(outcome ? std::string() : error_text(outcome), c.error) << c.what;
  }
  // Besides the successful changes, this checks that refused calls left nothing behind, such as an
  // "a" from the mkdir without a parent.
  EXPECT_EQ(dir_names(remote_dir.path()), std::vector<std::string>{"full"});
}

TEST_F(SftpServerTest, AnswersManyRequestsInFlight) {
  // File i holds i bytes, so its size tells which file an answer is about, and an answer handed to
  // the wrong callback shows. File 0 is empty.
  for (int i = 0; i < 200; ++i) write_text(remote_dir.path() / std::to_string(i), std::string(i, 'x'));
  // Sized up front, because the callbacks write into it by index whenever the answers arrive.
  std::vector<std::optional<lib::Result<sftp::FileAttrs>>> answers(200);
  for (int i = 0; i < 200; ++i) {
    session.client.stat(root + "/" + std::to_string(i), [&answers, i](auto r) { answers[i].emplace(std::move(r)); });
  }
  // Nothing has been pumped yet, so no answer can have been taken in and all 200 requests are
  // still waiting.
  EXPECT_EQ(session.client.requests_in_flight(), 200u);
  session.pump([&] { return session.client.requests_in_flight() == 0; });
  for (int i = 0; i < 200; ++i) {
    // The first test asks whether an answer came, the second whether it was a success; value()
    // below needs both.
    ASSERT_TRUE(answers[i] && *answers[i]) << i;
    EXPECT_EQ(answers[i]->value().size, static_cast<std::uint64_t>(i));
  }
}

// The two links must appear neither as folders nor as files, and nothing below "alink" may be
// listed a second time.
TEST_F(SftpServerTest, WalksATreeBreadthFirstWithoutFollowingLinks) {
  write_text(remote_dir.path() / "top.txt", "123");
  write_text(remote_dir.path() / "a/one", "1");
  write_text(remote_dir.path() / "a/deep/two", "22");
  fs::create_directory(remote_dir.path() / "empty");
  fs::create_directory_symlink("a", remote_dir.path() / "alink");
  fs::create_symlink("top.txt", remote_dir.path() / "flink");

  auto tree = session.run<sftp::RemoteTree>([&](auto done) { sftp::collect_remote_tree(session.client, root, done); });
  ASSERT_TRUE(tree) << error_text(tree);
  std::vector<std::string> dirs;
  for (const auto& d : tree.value().dirs) dirs.push_back(d.string());
  // Sorting just the two top-level folders keeps the check on depth: "a/deep" still has to come
  // after both of them.
  std::sort(dirs.begin(), dirs.begin() + 2);  // siblings come in the server's order
  EXPECT_EQ(dirs, (std::vector<std::string>{"a", "empty", "a/deep"}));
  std::vector<std::string> files;
  for (const auto& [relative, remote] : tree.value().files) {
    EXPECT_EQ(remote, root + "/" + relative.string());
    files.push_back(relative.string());
  }
  // Not sorted: each level holds a single file, so breadth-first order fixes the whole sequence.
  EXPECT_EQ(files, (std::vector<std::string>{"top.txt", "a/one", "a/deep/two"}));
  // 3 bytes in top.txt, 1 in a/one and 2 in a/deep/two; the links add nothing.
  EXPECT_EQ(tree.value().total_bytes, 6u);
  EXPECT_EQ(error_text(session.run<sftp::RemoteTree>(
                [&](auto done) { sftp::collect_remote_tree(session.client, root + "/gone", done); })),
            "ssh error: sftp: No such file");
}

// Listings and walks fail once they would hold more than their limits;
// the limits here are small so that a small tree reaches them.
TEST_F(SftpServerTest, ListingsAndWalksFailPastTheirLimits) {
  const std::string long_name(200, 'n');
  // 300 names of 201 to 203 bytes come to 60790 bytes, a little under the 64 KiB limit used below.
  // The byte limits are therefore reached only because more than the bare file names is counted.
  for (int i = 0; i < 300; ++i) write_text(remote_dir.path() / "a" / (long_name + std::to_string(i)), "x");
  const std::string folder = root + "/a";
  auto listing = [&](sftp::ListingLimits limits) {
    return error_text(session.run<std::vector<sftp::NameEntry>>(
        [&](auto done) { sftp::read_whole_dir(session.client, folder, done, limits); }));
  };
  // Walks from `root`, one level above the long names, so its errors name the root and not the
  // folder where the limit was passed.
  auto walk = [&](sftp::WalkLimits limits) {
    return error_text(
        session.run<sftp::RemoteTree>([&](auto done) { sftp::collect_remote_tree(session.client, root, done, limits); }));
  };
  const std::string shown_folder = "\"" + folder + "\"";
  const std::string shown_root = "\"" + root + "\"";
  // Each call sets one limit and leaves the other at its default, so the error shows which one was
  // hit. The calls with `{}` prove that the same tree passes under the defaults.
  EXPECT_EQ(listing({.max_entries = 100}), "ssh error: sftp: the listing of " + shown_folder + " has more than 100 names");
  EXPECT_EQ(listing({.max_bytes = 64 * 1024}), "ssh error: sftp: the listing of " + shown_folder + " holds more than 64 KiB");
  EXPECT_EQ(listing({}), "(success)");
  EXPECT_EQ(walk({.max_entries = 100}), "ssh error: sftp: the tree below " + shown_root + " has more than 100 entries");
  EXPECT_EQ(walk({.max_bytes = 64 * 1024}), "ssh error: sftp: the tree below " + shown_root + " holds more than 64 KiB");
  EXPECT_EQ(walk({}), "(success)");
}

}  // namespace
