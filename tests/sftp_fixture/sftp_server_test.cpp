// The client against OpenSSH's sftp-server, run as a child over pipes.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "lib/tests/test_env.h"
#include "sftp/dir_reader.h"
#include "sftp/file_transfer.h"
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

std::string random_bytes(std::size_t size, unsigned seed) {
  std::mt19937 gen(seed);
  std::string bytes(size, '\0');
  for (auto& c : bytes) c = static_cast<char>(gen());
  return bytes;
}

mode_t mode_of(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

std::vector<std::string> dir_names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class SftpServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::umask(022);
    ASSERT_TRUE(session.init()) << error_text(*session.client.failure());
  }

  lib::Result<sftp::FileAttrs> stat(const std::string& path) {
    return session.run<sftp::FileAttrs>([&](auto done) { session.client.stat(path, done); });
  }
  lib::Result<sftp::FileAttrs> lstat(const std::string& path) {
    return session.run<sftp::FileAttrs>([&](auto done) { session.client.lstat(path, done); });
  }
  lib::Result<std::vector<sftp::NameEntry>> list(const std::string& path) {
    return session.run<std::vector<sftp::NameEntry>>(
        [&](auto done) { sftp::read_whole_dir(session.client, path, done); });
  }

  struct Copy {
    lib::Result<std::uint64_t> outcome;
    std::vector<std::uint64_t> progress;
  };

  Copy download(const std::string& remote, const fs::path& local) {
    std::vector<std::uint64_t> progress;
    auto attrs = stat(remote);
    sftp::TransferProgress reports;
    reports.on_progress = [&](std::uint64_t n) { progress.push_back(n); };
    sftp::DownloadFile job{remote, local, attrs ? std::optional(attrs.value()) : std::nullopt};
    auto outcome = session.run<std::uint64_t>(
        [&](auto done) { sftp::download_file(session.client, job, reports, done); });
    return {std::move(outcome), progress};
  }

  Copy upload(const fs::path& local, const std::string& remote) {
    std::vector<std::uint64_t> progress;
    sftp::TransferProgress reports;
    reports.on_progress = [&](std::uint64_t n) { progress.push_back(n); };
    auto outcome = session.run<std::uint64_t>(
        [&](auto done) { sftp::upload_file(session.client, {local, remote}, reports, done); });
    return {std::move(outcome), progress};
  }

  TempDir remote_dir;
  TempDir local_dir;
  SftpSession session{{TOLMO_SFTP_SERVER}, remote_dir.path().string()};
  std::string root = remote_dir.path().string();
};

TEST_F(SftpServerTest, ListsDirectoriesFirstThenByFoldedNameWithoutDotEntries) {
  for (const char* f : {"a", "B", "c", ".profile", "éa", "Éz"}) write_text(remote_dir.path() / f, f);
  fs::create_directory(remote_dir.path() / "Zdir");
  fs::create_directory(remote_dir.path() / "adir");
  fs::create_directory_symlink("adir", remote_dir.path() / "link");

  auto names = list(root);
  ASSERT_TRUE(names) << error_text(names);
  std::vector<std::string> order;
  for (const auto& e : sftp::listing_entries(root + "/", names.value())) order.push_back(e.name + " " + e.path);
  const std::vector<std::string> expected = {
      "adir " + root + "/adir", "Zdir " + root + "/Zdir", ".profile " + root + "/.profile",
      "a " + root + "/a",       "B " + root + "/B",       "c " + root + "/c",
      "link " + root + "/link", "éa " + root + "/éa",    "Éz " + root + "/Éz",
  };
  EXPECT_EQ(order, expected);

  auto missing = list(root + "/nowhere");
  EXPECT_EQ(error_text(missing), "ssh error: sftp: No such file");
  fs::create_directory(remote_dir.path() / "nowhere");
  EXPECT_TRUE(list(root + "/nowhere"));
}

TEST_F(SftpServerTest, StatsFilesDirectoriesAndLinks) {
  write_text(remote_dir.path() / "f.txt", "12345");
  fs::permissions(remote_dir.path() / "f.txt", fs::perms(0640));
  fs::create_directory(remote_dir.path() / "d");
  fs::create_directory_symlink("d", remote_dir.path() / "dlink");
  fs::create_symlink("f.txt", remote_dir.path() / "flink");

  struct Case {
    std::string path;
    bool follow;
    bool is_dir;
    bool is_symlink;
    std::optional<std::uint64_t> size;
    std::uint32_t permission_bits;
  };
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
    EXPECT_EQ(*entry.mode & 0777, c.permission_bits) << c.path;
    EXPECT_TRUE(entry.mtime.has_value());
  }
  EXPECT_EQ(error_text(stat(root + "/missing")), "ssh error: sftp: No such file");
}

