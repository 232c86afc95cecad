// SFTP consumers and their requests on a real sshd: OpenSSH's sftp-server,
// no sftp subsystem at all, and hostile_server.py as the subsystem.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "lib/tests/test_env.h"
#include "tests/sftp_ssh/sftp_peer.h"
#include "tests/ssh_fixture/tcp_relay.h"

namespace ssh::testing {
namespace {

namespace fs = std::filesystem;
using lib::testing::TempDir;
using lib::testing::write_text;
using ssh_fixture::Sshd;

// Keeps the order of the listing, so comparing the result checks the sorting along with the names.
std::vector<std::string> names_of(const std::vector<wire::SftpEntry>& entries) {
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name);
  return names;
}

TEST(SftpConsumerTest, ListsStatsResolvesAndChangesTheRemoteTree) {
  Sshd sshd(sftp_server());
  SftpPeer peer;
  TempDir dir;
  const std::string root = dir.path().string();
  // Each file holds its own name, so "a" and "c" are 1 byte long, which the size checks below rely
  // on.
  for (const char* name : {"a", "B", "c", ".profile"}) write_text(dir.path() / name, name);
  fs::create_directory(dir.path() / "Zdir");
  fs::create_directory(dir.path() / "adir");
  // The relative target is resolved from the link's own directory, so it points to the adir beside
  // it.
  fs::create_symlink("adir", dir.path() / "link");
  const auto id = peer.acquire(sftp_host(sshd));
  ASSERT_TRUE(peer.wait_available(id));

  // The trailing slash must not be doubled in the entries' paths: the first one is root + "/adir".
  auto listing = peer.list(id, root + "/");
  ASSERT_TRUE(listing) << display(listing);
  // Directories come first, then everything else, both sorted without regard to case: adir before
  // Zdir, and a, B, c. A listing does not follow links, so `link` stands among the files although
  // it points to a directory. The indexes below rest on this order: 3 is "a" and 6 is "link".
  EXPECT_EQ(names_of(listing.value()), (std::vector<std::string>{"adir", "Zdir", ".profile", "a", "B", "c", "link"}));
  EXPECT_EQ(listing.value()[0].path, root + "/adir");
  EXPECT_TRUE(listing.value()[0].is_dir);
  EXPECT_EQ(listing.value()[3].size, 1u);
  EXPECT_TRUE(listing.value()[3].mtime.has_value());
  // The mask keeps the file type bits of the POSIX mode, and 0x8000 is a regular file; the
  // permission bits depend on the umask and are left out.
  EXPECT_EQ(*listing.value()[3].mode & 0xF000u, 0x8000u);
  EXPECT_TRUE(listing.value()[6].is_symlink);
  EXPECT_FALSE(listing.value()[6].is_dir);

  auto dir_stat = peer.stat(id, root + "/adir/");
  ASSERT_TRUE(dir_stat) << display(dir_stat);
  // The name drops the trailing slash, while the path comes back just as it was asked for.
  EXPECT_EQ(dir_stat.value().name, "adir");
  EXPECT_EQ(dir_stat.value().path, root + "/adir/");
  EXPECT_TRUE(dir_stat.value().is_dir);
  auto link_stat = peer.stat(id, root + "/link");
  ASSERT_TRUE(link_stat);
  EXPECT_TRUE(link_stat.value().is_dir) << "a stat follows the link";
  EXPECT_FALSE(link_stat.value().is_symlink);
  auto file_stat = peer.stat(id, root + "/c");
  ASSERT_TRUE(file_stat);
  EXPECT_FALSE(file_stat.value().is_dir);
  EXPECT_EQ(file_stat.value().size, 1u);

  EXPECT_EQ(display(peer.realpath(id, root + "/adir/../c")), "(success)");
  // The temporary directory may itself lie behind a symlink, so the expected path is made
  // canonical too.
  EXPECT_EQ(peer.realpath(id, root + "/adir/..").value(), fs::canonical(dir.path()).string());
  EXPECT_EQ(peer.realpath(id, ".").value(), fs::canonical(std::getenv("HOME")).string());

  EXPECT_TRUE(peer.mkdir(id, root + "/new"));
  EXPECT_TRUE(fs::is_directory(dir.path() / "new"));
  // mkdir creates one level only: with `missing` absent, the parents are not made on the way.
  EXPECT_EQ(display(peer.mkdir(id, root + "/missing/b/c")), "ssh error: sftp: No such file");
  EXPECT_TRUE(peer.rename(id, root + "/a", root + "/new/a2"));
  EXPECT_TRUE(fs::exists(dir.path() / "new/a2"));
  EXPECT_EQ(display(peer.rename(id, root + "/gone", root + "/x")), "ssh error: sftp: No such file");
  // OpenSSH's server refuses an existing target with a bare "Failure".
  EXPECT_EQ(display(peer.rename(id, root + "/c", root + "/B")),
            "ssh error: sftp: cannot rename \"" + root + "/c\": \"" + root + "/B\" already exists");
  // The refused rename leaves its source in place.
  EXPECT_TRUE(fs::exists(dir.path() / "c"));
  EXPECT_TRUE(peer.remove(id, root + "/new/a2"));
  EXPECT_FALSE(fs::exists(dir.path() / "new/a2"));
  // rfind with position 0 matches only at the start, so this checks the prefix and leaves the
  // server's own wording open.
  EXPECT_EQ(display(peer.remove(id, root + "/Zdir")).rfind("ssh error: sftp: ", 0), 0u)
      << "a file removal refuses a directory";
  EXPECT_TRUE(fs::exists(dir.path() / "Zdir"));

  // The same path is listed before and after it exists: a missing directory is an error, an empty
  // one a success without entries, and the failed request does not end the session.
  EXPECT_EQ(display(peer.list(id, root + "/later")), "ssh error: sftp: No such file");
  fs::create_directory(dir.path() / "later");
  auto later = peer.list(id, root + "/later");
  ASSERT_TRUE(later) << display(later);
  EXPECT_TRUE(later.value().empty());
}

TEST(SftpConsumerTest, WithoutASubsystemTheConsumerIsUnavailableAndItsRequestsAreNotConnected) {
  Sshd sshd(sftp_server(""));
  SftpPeer peer;
  ::testing::internal::CaptureStderr();
  // Capturing starts before the acquire and stops once the event is there, so the test counts on
  // the failure being logged before it is announced.
  const auto id = peer.acquire(sftp_host(sshd));
  auto event = peer.availability(id);
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(event);
  EXPECT_EQ(event->payload["available"], false);
  EXPECT_NE(log.find("[sftp] session init failed: "), std::string::npos) << log;
  // The consumer still exists, it just has no session. Once released, its id gets the other error,
  // the same as an id that was never given out.
  EXPECT_EQ(display(peer.list(id, "/")), "ssh error: SFTP is not connected");

  peer.release(id);
  EXPECT_EQ(display(peer.list(id, "/")), "ssh error: SFTP is not available on this connection");
  EXPECT_EQ(display(peer.list(12345, "/")), "ssh error: SFTP is not available on this connection");
}

// The relay cuts the client's first bytes after the server's answer to the
// client's next message. On a busy machine some other message now and then
// goes out before the channel open, and the cut then falls on the channel
// open: such a try shows nothing, and another is made on a fresh connection.
TEST(SftpConsumerTest, ASubsystemRequestThatCannotGoOutIsLoggedAsSuch) {
  constexpr int kTries = 5;
  std::string log;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    // Each try has its own server, relay and peer. They are destroyed in reverse order, so the
    // peer releases its consumers while the relay and the server still exist.
    Sshd sshd(sftp_server());
    ssh_fixture::TcpRelay relay(sshd.port());
    SftpPeer peer;
    auto config = sftp_host(sshd);
    // Only the port changes, so the whole connection runs through the relay, which can then cut
    // it.
    config.port = relay.port();
    // A first panel's listing leaves the connection settled: what the server
    // says after a login has been said and answered.
    const auto first = peer.acquire(config);
    ASSERT_TRUE(peer.wait_available(first));
    ASSERT_TRUE(peer.list(first, "/"));
    // With SFTP off, acquiring opens no channel; the first request does. That lets the test arm
    // the relay and the capture just before the channel is opened.
    config.disable_sftp = true;
    const auto id = peer.acquire(config);
    // The channel opens; the connection breaks as the subsystem request goes out.
    relay.cut_at_client_reply();
    ::testing::internal::CaptureStderr();
    // The caller's error does not tell where the cut fell; only the log line does, and it decides
    // whether this try counts.
    EXPECT_EQ(display(peer.list(id, "/")), "ssh error: SFTP is not connected");
    log = ::testing::internal::GetCapturedStderr();
    if (log.find("[sftp] subsystem request failed: request subsystem: ") != std::string::npos) return;
  }
  ADD_FAILURE() << "no try logged the failed subsystem request; the last one logged:\n" << log;
}

