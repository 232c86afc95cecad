// The client against hostile_server.py: every fault of a broken or
// malicious server ends in a clear "sftp: ..." error, never in a crash, a
// hang or a wrong result reported as success.
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "lib/tests/test_env.h"
#include "sftp/dir_reader.h"
#include "sftp/remote_tree.h"
#include "sftp_session.h"

namespace {

namespace fs = std::filesystem;
using lib::testing::read_text;
using lib::testing::TempDir;
using lib::testing::write_text;
using sftp_fixture::error_text;
using sftp_fixture::SftpSession;

// Time that moves only when a test says so.
struct FakeClock {
  // Starts at the clock's epoch. The tests compare only differences, so the starting value does
  // not matter.
  sftp::SteadyClock::time_point now{};
};

// One hostile server process and the client talking to it, with time under the test's control.
// `clock` is declared before `session` because members are built in that order: `session`'s
// initializer calls options(), whose callback reads `clock`, so swapping the two would let the
// client read a clock that does not exist yet.
struct HostileSession {
  HostileSession(const std::string& mode, const fs::path& cwd)
      : session({TOLMO_PYTHON3, TOLMO_HOSTILE_SERVER, "--mode", mode}, cwd.string(), options()) {}

  // The callback keeps `this`, so a HostileSession must stay where it was built for as long as its
  // client may ask for the time. The tests create it as a local and do not move it.
  sftp::ClientOptions options() {
    sftp::ClientOptions o;
    o.clock = [this] { return clock.now; };
    return o;
  }

  FakeClock clock;
  SftpSession session;
};

// Test bytes that differ from block to block. `i * 7` alone repeats every 256 bytes; adding `i /
// 251` shifts the pattern, so byte 0 is 0 while byte 256 is 1793 mod 256 = 1, and data taken from
// a wrong offset shows.
std::string pattern_bytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  return bytes;
}

class HostileServerTest : public ::testing::Test {
 protected:
  TempDir dir;
  // Built from `dir`, so it has to stay declared after it.
  std::string root = dir.path().string();
};

// Each mode breaks the handshake itself, so the error must come out of init(). The loop builds a
// new HostileSession per case because a failed session cannot be used again.
TEST_F(HostileServerTest, ABrokenVersionExchangeFailsTheSession) {
  struct Case {
    std::string mode;
    std::string error;
  };
  const Case cases[] = {
      {"oversized_version", "ssh error: sftp: the server sent a packet of 307200 bytes, more than 262144"},
      {"version2", "ssh error: sftp: the server speaks protocol version 2, not 3"},
  };
  for (const auto& c : cases) {
    HostileSession hostile(c.mode, dir.path());
    EXPECT_EQ(error_text(hostile.session.init()), c.error) << c.mode;
  }
}

// Two separate limits are checked, 30 s for the version exchange and 60 s for a request after it.
// No real waiting is involved: the test moves the fake clock and then calls check_deadline(),
// which is where the client notices.
TEST_F(HostileServerTest, SilenceRunsIntoTheTimeLimits) {
  {
    HostileSession hostile("silent_init", dir.path());
    std::optional<lib::Result<void>> ready;
    // Calls start() directly instead of init(), so that the test gets control back while the
    // answer is still outstanding.
    hostile.session.client.start([&](lib::Result<void> r) { ready.emplace(std::move(r)); });
    // Pumps until the client has nothing left to send, so the server has been given the packet and
    // its silence is the cause of what follows.
    hostile.session.pump([&] { return hostile.session.client.output().empty(); });
    // 29 s is still inside the limit; the further second below makes exactly 30 s, which already
    // counts as expired.
    hostile.clock.now += std::chrono::seconds(29);
    hostile.session.client.check_deadline();
    EXPECT_FALSE(ready.has_value());
    hostile.clock.now += std::chrono::seconds(1);
    hostile.session.client.check_deadline();
    ASSERT_TRUE(ready.has_value());
    EXPECT_EQ(error_text(*ready), "ssh error: sftp: the server did not answer the version exchange within 30 s");
  }
  {
    HostileSession hostile("silent_requests", dir.path());
    ASSERT_TRUE(hostile.session.init());
    std::optional<lib::Result<sftp::FileAttrs>> attrs;
    hostile.session.client.stat(root, [&](auto r) { attrs.emplace(std::move(r)); });
    hostile.session.pump([&] { return hostile.session.client.output().empty(); });
    // The fake clock has not moved since the request was made, so the full 60 s remain, however
    // long the pumping really took.
    EXPECT_EQ(hostile.session.client.time_to_deadline(), std::chrono::seconds(60));
    hostile.clock.now += std::chrono::seconds(60);
    hostile.session.client.check_deadline();
    ASSERT_TRUE(attrs.has_value());
    EXPECT_EQ(error_text(*attrs), "ssh error: sftp: the server did not answer within 60 s");
  }
}