TEST_F(SftpServerTest, ResolvesPathsOnTheServer) {
  fs::create_directory(remote_dir.path() / "sub");
  const std::string canonical = fs::canonical(remote_dir.path()).string();
  struct Case {
    std::string path;
    std::string resolved;
  };
  const Case cases[] = {{".", canonical}, {"sub/..", canonical}, {root + "//sub/", canonical + "/sub"}};
  for (const auto& c : cases) {
    auto resolved = session.run<std::string>([&](auto done) { session.client.realpath(c.path, done); });
    ASSERT_TRUE(resolved) << c.path << ": " << error_text(resolved);
    EXPECT_EQ(resolved.value(), c.resolved);
  }
}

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
    EXPECT_EQ(outcome ? std::string() : error_text(outcome), c.error) << c.what;
  }
  EXPECT_EQ(dir_names(remote_dir.path()), std::vector<std::string>{"full"});
}

TEST_F(SftpServerTest, AnswersManyRequestsInFlight) {
  for (int i = 0; i < 200; ++i) write_text(remote_dir.path() / std::to_string(i), std::string(i, 'x'));
  std::vector<std::optional<lib::Result<sftp::FileAttrs>>> answers(200);
  for (int i = 0; i < 200; ++i) {
    session.client.stat(root + "/" + std::to_string(i), [&answers, i](auto r) { answers[i].emplace(std::move(r)); });
  }
  EXPECT_EQ(session.client.requests_in_flight(), 200u);
  session.pump([&] { return session.client.requests_in_flight() == 0; });
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(answers[i] && *answers[i]) << i;
    EXPECT_EQ(answers[i]->value().size, static_cast<std::uint64_t>(i));
  }
}

TEST_F(SftpServerTest, DownloadsByteExactWithProgressAndPermissionBits) {
  struct Case {
    std::string name;
    std::size_t size;
    unsigned remote_mode;
    unsigned local_mode;
    std::vector<std::uint64_t> progress;
  };
  const Case cases[] = {
      {"mib", 1 << 20, 0644, 0644, {524288, 1048576}},
      {"secret", 100000, 0600, 0600, {}},
      {"readonly", 3 * 65536 + 7, 0444, 0644, {}},
      {"empty", 0, 0640, 0640, {}},
  };
  for (const auto& c : cases) {
    const std::string content = random_bytes(c.size, c.size);
    write_text(remote_dir.path() / c.name, content);
    fs::permissions(remote_dir.path() / c.name, fs::perms(c.remote_mode));
    const auto copy = download(root + "/" + c.name, local_dir.path() / c.name);
    ASSERT_TRUE(copy.outcome) << c.name << ": " << error_text(copy.outcome);
    EXPECT_EQ(copy.outcome.value(), c.size);
    EXPECT_EQ(copy.progress, c.progress) << c.name;
    EXPECT_TRUE(read_text(local_dir.path() / c.name) == content) << c.name;
    EXPECT_EQ(mode_of(local_dir.path() / c.name), c.local_mode) << c.name;
  }
  EXPECT_EQ(dir_names(local_dir.path()), (std::vector<std::string>{"empty", "mib", "readonly", "secret"}));
}

TEST_F(SftpServerTest, UploadsByteExactWithProgressAndPermissionBits) {
  struct Case {
    std::string name;
    std::size_t size;
    unsigned local_mode;
    std::vector<std::uint64_t> progress;
  };
  const Case cases[] = {
      {"mib", 1 << 20, 0644, {524288, 1048576}},
      {"secret", 70000, 0600, {}},
      {"script", 10, 0755, {}},
      {"empty", 0, 0640, {}},
  };
  for (const auto& c : cases) {
    const std::string content = random_bytes(c.size, c.size + 1);
    write_text(local_dir.path() / c.name, content);
    fs::permissions(local_dir.path() / c.name, fs::perms(c.local_mode));
    const auto copy = upload(local_dir.path() / c.name, root + "/" + c.name);
    ASSERT_TRUE(copy.outcome) << c.name << ": " << error_text(copy.outcome);
    EXPECT_EQ(copy.outcome.value(), c.size);
    EXPECT_EQ(copy.progress, c.progress) << c.name;
    EXPECT_TRUE(read_text(remote_dir.path() / c.name) == content) << c.name;
    EXPECT_EQ(mode_of(remote_dir.path() / c.name), c.local_mode) << c.name;
  }
}