TEST(SftpConsumerTest, SftpThatTheServerEndsComesBackOnTheSameConnectionAndWithTheNextSession) {
  TempDir dir;
  const std::string root = dir.path().string();
  // 2 << 20 is 2,097,152 bytes; the test relies on a download of that size needing more than 8
  // reads.
  write_text(dir.path() / "big", std::string(2 << 20, 'x'));
  // The server program ends after 8 reads; the SSH connection stays up.
  Sshd sshd(sftp_server(hostile_subsystem("exit_after_reads")));
  SftpPeer peer;
  const auto id = peer.acquire(sftp_host(sshd));
  ASSERT_TRUE(peer.wait_available(id));
  EXPECT_EQ(display(peer.download(id, root + "/big", root + "/copy")), "ssh error: sftp: the server closed the channel");
  // Event 1 announced the session as usable, so its loss is event 2.
  auto gone = peer.availability(id, 2);
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->payload["available"], false);

  // The next request opens a new SFTP channel on the same connection.
  EXPECT_TRUE(peer.list(id, root));
  // There is no waiting here: the reopened session has to be announced before the listing is
  // answered. As an ASSERT it also guards the dereference on the next line.
  ASSERT_EQ(peer.availability_count(id), 3u);
  EXPECT_EQ(peer.availability(id, 3)->payload["available"], true);
  EXPECT_TRUE(sshd.wait_for_log("subsystem 'sftp'", 10s, 2));
  // The log shows a second subsystem start but still a single login, so the SSH connection was
  // kept.
  EXPECT_EQ(sshd.log_count("Accepted publickey"), 1u);
  EXPECT_EQ(peer.count("ssh:reconnecting"), 0u);
  // So does a consumer acquired now.
  const auto next = peer.acquire(sftp_host(sshd));
  ASSERT_TRUE(peer.wait_available(next));
  EXPECT_TRUE(peer.list(next, root));

  // Ended once more, it also comes back with the next SSH session.
  EXPECT_EQ(display(peer.download(id, root + "/big", root + "/copy")), "ssh error: sftp: the server closed the channel");
  auto gone_again = peer.availability(id, 4);
  ASSERT_TRUE(gone_again);
  EXPECT_EQ(gone_again->payload["available"], false);
  // This time the SSH connection itself goes while the consumer's SFTP is already down, so event 5
  // can only come from a reconnect; hence the longer limit.
  sshd.kill_sessions();
  auto back = peer.availability(id, 5, 60s);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->payload["available"], true);
  EXPECT_TRUE(peer.list(id, root));
  // Counted after another request has been answered: a second task watching the same session would
  // have raised the count to 6.
  EXPECT_EQ(peer.availability_count(id), 5u) << "one keeper announces it";
}

