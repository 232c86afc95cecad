// The shared connection of a host and its shell tabs, against a real sshd.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "src/lib/tests/test_env.h"
#include "ssh/shell_task.h"
#include "tests/ssh/shell_tab.h"

namespace ssh::testing {
namespace {

using ssh_fixture::Sshd;

commands::SshConnectConfig trusted_host(const Sshd& sshd, std::int64_t host_id = 7) {
  return host_config(sshd, key_auth(Sshd::client_key_text("ed25519")), sshd.host_fingerprint("ed25519"), host_id);
}

TEST(PoolTest, TabsOfOneHostShareOneLoginAndTheLastCloseDisconnects) {
  Sshd sshd(ssh_fixture::one_host_key("ed25519"));
  Peer peer;
  auto pool = make_pool(peer);
  ShellTab first(*pool, trusted_host(sshd));
  ShellTab second(*pool, trusted_host(sshd));
  for (ShellTab* tab : {&first, &second}) {
    ASSERT_TRUE(tab->wait_for(shell_lines::connected())) << tab->seen;
    EXPECT_EQ(tab->seen.rfind(shell_lines::connecting("fixture", "127.0.0.1:" + std::to_string(sshd.port())), 0), 0u);
    tab->type("echo $((6*7))\n");
    EXPECT_TRUE(tab->wait_for("42\r\n")) << tab->seen;
  }
  EXPECT_EQ(sshd.log_count("Accepted publickey"), 1u);
  EXPECT_EQ(peer.count("ssh:connected"), 1u);
  first.close();
  ASSERT_TRUE(first.wait_end());
  second.type("echo $((7*7))\n");
  EXPECT_TRUE(second.wait_for("49\r\n")) << "the other tab keeps the connection";
  EXPECT_EQ(sshd.log_count("Disconnected from"), 0u);
  second.close();
  ASSERT_TRUE(second.wait_end());
  // libssh's disconnect message does not always reach sshd before the socket
  // closes: sshd then logs a dropped connection (after the one of its own
  // start-up probe) instead of "Disconnected from". Either ends the session.
  const auto session_ended = [&sshd] {
    return sshd.log_count("Disconnected from") == 1 || sshd.log_count("Connection closed by 127.0.0.1 port") == 2;
  };
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!session_ended() && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(session_ended()) << sshd.log();
}

TEST(PoolTest, ConcurrentCallersShareOneConnectAttempt) {
  Sshd sshd(ssh_fixture::one_host_key("ed25519"));
  Peer peer;
  PooledConnection conn(trusted_host(sshd), peer.services());
  std::vector<std::future<ConnectResult>> callers;
  for (int i = 0; i < 10; ++i) callers.push_back(ensure_connected(conn));
  std::set<std::uint64_t> generations;
  for (auto& caller : callers) {
    const ConnectResult result = caller.get();
    ASSERT_TRUE(result.generation) << result.error;
    generations.insert(*result.generation);
  }
  EXPECT_EQ(generations, std::set<std::uint64_t>{1});
  EXPECT_EQ(sshd.log_count("Accepted publickey"), 1u);
  EXPECT_EQ(sshd.log_count("Connection from"), 2u) << "the fixture's own probe and one attempt";
}

TEST(PoolTest, ALostSessionComesBackWithAFreshShell) {
  Sshd sshd(ssh_fixture::one_host_key("ed25519"));
  Peer peer;
  auto pool = make_pool(peer);
  ShellTab tab(*pool, trusted_host(sshd), 100, 30);
  ASSERT_TRUE(tab.wait_for(shell_lines::connected()));
  // A resize while the connection is down reaches the next shell.
  sshd.kill_sessions();
  ASSERT_TRUE(tab.wait_for(shell_lines::lost())) << tab.seen;
  tab.resize(91, 33);
  ASSERT_TRUE(tab.wait_for(shell_lines::reconnected())) << tab.seen;
  EXPECT_TRUE(peer.wait_event("ssh:reconnecting"));
  tab.type("stty size\n");
  EXPECT_TRUE(tab.wait_for("33 91\r\n")) << tab.seen;
  EXPECT_EQ(tab.occurrences(shell_lines::connecting("fixture", "127.0.0.1:" + std::to_string(sshd.port()))), 1u);
  EXPECT_EQ(peer.count("ssh:connected"), 2u);
}

TEST(PoolTest, AChannelTheServerRefusesEndsOnlyItsTab) {
  Sshd sshd(ssh_fixture::one_host_key("ed25519", {"MaxSessions 1"}));
  Peer peer;
  auto pool = make_pool(peer);
  ShellTab first(*pool, trusted_host(sshd));
  ASSERT_TRUE(first.wait_for(shell_lines::connected()));
  ShellTab second(*pool, trusted_host(sshd));
  ASSERT_TRUE(second.wait_end());
  EXPECT_NE(second.seen.find("\x1b[31mSSH error:\x1b[0m ssh error: channel open: "), std::string::npos) << second.seen;
  EXPECT_EQ(second.occurrences(shell_lines::lost()), 0u);
  first.type("echo $((6*7))\n");
  EXPECT_TRUE(first.wait_for("42\r\n"));
  EXPECT_EQ(peer.count("ssh:reconnecting"), 0u);
  EXPECT_EQ(sshd.log_count("Accepted publickey"), 1u);
}

TEST(PoolTest, ClosingATabEndsItsRemoteProgram) {
  Sshd sshd(ssh_fixture::one_host_key("ed25519"));
  Peer peer;
  auto pool = make_pool(peer);
  ShellTab keeper(*pool, trusted_host(sshd));  // holds the connection open
  ShellTab tab(*pool, trusted_host(sshd));
  ASSERT_TRUE(tab.wait_for(shell_lines::connected()));
  ASSERT_TRUE(keeper.wait_for(shell_lines::connected()));
  tab.type("exec sleep 600.5\n");
  const std::string probe = "pgrep -f '[s]leep 600[.]5' || true";
  for (int i = 0; i < 100 && ssh_fixture::run(probe).empty(); ++i) std::this_thread::sleep_for(50ms);
  ASSERT_FALSE(ssh_fixture::run(probe).empty());
  tab.close();
  ASSERT_TRUE(tab.wait_end());
  for (int i = 0; i < 40 && !ssh_fixture::run(probe).empty(); ++i) std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(ssh_fixture::run(probe).empty()) << "the remote program outlived its tab";
}

TEST(PoolTest, ReleasingDuringAHostKeyQuestionWithdrawsItAndKeepsNoSession) {
  Sshd sshd(ssh_fixture::one_host_key("ed25519"));
  Peer peer;
  auto pool = make_pool(peer);
  ShellTab tab(*pool, host_config(sshd, key_auth(Sshd::client_key_text("ed25519"))));
  ASSERT_TRUE(peer.wait_event("ssh:host_key_first_connect"));
  tab.close();
  ASSERT_TRUE(tab.wait_end());
  for (int i = 0; i < 100 && sshd.session_processes().size() > 0; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(sshd.session_processes().empty());
  EXPECT_EQ(peer.prompts->answer(7, true), HostKeyPrompts::Delivery::NoQuestion);
  EXPECT_EQ(peer.count("ssh:connected"), 0u);
  EXPECT_EQ(sshd.log_count("Accepted"), 0u);
}

TEST(PoolTest, ARefusedLoginOnReconnectEndsTheConnection) {
  ssh_fixture::SshdOptions options = ssh_fixture::one_host_key("ed25519");
  options.password = true;
  Sshd sshd(options);
  Peer peer;
  auto pool = make_pool(peer);
  ShellTab tab(*pool, host_config(sshd, password_auth(Sshd::PASSWORD), sshd.host_fingerprint("ed25519")));
  ASSERT_TRUE(tab.wait_for(shell_lines::connected()));
  lib::testing::write_text(sshd.dir() / "passdb", sshd.user() + ":changed:sshd\n");
  sshd.kill_sessions();
  ASSERT_TRUE(tab.wait_end(60s)) << tab.seen;
  const auto reported = peer.wait_event("ssh:connect_error", 5s);
  ASSERT_TRUE(reported);
  EXPECT_EQ(reported->payload["kind"], "auth");
  EXPECT_NE(tab.seen.find("SSH error:\x1b[0m ssh error: authentication failed"), std::string::npos) << tab.seen;
  EXPECT_EQ(sshd.log_count("Failed password"), 1u);
}

}  // namespace
}  // namespace ssh::testing
