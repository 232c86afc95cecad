// Downloads, uploads, tree removals and relays on a real sshd with
// OpenSSH's sftp-server, and with hostile_server.py for the faults.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <future>
#include <random>
#include <thread>
#include <vector>

#include "lib/tests/test_env.h"
#include "ssh/sftp/in_flight_budget.h"
#include "tests/sftp_ssh/sftp_peer.h"

namespace ssh::testing {
namespace {

namespace fs = std::filesystem;
using lib::testing::read_text;
using lib::testing::TempDir;
using lib::testing::write_text;
using ssh_fixture::Sshd;

// The generator is seeded, so the same size and seed give the same bytes on each run. Tests give
// the old and the new content of a file different seeds, so that a mix-up shows in a plain
// comparison.
std::string random_bytes(std::size_t size, unsigned seed) {
  std::mt19937 gen(seed);
  std::string bytes(size, '\0');
  for (auto& c : bytes) c = static_cast<char>(gen());
  return bytes;
}

// The mask drops the file type bits, so the result compares directly with values such as 0600.
// stat follows links: a link gives the mode of its target.
mode_t mode_of(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 0777;
}

// Asks `ready` at least once, then every 20 ms, and gives up once the limit has passed. The
// deadline uses the steady clock, so neither a change of the system time nor a test's ManualClock
// moves it.
bool wait_until(const std::function<bool()>& ready, std::chrono::seconds limit = 30s) {
  const auto give_up = std::chrono::steady_clock::now() + limit;
  while (!ready()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// The processes below `root` whose command name is `name`.
std::vector<pid_t> descendants_named(pid_t root, const std::string& name) {
  // The whole process table is read first, because a process's ancestors can come up later in the
  // directory than the process itself.
  std::map<pid_t, std::pair<pid_t, std::string>> processes;  // pid: parent, name
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string pid = e.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = read_text(e.path() / "stat");
    // The command name stands in parentheses and may itself hold spaces or parentheses, so it runs
    // from the first '(' to the last ')'. For "42 (a) b) S 7" the name is "a) b". Text without
    // both, as from a process that has just ended, is skipped.
    const auto open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    // Skips the closing parenthesis and the space after it; the next two fields are the state and
    // the parent's pid.
    std::istringstream rest(stat.substr(close + 2));
    std::string state;
    pid_t parent = 0;
    rest >> state >> parent;
    processes[std::stoi(pid)] = {parent, stat.substr(open + 1, close - open - 1)};
  }
  std::vector<pid_t> found;
  for (const auto& [pid, process] : processes) {
    if (process.second != name) continue;
    // Climbs from the parent, so `root` itself is not reported. With sshd 100, its child 120 and
    // sftp-server 130 below that, the climb from 130 goes 120, 100 and finds the root. An ancestor
    // missing from the table gives 0 and ends the climb, as does pid 1.
    for (pid_t up = process.first; up > 1; up = processes.count(up) ? processes[up].first : 0) {
      if (up == root) {
        found.push_back(pid);
        break;
      }
    }
  }
  return found;
}

// Paths are relative to `root`, folders end in "/", and the list is sorted because directory order
// is unspecified. Links are listed but not entered, so comparing with an exact list also shows a
// link or a temporary file that should not be there.
std::vector<std::string> tree_of(const fs::path& root) {
  std::vector<std::string> entries;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    entries.push_back(fs::relative(e.path(), root).string() + (e.is_directory() ? "/" : ""));
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

// Both the "remote" and the "local" folder are on this machine, so tests prepare and check the
// server's side directly through the file system. Members are destroyed in reverse order: the
// server goes first, then the peer, and the folders last.
struct Transfers : ::testing::Test {
  // The umask decides the modes of files that the tests create, such as the 0644 expected of
  // a.txt. It is set before sshd starts, which inherits it.
  void SetUp() override { ::umask(022); }

  // Acquires through the peer's pool, so a test that replaces `peer.clock` and `peer.pool` has to
  // do so before this call. `id` then names the connection that the transfers use.
  void start(ssh_fixture::SshdOptions options = sftp_server()) {
    sshd = std::make_unique<Sshd>(std::move(options));
    id = peer.acquire(sftp_host(*sshd));
    ASSERT_TRUE(peer.wait_available(id)) << sshd->log();
  }

  std::string remote(const std::string& name) const { return (remote_dir.path() / name).string(); }
  std::string local(const std::string& name) const { return (local_dir.path() / name).string(); }

  TempDir remote_dir;
  TempDir local_dir;
  SftpPeer peer;
  std::unique_ptr<Sshd> sshd;
  std::uint64_t id = 0;
};

TEST_F(Transfers, AMebibyteDownloadReportsEveryHalfMebibyteThenItsEnd) {
  start();
  const std::string content = random_bytes(1 << 20, 1);
  write_text(remote_dir.path() / "one", content);
  ASSERT_TRUE(peer.download(id, remote("one"), local("one"), 11));
  EXPECT_TRUE(read_text(local("one")) == content);
  const auto events = peer.progress(11);
  // Two steps of 524288 bytes make up the mebibyte, and the third event is the final one. It
  // repeats the full count with `done` set, so the last step and the end are separate events.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].dump(), R"({"tab_id":)" + std::to_string(id) +
                                  R"(,"transfer_id":11,"transferred":524288,"total":1048576,"done":false,"error":null})");
  EXPECT_EQ(events[1]["transferred"], 1048576);
  EXPECT_EQ(events[2]["transferred"], 1048576);
  EXPECT_EQ(events[2]["done"], true);
  EXPECT_TRUE(events[2]["error"].is_null());

  // An empty file: no progress, one final event.
  write_text(remote_dir.path() / "empty", "");
  ASSERT_TRUE(peer.download(id, remote("empty"), local("empty"), 12));
  EXPECT_TRUE(fs::exists(local("empty")));
  ASSERT_EQ(peer.progress(12).size(), 1u);
  // Zero here is a known size; a source that could not be read has a null total instead, as the
  // next case checks.
  EXPECT_EQ(peer.progress(12)[0]["total"], 0);

  // A missing source: an SFTP error, no file, total unknown.
  EXPECT_EQ(display(peer.download(id, remote("none"), local("none"), 13)), "ssh error: sftp: No such file");
  EXPECT_FALSE(fs::exists(local("none")));
  ASSERT_EQ(peer.progress(13).size(), 1u);
  EXPECT_TRUE(peer.progress(13)[0]["total"].is_null());
  EXPECT_EQ(peer.progress(13)[0]["error"], "ssh error: sftp: No such file");
  // rfind with position 0 tests only whether the text starts with the prefix. The rest of the
  // message is left open.
  EXPECT_EQ(display(peer.download(id, remote("one"), local("no/such/dir/one"), 14)).rfind("io error: ", 0), 0u);
}

TEST_F(Transfers, TreesCopyBothWaysWithoutLinksAndKeepPermissionBits) {
  start();
  const fs::path src = remote_dir.path() / "tree";
  write_text(src / "a.txt", "alpha");
  write_text(src / "sub/b.bin", random_bytes(300000, 2));
  fs::create_directories(src / "empty");
  fs::create_directory_symlink(src / "sub", src / "dirlink");
  fs::create_symlink(src / "a.txt", src / "filelink");
  write_text(src / "secret", "only me");
  fs::permissions(src / "secret", fs::perms::owner_read | fs::perms::owner_write);

  ASSERT_TRUE(peer.download(id, src.string(), local("copy"), 21));
  // Neither dirlink nor filelink is in the list: links inside a tree are left out, while the empty
  // folder is kept.
  const std::vector<std::string> expected{"a.txt", "empty/", "secret", "sub/", "sub/b.bin"};
  EXPECT_EQ(tree_of(local("copy")), expected);
  EXPECT_EQ(read_text(local("copy") + "/sub/b.bin"), read_text(src / "sub/b.bin"));
  EXPECT_EQ(mode_of(local("copy") + "/secret"), 0600u);
  EXPECT_EQ(mode_of(local("copy") + "/a.txt"), 0644u);
  const auto events = peer.progress(21);
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events.front()["transferred"], 0);
  // The total is 5 bytes of "alpha", 300000 of b.bin and 7 of "only me". It is already known in
  // the first event, when nothing has been transferred.
  EXPECT_EQ(events.front()["total"], 300012);
  EXPECT_EQ(events.back()["transferred"], 300012);

  // A link given as the source itself is followed.
  ASSERT_TRUE(peer.download(id, (src / "dirlink").string(), local("via-link"), 22));
  EXPECT_EQ(tree_of(local("via-link")), std::vector<std::string>{"b.bin"});

  // The upload direction gets a link of its own, since the download brought none along. The
  // expected list stays the same, so this link must be left out too.
  fs::create_symlink(local("copy") + "/a.txt", local("copy") + "/locallink");
  ASSERT_TRUE(peer.upload(id, local("copy"), remote("back"), 23));
  EXPECT_EQ(tree_of(remote("back")), expected);
  EXPECT_EQ(mode_of(remote("back") + "/secret"), 0600u);
  // Uploading over what is there truncates and overwrites.
  write_text(local("copy") + "/a.txt", "a");
  ASSERT_TRUE(peer.upload(id, local("copy"), remote("back"), 24));
  // Without truncation the one new byte would fall on the first letter of "alpha" and the file
  // would still read "alpha".
  EXPECT_EQ(read_text(remote("back") + "/a.txt"), "a");
  ASSERT_TRUE(peer.upload(id, local("copy") + "/secret", remote("single"), 25));
  EXPECT_EQ(mode_of(remote("single")), 0600u);
}

TEST_F(Transfers, ASingleFileUploadReadsOnlyRegularFiles) {
  start();
  // Reading /dev/zero never reaches an end, and opening a FIFO for reading can block until a
  // writer comes. An upload that did not check the file type first could hang here instead of
  // failing.
  fs::create_symlink("/dev/zero", local("zero"));
  ASSERT_EQ(::mkfifo(local("fifo").c_str(), 0600), 0);
  write_text(local("real"), "real");
  fs::create_symlink(local("real"), local("to-real"));
  std::uint64_t transfer = 70;
  for (const char* name : {"zero", "fifo", "to-real"}) {
    // Counted up before use, so the three refused uploads are transfers 71 to 73, and each has its
    // own list of events.
    ++transfer;
    const std::string expected = "upload \"" + local(name) + "\": not a regular file";
    EXPECT_EQ(display(peer.upload(id, local(name), remote(name), transfer)), expected) << name;
    ASSERT_EQ(peer.progress(transfer).size(), 1u) << name;
    EXPECT_EQ(peer.progress(transfer)[0]["error"], expected) << name;
    // The refusal must come before anything is created on the server, so not even an empty target
    // may exist.
    EXPECT_FALSE(fs::exists(remote(name))) << name;
  }
  ASSERT_TRUE(peer.upload(id, local("real"), remote("real"), 79));
  EXPECT_EQ(read_text(remote("real")), "real");
}

TEST_F(Transfers, RemovingATreeCountsEveryEntryAndTheRoot) {
  start();
  write_text(remote_dir.path() / "gone/file", "x");
  fs::create_directories(remote_dir.path() / "gone/empty");
  ASSERT_TRUE(peer.remove(id, remote("gone"), true, 31));
  EXPECT_FALSE(fs::exists(remote("gone")));
  const auto events = peer.progress(31);
  ASSERT_FALSE(events.empty());
  // The three are gone/file, gone/empty and gone itself. The total stays null, unlike that of a
  // copy.
  EXPECT_EQ(events.back()["transferred"], 3);
  EXPECT_TRUE(events.back()["total"].is_null());
  EXPECT_EQ(events.back()["done"], true);
  // A link to a folder is removed, not followed.
  fs::create_directories(remote_dir.path() / "keep/inner");
  write_text(remote_dir.path() / "keep/inner/f", "f");
  fs::create_directories(remote_dir.path() / "linked");
  fs::create_directory_symlink(remote_dir.path() / "keep", remote_dir.path() / "linked/to-keep");
  ASSERT_TRUE(peer.remove(id, remote("linked"), true, 32));
  EXPECT_TRUE(fs::exists(remote_dir.path() / "keep/inner/f"));
  // Counts the link and the folder that held it. Had the link been followed, keep/inner and its
  // file would have been counted, and deleted as well.
  EXPECT_EQ(peer.progress(32).back()["transferred"], 2);
}

TEST_F(Transfers, ADownloadCutShortLeavesTheOriginalAndNoTemporaryFile) {
  // The server program dies half-way through the file.
  start(sftp_server(hostile_subsystem("exit_after_reads")));
  write_text(remote_dir.path() / "big", random_bytes(2 << 20, 3));
  write_text(local_dir.path() / "big", "the original");
  auto outcome = peer.download(id, remote("big"), local("big"), 41);
  EXPECT_EQ(display(outcome), "ssh error: sftp: the server closed the channel");
  EXPECT_EQ(read_text(local("big")), "the original");
  // An exact listing, so a temporary file under whatever name would fail it.
  EXPECT_EQ(tree_of(local_dir.path()), std::vector<std::string>{"big"});
  EXPECT_EQ(peer.progress(41).back()["transferred"], 0);
  // The total is the file's full 2097152 bytes even though the copy failed: the size was known
  // before the reads broke off.
  EXPECT_EQ(peer.progress(41).back()["total"], 2 << 20);
}

// A server that keeps sending bytes without ever completing an answer
// holds a download for no longer than the time limit; its temporary file
// goes with it.
TEST_F(Transfers, ADownloadWithoutProgressEndsAtTheTimeLimit) {
  // The order matters: the clock goes into the peer first, then a new pool is built from the
  // peer's services, and only then does start() acquire a connection from that pool.
  auto clock = std::make_shared<ManualClock>();
  peer.clock = clock;
  peer.pool = std::make_shared<ConnectionPool>(peer.services());
  start(sftp_server(hostile_subsystem("trickle_data")));
  write_text(remote_dir.path() / "slow", random_bytes(1000, 8));
  auto download = std::async(std::launch::async, [&] { return peer.download(id, remote("slow"), local("slow"), 81); });
  // The temporary file is the sign that the copy is under way. Moving the clock earlier could end
  // some other step than the read under test.
  ASSERT_TRUE(wait_until([&] { return !tree_of(local_dir.path()).empty(); })) << "the copy never started";
  // Each round gives the download up to 2 s of real time to end, then moves the manual clock by 20
  // s. Three steps reach the limit of 60 s; the bound of 12 steps, 240 s in all, keeps a download
  // that ignores the limit from looping here for good.
  for (int i = 0; i < 12 && download.wait_for(2s) != std::future_status::ready; ++i) clock->advance(20s);
  ASSERT_EQ(download.wait_for(0s), std::future_status::ready) << "the download still waits";
  EXPECT_EQ(display(download.get()), "ssh error: sftp: the server did not answer within 60 s");
  EXPECT_TRUE(tree_of(local_dir.path()).empty()) << "the temporary file is gone";
}

// A tree 1000 folders deep with names of 1000 bytes: unbounded, its walk
// took the process from 170 MB to 1.2 GB. The walk stops at the first path
// past 4096 bytes, and the error shows that path shortened.
TEST_F(Transfers, ADeepTreeFailsAtItsFirstTooLongPath) {
  start(sftp_server(hostile_subsystem("deep_tree")));
  const long before = peak_rss_kib();
  // The error shows the first 40 bytes of the path and then an ellipsis. The 40 added letters make
  // sure that there are 40 bytes to cut, however short the temporary folder's path is.
  const std::string shown_start = "\"" + (remote("deep/") + std::string(40, 'd')).substr(0, 40) + "…";
  const std::string error = "ssh error: sftp: a path longer than 4096 bytes: " + shown_start;
  const std::string downloaded = display(peer.download(id, remote("deep"), local("deep"), 91));
  EXPECT_EQ(downloaded.rfind(error, 0), 0u) << downloaded;
  // Keeps the message short as a whole: the rejected path alone has more than 4096 bytes.
  EXPECT_LT(downloaded.size(), 200u);
  EXPECT_FALSE(fs::exists(local("deep")));
  const std::string removed = display(peer.remove(id, remote("deep"), true, 92));
  EXPECT_EQ(removed.rfind(error, 0), 0u) << removed;
  const auto other = peer.acquire(sftp_host(*sshd, 9));
  ASSERT_TRUE(peer.wait_available(other));
  const std::string relayed = display(peer.relay(id, remote("deep"), other, remote("copy"), 93));
  EXPECT_EQ(relayed.rfind(error, 0), 0u) << relayed;
  // Peak memory never falls, so one comparison at the end covers the download, the removal and the
  // relay together. The values are in KiB, which makes the bound 200 MiB.
  EXPECT_LT(peak_rss_kib() - before, 200 * 1024);
}

TEST_F(Transfers, ALocalFileSizeLimitFailsTheDownloadAsAnIoError) {
  start();
  write_text(remote_dir.path() / "big", random_bytes(1 << 20, 4));
  ::signal(SIGXFSZ, SIG_IGN);
  // Past the limit the kernel sends SIGXFSZ, whose default action ends the process. With the
  // signal ignored, the write fails with an error that the download can report.
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  rlimit limited = saved;
  // Only the soft limit is lowered, so the saved value can be put back without privileges. sshd is
  // already running and keeps its own limit; 100000 bytes is well below the mebibyte to be
  // written.
  limited.rlim_cur = 100000;
  ::setrlimit(RLIMIT_FSIZE, &limited);
  auto outcome = peer.download(id, remote("big"), local("big"), 51);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(display(outcome).rfind("io error: ", 0), 0u) << display(outcome);
  EXPECT_FALSE(fs::exists(local("big")));
}

TEST_F(Transfers, RelaysBetweenHostsAndRefusesCopiesOntoThemselves) {
  start();
  // The argument 9 makes this a different saved host on the same server, and so a second
  // connection. The relay reads through one and writes through the other.
  const auto other = peer.acquire(sftp_host(*sshd, 9));
  ASSERT_TRUE(peer.wait_available(other));
  const std::string content = random_bytes(1 << 20, 5);
  write_text(remote_dir.path() / "src/file", content);
  write_text(remote_dir.path() / "src/sub/inner", "inner");
  fs::create_symlink(remote_dir.path() / "src/file", remote_dir.path() / "src/link");

  ASSERT_TRUE(peer.relay(id, remote("src/file"), other, remote("copied"), 61));
  EXPECT_TRUE(read_text(remote("copied")) == content);
  const auto events = peer.progress(61);
  ASSERT_EQ(events.size(), 3u);
  // The events of a relay carry the id of the destination, not that of the source.
  EXPECT_EQ(events[0]["tab_id"], other);
  EXPECT_EQ(events[0]["transferred"], 524288);
  EXPECT_EQ(events[2]["transferred"], 1048576);

  ASSERT_TRUE(peer.relay(id, remote("src"), other, remote("tree"), 62));
  EXPECT_EQ(tree_of(remote("tree")), (std::vector<std::string>{"file", "sub/", "sub/inner"}));

  // The same file on the same connection would be emptied.
  const auto same = peer.acquire(sftp_host(*sshd));
  ASSERT_TRUE(peer.wait_available(same));
  // The two paths differ as text and name the same file, so comparing the strings as given would
  // not be enough.
  EXPECT_EQ(display(peer.relay(id, remote("src/file"), same, remote("src/../src/file"), 63)),
            "ssh error: sftp: source and destination are the same file");
  EXPECT_TRUE(read_text(remote("src/file")) == content);
  EXPECT_EQ(display(peer.relay(id, remote("src"), same, remote("src/sub/deeper"), 64)),
            "ssh error: sftp: a folder cannot be copied into itself");

  peer.release(other);
  EXPECT_EQ(display(peer.relay(id, remote("src/file"), other, remote("x"), 65)),
            "ssh error: destination connection not found");
  EXPECT_EQ(display(peer.relay(other, remote("src/file"), id, remote("x"), 66)),
            "ssh error: source connection not found");
  // With one end unknown the relay is refused before it becomes a transfer, so not even a final
  // event with the error is sent.
  EXPECT_TRUE(peer.progress(65).empty());
  EXPECT_TRUE(peer.progress(66).empty());
}

// Two saved hosts can reach one server, so one connection's guard does not
// see a copy onto its own source; the copy must still keep the source
// whole. With OpenSSH's rename that replaces, and with a server that only
// has the plain RENAME.
TEST_F(Transfers, ARelayOntoItsOwnSourceThroughAnotherHostKeepsIt) {
  const std::string content = random_bytes(1 << 20, 9);
  write_text(remote_dir.path() / "src/file", content);
  write_text(remote_dir.path() / "src/sub/inner", "inner");
  const std::vector<std::string> tree{"file", "sub/", "sub/inner"};
  // Both rounds use the same files. The second starts from what the first left, which the checks
  // at the end of the first have shown to be whole.
  for (const std::string& subsystem : {std::string("/usr/lib/openssh/sftp-server"), hostile_subsystem("normal")}) {
    Sshd server(sftp_server(subsystem));
    SftpPeer two_hosts;
    const auto first = two_hosts.acquire(sftp_host(server, 7));
    const auto second = two_hosts.acquire(sftp_host(server, 9));
    ASSERT_TRUE(two_hosts.wait_available(first) && two_hosts.wait_available(second)) << subsystem;
    // The same path on both sides. Writing straight into the target would truncate the file that
    // the other connection is still reading.
    ASSERT_TRUE(two_hosts.relay(first, remote("src/file"), second, remote("src/file"), 101)) << subsystem;
    EXPECT_TRUE(read_text(remote("src/file")) == content) << subsystem;
    ASSERT_TRUE(two_hosts.relay(first, remote("src"), second, remote("src"), 102)) << subsystem;
    EXPECT_TRUE(read_text(remote("src/file")) == content) << subsystem;
    EXPECT_EQ(read_text(remote("src/sub/inner")), "inner") << subsystem;
    EXPECT_EQ(tree_of(remote("src")), tree) << "no temporary file is left: " << subsystem;
  }
}

// A server without posix-rename whose RENAME keeps the copy from taking
// the target's place: the target stays as it was, and nothing is left.
TEST_F(Transfers, ACopyThatCannotTakeTheTargetsPlaceLeavesTheTargetAsItWas) {
  start(sftp_server(hostile_subsystem("refuse_final_rename")));
  const auto other = peer.acquire(sftp_host(*sshd, 9));
  ASSERT_TRUE(peer.wait_available(other));
  write_text(remote_dir.path() / "source", random_bytes(300000, 11));
  write_text(remote_dir.path() / "target", "the old target");
  write_text(local_dir.path() / "upload", random_bytes(300000, 12));
  EXPECT_EQ(display(peer.relay(id, remote("source"), other, remote("target"), 111)), "ssh error: sftp: Permission denied");
  EXPECT_EQ(display(peer.upload(id, local("upload"), remote("target"), 112)), "ssh error: sftp: Permission denied");
  // Both failed copies aimed at this file. The listing below also rules out an old target left
  // under a moved-aside name.
  EXPECT_EQ(read_text(remote("target")), "the old target");
  EXPECT_EQ(tree_of(remote_dir.path()), (std::vector<std::string>{"source", "target"}));
}

// Temporary names stay within the 255 bytes a name may have.
TEST_F(Transfers, ATargetNameNearTheLimitGetsATemporaryNameThatFits) {
  start();
  // A temporary name made by appending to the full name would overflow quickly: 250 bytes and a
  // suffix of 6 are already 256.
  const std::string name(250, 'n');
  write_text(local_dir.path() / "file", "long named");
  ASSERT_TRUE(peer.upload(id, local("file"), remote(name), 121));
  const auto other = peer.acquire(sftp_host(*sshd, 9));
  ASSERT_TRUE(peer.wait_available(other));
  const std::string copy = std::string(251, 'c');
  ASSERT_TRUE(peer.relay(id, remote(name), other, remote(copy), 122));
  EXPECT_EQ(read_text(remote(copy)), "long named");
  // The names are in the order that tree_of sorts them: the one made of 'c' comes before the one
  // made of 'n'.
  EXPECT_EQ(tree_of(remote_dir.path()), (std::vector<std::string>{copy, name}));
}

// OpenSSH's sftp-server killed in the middle of an upload over a file: the
// file keeps every byte, and the temporary file goes through a new SFTP
// session on the same connection. The subsystem takes only the first
// 3 MB of what is sent, so the upload cannot finish before the kill.
TEST_F(Transfers, AnUploadWhoseServerIsKilledLeavesTheOldFileWhole) {
  // head passes on 3000000 bytes and then ends the server's input; stdbuf turns off its output
  // buffering, so requests reach the server without waiting for a full buffer. The upload of 8 MiB
  // is well past that, while the 1 MiB awaited below fits in it.
  start(sftp_server("stdbuf -o0 head -c 3000000 | /usr/lib/openssh/sftp-server"));
  const std::string old_content = random_bytes(1 << 20, 13);
  write_text(remote_dir.path() / "file", old_content);
  write_text(local_dir.path() / "file", random_bytes(8 << 20, 14));
  auto upload = std::async(std::launch::async, [&] { return peer.upload(id, local("file"), remote("file"), 131); });
  const auto temp_written = [&] {
    for (const auto& e : fs::directory_iterator(remote_dir.path())) {
      std::error_code gone;
      // The file may vanish between the listing and the size query. file_size then returns the
      // largest possible value, which would pass the comparison, so the error code has to be
      // checked as well.
      if (e.path().filename() != "file" && e.file_size(gone) >= 1 << 20 && !gone) return true;
    }
    return false;
  };
  // Also stops waiting when the upload has ended early, so that its outcome is reported below
  // instead of a timeout.
  ASSERT_TRUE(wait_until([&] { return temp_written() || upload.wait_for(0s) == std::future_status::ready; }));
  // Searching below this test's own sshd spares sftp-server processes that belong to others. The
  // shell pipeline puts the server several levels down, hence descendants and not just children.
  for (pid_t server : descendants_named(sshd->pid(), "sftp-server")) ::kill(server, SIGKILL);
  ASSERT_EQ(upload.wait_for(60s), std::future_status::ready);
  EXPECT_EQ(display(upload.get()), "ssh error: sftp: the server closed the channel");
  EXPECT_TRUE(read_text(remote("file")) == old_content);
  EXPECT_EQ(tree_of(remote_dir.path()), std::vector<std::string>{"file"});
}

// OpenSSH's sftp-server stopped (SIGSTOP) in the middle of an upload: the
// upload ends at the time limit, the old file is whole, and the error names
// the temporary file that the silent server keeps.
TEST_F(Transfers, AnUploadWhoseServerStopsAnsweringNamesWhatItLeaves) {
  auto clock = std::make_shared<ManualClock>();
  peer.clock = clock;
  peer.pool = std::make_shared<ConnectionPool>(peer.services());
  start();
  const std::string old_content = random_bytes(1 << 20, 15);
  write_text(remote_dir.path() / "file", old_content);
  // Large enough that the upload is still running when the server is stopped; only the first
  // mebibyte is awaited.
  write_text(local_dir.path() / "file", random_bytes(64 << 20, 16));
  auto upload = std::async(std::launch::async, [&] { return peer.upload(id, local("file"), remote("file"), 151); });
  std::string temp;
  const auto temp_written = [&] {
    for (const auto& e : fs::directory_iterator(remote_dir.path())) {
      std::error_code gone;
      // Keeps the path, since the expected error has to name this very file.
      if (e.path().filename() != "file" && e.file_size(gone) >= 1 << 20 && !gone) temp = e.path().string();
    }
    return !temp.empty();
  };
  ASSERT_TRUE(wait_until(temp_written));
  const std::vector<pid_t> servers = descendants_named(sshd->pid(), "sftp-server");
  // Without a process to stop, the upload would simply finish and the test would say nothing about
  // a silent server.
  ASSERT_FALSE(servers.empty());
  // A stopped process keeps its end of the channel open, so the client sees silence and not a
  // closed channel as after a kill.
  for (pid_t server : servers) ::kill(server, SIGSTOP);
  for (int i = 0; i < 12 && upload.wait_for(2s) != std::future_status::ready; ++i) clock->advance(20s);
  ASSERT_EQ(upload.wait_for(0s), std::future_status::ready) << "the upload still waits";
  EXPECT_EQ(display(upload.get()), "ssh error: sftp: the server did not answer within 60 s; the unfinished copy \"" +
                                       temp + "\" is left on the server");
  EXPECT_TRUE(fs::exists(temp));
  EXPECT_TRUE(read_text(remote("file")) == old_content);
  // SIGKILL also ends a stopped process, which would not act on a SIGTERM until it was continued.
  for (pid_t server : servers) ::kill(server, SIGKILL);
}

TEST_F(Transfers, AHostileServersReadsAndWritesNeverPassForSuccess) {
  // Three full reads of 65536 bytes and a last one of 123, so both full and short answers occur in
  // one file.
  const std::string content = random_bytes(3 * 65536 + 123, 6);
  write_text(remote_dir.path() / "file", content);
  write_text(local_dir.path() / "local", random_bytes(1 << 20, 7));
  struct Case {
    std::string mode;
    bool upload;
    std::string error;  // empty: the copy is whole
  };
  // Each mode is one way for the server to misbehave. Odd but valid answers must still give a
  // whole copy; the others must end in exactly the error given.
  const Case cases[] = {
      {"one_byte_data", false, ""},
      {"empty_data", false, ""},
      {"always_empty_data", false, "ssh error: sftp: the server answered 4 reads in a row without data"},
      {"reversed_reads", false, ""},
      {"long_data", false, "ssh error: sftp: the server sent 65537 bytes for a read of 65536"},
      {"fail_third_write", true, "ssh error: sftp: disk full"},
      {"fail_close", true, "ssh error: sftp: close failed"},
  };
  for (const Case& c : cases) {
    // Each mode gets its own server and peer, so a connection broken by one case cannot affect the
    // next. The fixture's own server is not started in this test.
    Sshd sshd(sftp_server(hostile_subsystem(c.mode)));
    SftpPeer hostile;
    const auto consumer = hostile.acquire(sftp_host(sshd));
    ASSERT_TRUE(hostile.wait_available(consumer)) << c.mode;
    // Only 200 bytes for this mode, which keeps the number of answers small when each brings so
    // little.
    const std::string source = c.mode == "one_byte_data" ? remote("small") : remote("file");
    if (c.mode == "one_byte_data") write_text(source, content.substr(0, 200));
    auto outcome = c.upload ? hostile.upload(consumer, local("local"), remote("up-" + c.mode))
                            : hostile.download(consumer, source, local("down-" + c.mode));
    if (c.error.empty()) {
      ASSERT_TRUE(outcome) << c.mode << ": " << display(outcome);
      EXPECT_TRUE(read_text(local("down-" + c.mode)) == read_text(source)) << c.mode;
    } else {
      EXPECT_EQ(display(outcome), c.error) << c.mode;
      EXPECT_EQ(hostile.progress(1).back()["error"], c.error) << c.mode;
      // Looks for the target's name anywhere in an entry, which also catches a temporary file
      // named after it. Downloads that succeeded in earlier cases stay in the folder, so it cannot
      // be expected to be empty.
      for (const std::string& left : tree_of(local_dir.path())) {
        EXPECT_EQ(left.find("down-" + c.mode), std::string::npos) << "nothing is left of a failed download: " << left;
      }
    }
  }
}

// Downloads started at once on one consumer, each answered into its future.
struct Downloads {
  std::vector<std::future<lib::Result<void>>> outcomes;