TEST_F(SftpServerTest, FailedTransfersNameTheirCauseAndLeaveNoFile) {
  write_text(remote_dir.path() / "here", "data");
  struct Case {
    const char* what;
    std::function<Copy()> run;
    std::string error;
  };
  const Case cases[] = {
      {"download of a missing file", [&] { return download(root + "/missing", local_dir.path() / "missing"); },
       "ssh error: sftp: No such file"},
      {"download into a missing folder", [&] { return download(root + "/here", local_dir.path() / "no/here"); },
       "io error: create " + (local_dir.path() / "no/.here.").string()},
      {"upload of a missing file", [&] { return upload(local_dir.path() / "missing", root + "/x"); },
       "io error: open " + (local_dir.path() / "missing").string() + ": No such file or directory"},
      {"upload into a missing folder",
       [&] {
         write_text(local_dir.path() / "up", "up");
         return upload(local_dir.path() / "up", root + "/no/up");
       },
       "ssh error: sftp: No such file"},
  };
  for (const auto& c : cases) {
    const auto copy = c.run();
    ASSERT_FALSE(copy.outcome) << c.what;
    EXPECT_EQ(error_text(copy.outcome).substr(0, c.error.size()), c.error) << c.what;
  }
  EXPECT_EQ(dir_names(local_dir.path()), std::vector<std::string>{"up"});
  EXPECT_EQ(dir_names(remote_dir.path()), std::vector<std::string>{"here"});
}

TEST_F(SftpServerTest, ADownloadCutShortLeavesTheOriginalAndNoTemporaryFile) {
  write_text(remote_dir.path() / "big", random_bytes(8 << 20, 8));
  write_text(local_dir.path() / "big", "the user's original");
  std::vector<std::uint64_t> progress;
  sftp::TransferProgress reports;
  reports.on_progress = [&](std::uint64_t n) {
    progress.push_back(n);
    session.server.kill_now();
  };
  sftp::DownloadFile job{root + "/big", local_dir.path() / "big", std::nullopt};
  auto outcome =
      session.run<std::uint64_t>([&](auto done) { sftp::download_file(session.client, job, reports, done); });
  EXPECT_EQ(error_text(outcome), "ssh error: sftp: the server closed the channel");
  EXPECT_FALSE(progress.empty());
  EXPECT_EQ(read_text(local_dir.path() / "big"), "the user's original");
  EXPECT_EQ(dir_names(local_dir.path()), std::vector<std::string>{"big"});
  EXPECT_EQ(error_text(stat(root + "/big")), "ssh error: sftp: the server closed the channel");
}

TEST_F(SftpServerTest, AListingIsAnsweredWhileADownloadRuns) {
  write_text(remote_dir.path() / "big", random_bytes(4 << 20, 4));
  std::optional<lib::Result<std::uint64_t>> copied;
  std::optional<lib::Result<std::vector<sftp::NameEntry>>> listed;
  sftp::download_file(session.client, {root + "/big", local_dir.path() / "big", std::nullopt}, {},
                      [&](auto r) { copied.emplace(std::move(r)); });
  sftp::read_whole_dir(session.client, root, [&](auto r) { listed.emplace(std::move(r)); });
  session.pump([&] { return listed.has_value(); });
  EXPECT_FALSE(copied.has_value());
  ASSERT_TRUE(*listed);
  session.pump([&] { return copied.has_value(); });
  ASSERT_TRUE(*copied) << error_text(*copied);
  EXPECT_EQ(copied->value(), 4u << 20);
}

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
  std::sort(dirs.begin(), dirs.begin() + 2);  // siblings come in the server's order
  EXPECT_EQ(dirs, (std::vector<std::string>{"a", "empty", "a/deep"}));
  std::vector<std::string> files;
  for (const auto& [relative, remote] : tree.value().files) {
    EXPECT_EQ(remote, root + "/" + relative.string());
    files.push_back(relative.string());
  }
  EXPECT_EQ(files, (std::vector<std::string>{"top.txt", "a/one", "a/deep/two"}));
  EXPECT_EQ(tree.value().total_bytes, 6u);
  EXPECT_EQ(error_text(session.run<sftp::RemoteTree>(
                [&](auto done) { sftp::collect_remote_tree(session.client, root + "/gone", done); })),
            "ssh error: sftp: No such file");
}

}  // namespace