// Bytes that complete no answer are no progress: a server that trickles a
// byte now and then runs into the time limit all the same.
TEST_F(HostileServerTest, TrickledBytesDoNotHoldOffTheTimeLimit) {
  write_text(dir.path() / "file", pattern_bytes(1000));
  HostileSession hostile("trickle_data", dir.path());
  sftp::Client& client = hostile.session.client;
  ASSERT_TRUE(hostile.session.init());
  auto handle = hostile.session.run<std::string>([&](auto done) { client.open(root + "/file", sftp::kOpenRead, {}, done); });
  ASSERT_TRUE(handle) << error_text(handle);
  std::optional<lib::Result<sftp::ReadReply>> reply;
  // Sent without run(), which would wait for the reply. The test feeds the answer to the client by
  // hand below.
  client.read(handle.value(), 0, 1000, [&](auto r) { reply.emplace(std::move(r)); });
  hostile.session.pump([&] { return client.output().empty(); });
  const int from_server = hostile.session.server.from_server();
  // Four steps of 15 s make 60 s. After step 3 (45 s) the read must still be waiting, and after
  // step 4 it must have failed; if a lone byte restarted the limit, step 4 would leave `reply`
  // empty.
  for (int step = 1; step <= 4; ++step) {
    // A byte of the answer arrives, then 15 s pass.
    pollfd readable{from_server, POLLIN, 0};
    // This wait is in real time, unlike the fake clock: a server that sends nothing fails the test
    // after 30 s instead of blocking the read below for good.
    ASSERT_EQ(::poll(&readable, 1, 30'000), 1) << step;
    char byte = 0;
    ASSERT_EQ(::read(from_server, &byte, 1), 1) << step;
    client.receive(std::string_view(&byte, 1));
    hostile.clock.now += std::chrono::seconds(15);
    client.check_deadline();
    EXPECT_EQ(reply.has_value(), step == 4) << "after " << step * 15 << " s";
  }
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(error_text(*reply), "ssh error: sftp: the server did not answer within 60 s");
}

// Each `run` function drives the client up to the reply that the mode spoils and returns that last
// call's error text. Steps before it are expected to succeed, so a fault that strikes too early is
// reported as well.
TEST_F(HostileServerTest, MalformedRepliesFailTheSessionBeforeAnythingIsAllocated) {
  // Longer than the 65536 bytes that `read` asks for, so the end of the file does not shorten the
  // request.
  write_text(dir.path() / "file", pattern_bytes(100000));
  struct Case {
    std::string mode;
    std::function<std::string(sftp::Client&, SftpSession&)> run;
    std::string error;
  };
  auto realpath = [](sftp::Client& c, SftpSession& s) {
    return error_text(s.run<std::string>([&](auto done) { c.realpath(".", done); }));
  };
  auto open = [this](sftp::Client& c, SftpSession& s) {
    return error_text(s.run<std::string>([&](auto done) { c.open(root + "/file", sftp::kOpenRead, {}, done); }));
  };
  auto read = [this](sftp::Client& c, SftpSession& s) {
    auto handle = s.run<std::string>([&](auto done) { c.open(root + "/file", sftp::kOpenRead, {}, done); });
    EXPECT_TRUE(handle) << error_text(handle);
    return error_text(s.run<sftp::ReadReply>([&](auto done) { c.read(handle.value(), 0, 65536, done); }));
  };
  // The first stat is answered properly and uses up request id 1. The server then gives the second
  // answer the same id, which by now belongs to no waiting request.
  auto stat_twice = [this](sftp::Client& c, SftpSession& s) {
    auto first = s.run<sftp::FileAttrs>([&](auto done) { c.stat(root, done); });
    EXPECT_TRUE(first) << error_text(first);
    return error_text(s.run<sftp::FileAttrs>([&](auto done) { c.stat(root, done); }));
  };
  // The expected texts carry the numbers that the client compared: for "long_data", 65537 bytes
  // against the 65536 requested, a single byte too many; for "name_count_huge", a count that the
  // 13 remaining bytes could not hold.
  const Case cases[] = {
      {"name_count_huge", realpath,
       "ssh error: sftp: malformed NAME packet: a count of 4294967295 items does not fit in the 13 bytes that remain"},
      {"string_past_end", realpath, "ssh error: sftp: malformed NAME packet: a string of 1000 bytes runs past the end"},
      {"big_handle", open, "ssh error: sftp: malformed HANDLE packet: a handle of 10240 bytes is longer than 256"},
      {"long_data", read, "ssh error: sftp: the server sent 65537 bytes for a read of 65536"},
      {"unknown_ids", realpath, "ssh error: sftp: the server answered request 1001, which is not waiting for an answer"},
      {"repeated_ids", stat_twice, "ssh error: sftp: the server answered request 1, which is not waiting for an answer"},
  };
  for (const auto& c : cases) {
    HostileSession hostile(c.mode, dir.path());
    ASSERT_TRUE(hostile.session.init()) << c.mode;
    EXPECT_EQ(c.run(hostile.session.client, hostile.session), c.error) << c.mode;
    // The session stays failed: later requests fail at once with the same error.
    EXPECT_EQ(error_text(hostile.session.run<sftp::FileAttrs>(
                  [&](auto done) { hostile.session.client.stat(root, done); })),
              c.error)
        << c.mode;
  }
  EXPECT_FALSE(fs::exists(dir.path() / "copy"));
}

// The listing is requested with the default limits, so this covers the cap that ordinary callers
// get. Unlike a malformed packet, reaching it fails the one listing and leaves the session usable,
// which the last stat checks.
TEST_F(HostileServerTest, AnEndlessListingStopsAtItsCap) {
  HostileSession hostile("endless_readdir", dir.path());
  ASSERT_TRUE(hostile.session.init());
  auto listing = hostile.session.run<std::vector<sftp::NameEntry>>(
      [&](auto done) { sftp::read_whole_dir(hostile.session.client, root, done); });
  EXPECT_EQ(error_text(listing), "ssh error: sftp: the listing of \"" + root + "\" holds more than 64 MiB");
  // The listing's handle was closed and the session still serves.
  EXPECT_TRUE(hostile.session.run<sftp::FileAttrs>([&](auto done) { hostile.session.client.stat(root, done); }));
}

// The folder's real entries must come through while the server's bad names vanish without an
// error. Both ways of reading a folder are checked, the plain listing and the recursive walk.
TEST_F(HostileServerTest, NamesThatLeaveTheFolderAreDropped) {
  write_text(dir.path() / "good.txt", "good");
  fs::create_directory(dir.path() / "sub");
  write_text(dir.path() / "sub/inner.txt", "inner");
  HostileSession hostile("evil_names", dir.path());
  ASSERT_TRUE(hostile.session.init());
  auto listing = hostile.session.run<std::vector<sftp::NameEntry>>(
      [&](auto done) { sftp::read_whole_dir(hostile.session.client, root, done); });
  ASSERT_TRUE(listing) << error_text(listing);
  std::vector<std::string> names;
  for (const auto& n : listing.value()) names.push_back(n.filename);
  // Sorted because the server may send names in any order. The comparison is exact, so one
  // surviving bad name fails the test.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"good.txt", "sub"}));

  // The walk has to descend into "sub" and still find inner.txt, so dropping too much would be
  // noticed as well as dropping too little.
  auto tree = hostile.session.run<sftp::RemoteTree>(
      [&](auto done) { sftp::collect_remote_tree(hostile.session.client, root, done); });
  ASSERT_TRUE(tree) << error_text(tree);
  std::vector<std::string> files;
  for (const auto& [relative, remote] : tree.value().files) files.push_back(relative.string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"good.txt", "sub/inner.txt"}));
}

}  // namespace