TEST(SftpConsumerTest, HugeNamesFailAListingBeforeTheyFillTheMemory) {
  TempDir dir;
  const std::string root = dir.path().string();
  // 3000 names of 80 KB: unbounded, this listing took the process from 170 MB to 844 MB.
  Sshd sshd(sftp_server(hostile_subsystem("huge_names")));
  SftpPeer peer;
  const auto id = peer.acquire(sftp_host(sshd));
  ASSERT_TRUE(peer.wait_available(id));
  // The peak never falls, so the difference taken below is how far this listing raised it. The
  // names come to about 240 MB in all, well over the 64 MiB at which the listing is refused.
  const long before = peak_rss_kib();
  EXPECT_EQ(display(peer.list(id, root)), "ssh error: sftp: the listing of \"" + root + "\" holds more than 64 MiB");
  EXPECT_LT(peak_rss_kib() - before, 200 * 1024);
}

TEST(SftpConsumerTest, AHostWithSftpOffOpensItOnTheFirstRequest) {
  Sshd sshd(sftp_server());
  SftpPeer peer;
  auto config = sftp_host(sshd);
  config.disable_sftp = true;
  const auto id = peer.acquire(config);
  ASSERT_TRUE(peer.wait_event("ssh:connected"));
  // Time for a wrong open to show; the right outcome is that nothing happens.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(peer.availability_count(id), 0u);
  EXPECT_EQ(sshd.log_count("subsystem 'sftp'"), 0u);

  auto listing = peer.list(id, "/");
  ASSERT_TRUE(listing) << display(listing);
  EXPECT_FALSE(listing.value().empty());
  // Exactly one event, already there when the listing is answered: the request itself opened the
  // session.
  ASSERT_EQ(peer.availability_count(id), 1u);
  EXPECT_EQ(peer.availability(id)->payload["available"], true);
  EXPECT_TRUE(peer.list(id, "/"));
  EXPECT_EQ(sshd.log_count("subsystem 'sftp'"), 1u) << "later requests use the stored session";

  // Once asked for, SFTP comes back with the connection.
  sshd.kill_sessions();
  // Event 2 is already the `true` one: losing the whole connection announces no `false` in
  // between, unlike an SFTP channel that ends by itself.
  auto again = peer.availability(id, 2, 60s);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->payload["available"], true);
  EXPECT_TRUE(peer.list(id, "/"));

  // With the shell off as well, SFTP opens at once.
  auto both_off = sftp_host(sshd, 8);
  // Another host id sets this host apart from the one above, whose consumer is still held.
  both_off.disable_sftp = true;
  both_off.disable_ssh = true;
  EXPECT_TRUE(peer.wait_available(peer.acquire(both_off)));
}