  // Download i runs as transfer 100 + i on its own thread. The paths are copied into each task
  // because the argument may be gone before the task ends, but the peer is held by reference and
  // must outlive it. Destroying the futures waits for tasks still running.
  Downloads(const SftpPeer& peer, std::uint64_t id, const std::vector<std::pair<std::string, std::string>>& paths) {
    for (std::size_t i = 0; i < paths.size(); ++i) {
      outcomes.push_back(std::async(std::launch::async, [&peer, id, paths, i] {
        return peer.download(id, paths[i].first, paths[i].second, 100 + i);
      }));
    }
  }
  // Polls without blocking. It has to be called before an outcome is taken with get(), which
  // leaves that future without a state to ask.
  std::size_t finished() const {
    std::size_t n = 0;
    for (const auto& o : outcomes) n += o.wait_for(0s) == std::future_status::ready;
    return n;
  }
};

// Counts entries directly in `dir`, without entering subfolders. A part of the name is enough, so
// temporary files named after their target count as well.
std::size_t count_containing(const fs::path& dir, const std::string& part) {
  std::size_t n = 0;
  for (const auto& e : fs::directory_iterator(dir)) n += e.path().filename().string().find(part) != std::string::npos;
  return n;
}

TEST_F(Transfers, AListingDuringLargeDownloadsAnswersBeforeTheyEndAndTheyStayWhole) {
  start();
  const std::string content = random_bytes(32 << 20, 8);
  write_text(remote_dir.path() / "large", content);
  std::vector<std::pair<std::string, std::string>> paths;
  for (int i = 0; i < 6; ++i) paths.emplace_back(remote("large"), local("large-" + std::to_string(i)));
  Downloads downloads(peer, id, paths);
  // Every download has data on the way before the listing is asked.
  ASSERT_TRUE(lib::testing::wait_until([&] {
    // Transfer 100 + i belongs to paths[i], as numbered by Downloads.
    for (std::size_t i = 0; i < paths.size(); ++i) {
      if (peer.progress(100 + i).empty()) return false;
    }
    return true;
  }));
  auto listing = peer.list(id, remote_dir.path().string());
  // Taken right after the listing returns, before the checks, so that downloads ending in the
  // meantime are not held against it.
  const std::size_t finished_by_then = downloads.finished();
  ASSERT_TRUE(listing) << display(listing);
  ASSERT_EQ(listing.value().size(), 1u);
  EXPECT_EQ(listing.value()[0].name, "large");
  EXPECT_EQ(finished_by_then, 0u) << "the listing waited for downloads to end";
  for (std::size_t i = 0; i < paths.size(); ++i) {
    auto outcome = downloads.outcomes[i].get();
    ASSERT_TRUE(outcome) << display(outcome);
    EXPECT_TRUE(read_text(paths[i].second) == content) << paths[i].second;
  }
}

TEST_F(Transfers, DownloadsOfOneSessionKeepNoMoreThanItsBudgetAheadOfAListing) {
  start(sftp_server(hostile_subsystem("reads_wait_for_listing")));
  std::vector<std::pair<std::string, std::string>> paths;
  std::vector<std::string> contents;
  const fs::path files = remote_dir.path() / "files";
  fs::create_directory(files);
  for (int i = 0; i < 8; ++i) {
    // Sizes and seeds differ from file to file, so data that ended up in the wrong download would
    // show in the comparison at the end.
    contents.push_back(random_bytes((2 << 20) + 1000 * i, 20 + i));
    write_text(files / std::to_string(i), contents.back());
    paths.emplace_back((files / std::to_string(i)).string(), local("file-" + std::to_string(i)));
  }
  // The server keeps the number of READ bytes it is holding back in this file, which the test
  // polls.
  const fs::path held = files / "reads-held";
  Downloads downloads(peer, id, paths);
  // The server answers no READ until it is asked for a listing: every
  // download has its file open, and the session's budget is spent.
  ASSERT_TRUE(lib::testing::wait_until([&] {
    // The file can exist before its number is written. The leading "0" turns empty text into 0,
    // where stoull would throw, and leaves a written number unchanged: "0" + "4096" is still 4096.
    return count_containing(local_dir.path(), "file-") == paths.size() && fs::exists(held) &&
           std::stoull("0" + read_text(held)) >= SESSION_BYTES_IN_FLIGHT;
  })) << "temporary files: " << count_containing(local_dir.path(), "file-");
  // This request is also what lets the held reads be answered, so the downloads can finish only
  // after it.
  auto listing = peer.list(id, remote_dir.path().string());
  ASSERT_TRUE(listing) << display(listing);
  // The wait above accepted the budget or more; equality now shows that the eight downloads did
  // not go past it together.
  EXPECT_EQ(std::stoull(read_text(held)), SESSION_BYTES_IN_FLIGHT)
      << "the bytes asked for ahead of the listing, of all eight downloads together";
  for (std::size_t i = 0; i < paths.size(); ++i) {
    auto outcome = downloads.outcomes[i].get();
    ASSERT_TRUE(outcome) << display(outcome);
    EXPECT_TRUE(read_text(paths[i].second) == contents[i]) << paths[i].second;
  }
}

}  // namespace
}  // namespace ssh::testing
