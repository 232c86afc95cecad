// The shared connection of a host and its shell tabs, against a real sshd.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "src/lib/tests/test_env.h"
#include "ssh/sftp/sftp_consumer_map.h"
#include "ssh/shell_task.h"
#include "tests/ssh/shell_tab.h"
#include "tests/ssh_fixture/libssh_server.h"
#include "tests/ssh_fixture/tcp_relay.h"

namespace ssh::testing {
namespace {

using ssh_fixture::Sshd;

wire::SshConnectConfig trusted_host(const Sshd& sshd, std::int64_t host_id = 7) {
  return host_config(sshd, key_auth(Sshd::client_key_text("ed25519")), sshd.host_fingerprint("ed25519"), host_id);
}

// Real time that counts its watchers: a connection's actor watches its
// clock from its start until it has ended.
class CountingClock final : public Clock {
 public:
  TimePoint now() const override { return std::chrono::steady_clock::now(); }
  std::uint64_t watch(std::function<void()>) override {
    std::lock_guard lock(mutex_);
    ++watching_;
    return next_id_++;
  }
  void unwatch(std::uint64_t) override {
    {
      std::lock_guard lock(mutex_);
      --watching_;
    }
    unwatched_.notify_all();
  }
  bool wait_unwatched(std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    return unwatched_.wait_for(lock, limit, [this] { return watching_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable unwatched_;
  std::uint64_t next_id_ = 1;
  int watching_ = 0;
};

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
  // The disconnect message reaches sshd before our side of the connection
  // closes: sshd logs the end of the session, not a dropped connection.
  EXPECT_TRUE(sshd.wait_for_log("Disconnected from", 10s)) << sshd.log();
}

// A server that went silent (a dead network) does not keep its connection
// from ending; what the connection sent on its way out, the disconnect
// message last, reaches the server once the network is back.
TEST(PoolTest, TheLastCloseOnASilentServerEndsTheConnectionAnyway) {
  Sshd sshd(ssh_fixture::one_host_key("ed25519"));
  ssh_fixture::TcpRelay relay(sshd.port());
  Peer peer;
  auto clock = std::make_shared<CountingClock>();
  peer.clock = clock;
  auto pool = make_pool(peer);
  wire::SshConnectConfig config = trusted_host(sshd);
  config.port = relay.port();
  {
    ShellTab tab(*pool, config);
    ASSERT_TRUE(tab.wait_for(shell_lines::connected())) << tab.seen;
    relay.pause();
    tab.close();
    ASSERT_TRUE(tab.wait_end());
  }
  EXPECT_TRUE(clock->wait_unwatched(60s)) << "the connection never finished ending";
  relay.resume();
  EXPECT_TRUE(sshd.wait_for_log("Disconnected from", 10s)) << sshd.log();
}

TEST(PoolTest, ConcurrentCallersShareOneConnectAttempt) {
  Sshd sshd(ssh_fixture::one_host_key("ed25519"));
  Peer peer;
  PooledConnection conn(trusted_host(sshd), peer.services());
  std::vector<std::future<ConnectResult>> callers;
  for (int i = 0; i < 10; ++i) callers.push_back(ensure_connected(conn));
  std::set<std::uint64_t> generations;
  for (auto& caller : callers) {
    ASSERT_EQ(caller.wait_for(60s), std::future_status::ready) << "a caller got no answer";
    const ConnectResult result = caller.get();
    ASSERT_TRUE(result.generation) << result.error;
    generations.insert(*result.generation);
  }
  EXPECT_EQ(generations, std::set<std::uint64_t>{1});
  EXPECT_EQ(sshd.log_count("Accepted publickey"), 1u);
  EXPECT_EQ(sshd.log_count("Connection from"), 1u) << "one attempt";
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

// With one session allowed per connection, a second channel is refused on
// a live session: only the tab that asked ends, whoever holds the first.
TEST(PoolTest, AChannelTheServerRefusesEndsOnlyItsTab) {
  for (const bool panel_first : {false, true}) {
    SCOPED_TRACE(panel_first ? "an SFTP channel first" : "a tab first");
    Sshd sshd(ssh_fixture::one_host_key("ed25519", {"MaxSessions 1"}));
    Peer peer;
    auto pool = make_pool(peer);
    std::optional<ShellTab> first;
    std::shared_ptr<PooledConnection> panel_conn;
    std::shared_ptr<Channel> panel;
    if (panel_first) {
      panel_conn = pool->get_or_create(trusted_host(sshd));
      const ConnectResult connected = connect_now(*panel_conn);
      ASSERT_TRUE(connected.generation) << connected.error;
      ChannelOpened opened = open_now(*panel_conn, *connected.generation, ChannelRequest{ChannelRequest::Subsystem{"sftp"}});
      ASSERT_TRUE(opened.channel) << opened.error;
      panel = std::move(opened.channel);
    } else {
      first.emplace(*pool, trusted_host(sshd));
      ASSERT_TRUE(first->wait_for(shell_lines::connected()));
    }
    ShellTab second(*pool, trusted_host(sshd));
    ASSERT_TRUE(second.wait_end());
    EXPECT_NE(second.seen.find("\x1b[31mSSH error:\x1b[0m ssh error: channel open: "), std::string::npos) << second.seen;
    EXPECT_EQ(second.occurrences(shell_lines::lost()), 0u);
    if (panel_first) {
      // An SFTP version request still gets its answer on the first channel.
      const Bytes init = {0, 0, 0, 5, 1, 0, 0, 0, 3};
      panel->write(init);
      auto reply = panel->next(tab::Clock::now() + 10s);
      ASSERT_TRUE(reply);
      EXPECT_EQ(reply->kind, ChannelEvent::Kind::Data);
      panel.reset();
      pool->release(panel_conn, 0);
    } else {
      first->type("echo $((6*7))\n");
      EXPECT_TRUE(first->wait_for("42\r\n"));
    }
    EXPECT_EQ(peer.count("ssh:reconnecting"), 0u);
    EXPECT_EQ(sshd.log_count("Accepted publickey"), 1u);
  }
}

// A server that never answers a second channel open: the tab that asked
// ends once the bound has passed and says so; the first tab goes on.
TEST(PoolTest, AChannelOpenTheServerNeverAnswersEndsItsTabWithinTheBound) {
  std::string fingerprint;
  std::atomic<int> ignored{0};
  ssh_fixture::LibsshServerSetup setup;
  setup.bind = [&](ssh_bind bind) { fingerprint = ssh_fixture::add_host_key(bind, SSH_KEYTYPE_ED25519); };
  setup.shell = [&](ssh_session session, ssh_channel channel, int) {
    const char greeting[] = "shell ready\r\n";
    ssh_channel_write(channel, greeting, sizeof greeting - 1);
    while (ssh_message message = ssh_message_get(session)) {
      if (ssh_message_type(message) == SSH_REQUEST_CHANNEL_OPEN) {
        ++ignored;  // left unanswered
      } else {
        ssh_message_reply_default(message);
      }
      ssh_message_free(message);
    }
  };
  ssh_fixture::LibsshServer server(std::move(setup));
  Peer peer;
  auto clock = std::make_shared<ManualClock>();
  peer.clock = clock;
  auto pool = make_pool(peer);
  const auto config = host_config(server.port(), "someone", password_auth("pw"), fingerprint);
  ShellTab first(*pool, config);
  ASSERT_TRUE(first.wait_for("shell ready")) << first.seen;
  ShellTab second(*pool, config);
  for (int i = 0; i < 1500 && ignored.load() == 0; ++i) std::this_thread::sleep_for(20ms);
  ASSERT_EQ(ignored.load(), 1) << "the second open never reached the server";
  EXPECT_FALSE(second.ended);
  clock->advance(CHANNEL_OPEN_LIMIT);
  ASSERT_TRUE(second.wait_end()) << second.seen;
  EXPECT_NE(second.seen.find("\x1b[31mSSH error:\x1b[0m ssh error: channel open: the server did not answer within " +
                             std::to_string(CHANNEL_OPEN_LIMIT.count()) + " s"),
            std::string::npos)
      << second.seen;
  EXPECT_FALSE(first.ended);
  EXPECT_EQ(peer.count("ssh:reconnecting"), 0u);
  first.close();
  EXPECT_TRUE(first.wait_end());
}

// A peer that goes silent without closing (a dead network) is noticed by
// the keepalives: three left unanswered end the session.
TEST(PoolTest, ASilentPeerIsNoticedByItsUnansweredKeepalives) {
  Sshd sshd(ssh_fixture::one_host_key("ed25519"));
  ssh_fixture::TcpRelay relay(sshd.port());
  Peer peer;
  auto clock = std::make_shared<ManualClock>();
  peer.clock = clock;
  auto pool = make_pool(peer);
  wire::SshConnectConfig config = trusted_host(sshd);
  config.port = relay.port();
  ShellTab tab(*pool, config);
  ASSERT_TRUE(tab.wait_for(shell_lines::connected())) << tab.seen;
  relay.pause();
  // Keepalives go out unanswered every 15 s, and the session counts as lost
  // only after several of them. A loaded machine may see two steps of the
  // clock as one, which can only delay the verdict: so the clock steps on
  // until the loss shows, and the steps it took are counted.
  int steps = 0;
  while (peer.count("ssh:reconnecting") == 0 && steps < 20) {
    clock->advance(KEEPALIVE_INTERVAL);
    ++steps;
    for (int i = 0; i < 20 && peer.count("ssh:reconnecting") == 0; ++i) std::this_thread::sleep_for(50ms);
  }
  ASSERT_EQ(peer.count("ssh:reconnecting"), 1u);
  EXPECT_GE(steps, ssh::KEEPALIVE_MISSES) << "lost too early";
  EXPECT_TRUE(tab.wait_for(shell_lines::lost(), 10s)) << tab.seen;
  tab.close();
  EXPECT_TRUE(tab.wait_end());
}

// A tab whose output is never read stops only its own channel: another
// tab on the same connection still answers.
TEST(PoolTest, ATabThatIsNeverReadDoesNotStallTheOthers) {
  Sshd sshd(ssh_fixture::one_host_key("ed25519"));
  Peer peer;
  auto pool = make_pool(peer);
  ShellTab flooding(*pool, trusted_host(sshd));
  ShellTab other(*pool, trusted_host(sshd));
  ASSERT_TRUE(flooding.wait_for(shell_lines::connected()));
  ASSERT_TRUE(other.wait_for(shell_lines::connected()));
  // More than the tab's queue, the channel's queue and the SSH window hold.
  flooding.type("yes | head -c 16000000\n");
  for (int i = 0; i < 600 && flooding.output.len() < tab::OUTPUT_CHANNEL_CAPACITY; ++i) {
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_EQ(flooding.output.len(), tab::OUTPUT_CHANNEL_CAPACITY) << "the flooding tab's queue never filled";
  other.type("echo $((6*7))\n");
  EXPECT_TRUE(other.wait_for("42\r\n", 10s)) << other.seen;
  EXPECT_EQ(peer.count("ssh:reconnecting"), 0u);
}

// Destroying a window releases exactly the consumers it acquired.
TEST(PoolTest, ADestroyedWindowReleasesOnlyItsOwnConsumers) {
  Peer peer;
  auto pool = make_pool(peer);
  wire::SshConnectConfig shared_host;
  shared_host.host_id = 1;
  wire::SshConnectConfig own_host;
  own_host.host_id = 2;
  SftpConsumerMap consumers;
  auto hold = [&](const std::string& window, const wire::SshConnectConfig& config) {
    auto conn = pool->get_or_create(config);
    consumers.insert(pool->take_id(), SftpConsumerHandle{window, {}, nullptr, conn});
    return conn;
  };
  auto shared_conn = hold("window-1", shared_host);
  hold("window-2", shared_host);
  auto own_conn = hold("window-1", own_host);
  pool->release_window(consumers, "window-3");
  EXPECT_FALSE(shared_conn->is_closed());
  pool->release_window(consumers, "window-1");
  EXPECT_TRUE(own_conn->is_closed());
  EXPECT_FALSE(shared_conn->is_closed()) << "window-2's consumer still holds it";
  EXPECT_EQ(pool->get_or_create(shared_host), shared_conn);
  EXPECT_TRUE(consumers.take_window("window-1").empty());
  EXPECT_EQ(consumers.take_window("window-2").size(), 1u);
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