TEST(SftpConsumerTest, EachWindowHearsOnlyOfItsOwnConsumersAndALostSessionComesBack) {
  Sshd sshd(sftp_server());
  SftpPeer peer;
  const auto first = peer.acquire(sftp_host(sshd), "main");
  const auto second = peer.acquire(sftp_host(sshd), "window-2");
  ASSERT_TRUE(peer.wait_available(first));
  ASSERT_TRUE(peer.wait_available(second));
  EXPECT_NE(first, second);
  EXPECT_EQ(sshd.log_count("Accepted publickey"), 1u) << "both share the host's connection";
  // Both consumers are available by now, so the loop meets at least one event of each and checks
  // that it went to the window that acquired it.
  for (const auto& e : peer.emitter->events()) {
    if (e.name != "sftp:availability") continue;
    EXPECT_EQ(e.label, e.payload["tab_id"] == first ? "main" : "window-2");
  }

  sshd.kill_sessions();
  ASSERT_TRUE(peer.wait_event("ssh:reconnecting"));
  auto back = peer.availability(first, 2, 60s);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->payload["available"], true);
  EXPECT_TRUE(peer.list(first, "/"));
  // The reconnect restores each consumer's session separately, so the second one is waited for
  // under its own id.
  ASSERT_TRUE(peer.availability(second, 2, 60s));
  EXPECT_TRUE(peer.list(second, "/"));

  // Released, a consumer's session ends; the other keeps the connection.
  peer.release(first);
  EXPECT_EQ(display(peer.list(first, "/")), "ssh error: SFTP is not available on this connection");
  EXPECT_TRUE(peer.list(second, "/"));
}

// Every fault of a broken or malicious subsystem ends in a clear error.
TEST(SftpConsumerTest, AHostileSubsystemGivesClearErrors) {
  TempDir dir;
  const std::string root = dir.path().string();
  write_text(dir.path() / "good.txt", "good");
  fs::create_directory(dir.path() / "sub");
  // These faults strike while the session is being set up: the consumer just hears that it is
  // unavailable, and the reason appears only in the log.
  struct InitCase {
    std::string mode;
    std::string log;
  };
  // 307200 is 300 * 1024 and the limit 262144 is 256 * 1024, so the packet is refused for its
  // announced size.
  for (const InitCase& c : {InitCase{"oversized_version", "the server sent a packet of 307200 bytes, more than 262144"},
                            InitCase{"version2", "the server speaks protocol version 2, not 3"}}) {
    Sshd sshd(sftp_server(hostile_subsystem(c.mode)));
    SftpPeer peer;
    ::testing::internal::CaptureStderr();
    const auto id = peer.acquire(sftp_host(sshd));
    auto event = peer.availability(id);
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(event) << c.mode;
    EXPECT_EQ(event->payload["available"], false) << c.mode;
    EXPECT_NE(log.find("[sftp] session init failed: sftp: " + c.log), std::string::npos) << log;
  }
  // In these modes the session opens normally and the fault comes with an answer, so `run` sends
  // the request that meets it and returns the error as text.
  struct RequestCase {
    std::string mode;
    std::function<std::string(const SftpPeer&, std::uint64_t)> run;
    std::string error;
  };
  auto realpath = [](const SftpPeer& p, std::uint64_t id) { return display(p.realpath(id, ".")); };
  auto list = [&](const SftpPeer& p, std::uint64_t id) { return display(p.list(id, root)); };
  const RequestCase cases[] = {
      {"name_count_huge", realpath,
       "ssh error: sftp: malformed NAME packet: a count of 4294967295 items does not fit in the 13 bytes that remain"},
      {"string_past_end", realpath, "ssh error: sftp: malformed NAME packet: a string of 1000 bytes runs past the end"},
      {"big_handle", list, "ssh error: sftp: malformed HANDLE packet: a handle of 10240 bytes is longer than 256"},
      {"unknown_ids", realpath, "ssh error: sftp: the server answered request 1001, which is not waiting for an answer"},
  };
  // Every case needs a new server and peer, because the fault costs the consumer its session.
  for (const RequestCase& c : cases) {
    Sshd sshd(sftp_server(hostile_subsystem(c.mode)));
    SftpPeer peer;
    const auto id = peer.acquire(sftp_host(sshd));
    ASSERT_TRUE(peer.wait_available(id)) << c.mode;
    EXPECT_EQ(c.run(peer, id), c.error) << c.mode;
    // The broken session is given up and announced.
    auto gone = peer.availability(id, 2);
    ASSERT_TRUE(gone) << c.mode;
    EXPECT_EQ(gone->payload["available"], false);
    // A session given up over a bad answer does not come back with the next request, unlike one
    // whose channel the server closed.
    EXPECT_EQ(display(peer.list(id, root)), "ssh error: SFTP is not connected") << c.mode;
  }
  Sshd sshd(sftp_server(hostile_subsystem("evil_names")));
  SftpPeer peer;
  const auto id = peer.acquire(sftp_host(sshd));
  ASSERT_TRUE(peer.wait_available(id));
  auto listing = peer.list(id, root);
  ASSERT_TRUE(listing) << display(listing);
  // Names that cannot be accepted are left out without failing the listing: only the two entries
  // made above remain, the directory first.
  EXPECT_EQ(names_of(listing.value()), (std::vector<std::string>{"sub", "good.txt"}));
}

}  // namespace
}  // namespace ssh::testing
