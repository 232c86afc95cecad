// Logins that the server ends or stops answering, against a real sshd:
// each ends at once with the server's reason, or within its bound, and the
// tab says why.

#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <thread>

#include "src/lib/tests/test_env.h"
#include "ssh/connect_attempt.h"
#include "ssh/shell_task.h"
#include "tests/ssh/shell_tab.h"
#include "tests/ssh_fixture/libssh_server.h"
#include "tests/ssh_fixture/tcp_relay.h"

namespace ssh::testing {
namespace {

using ssh_fixture::Agent;
using ssh_fixture::Sshd;

// An agent holding `strangers` keys the server does not know, then an
// authorised one: the order in which they are offered.
void load_strangers_first(const Agent& agent, const lib::testing::TempDir& dir, int strangers) {
  for (int i = 0; i < strangers; ++i) {
    const std::string path = (dir.path() / ("stranger_" + std::to_string(i))).string();
    ssh_fixture::run("ssh-keygen -q -t ed25519 -N '' -C stranger -f " + ssh_fixture::shell_quote(path));
    agent.add(path);
  }
  agent.add(Sshd::client_key_path("ed25519"));
}

TEST(LoginEndTest, AnAgentWithMoreKeysThanTheServerTakesEndsWithTheServersReasonInTheTab) {
  Sshd sshd(ssh_fixture::one_host_key("ed25519", {"MaxAuthTries 3"}));
  lib::testing::TempDir keys;
  Agent agent;
  load_strangers_first(agent, keys, 9);
  lib::testing::ScopedEnv agent_socket("SSH_AUTH_SOCK", agent.socket().string());
  Peer peer;
  auto pool = make_pool(peer);
  ShellTab tab(*pool, host_config(sshd, agent_auth(), sshd.host_fingerprint("ed25519")));
  const std::string error =
      "ssh error: agent auth: the server ended the connection: \"Too many authentication failures\"";
  EXPECT_TRUE(tab.wait_for(shell_lines::error(error))) << tab.seen;
  EXPECT_TRUE(tab.wait_end()) << "the tab goes on after its connection ended";
  const auto reported = peer.wait_event("ssh:connect_error", 5s);
  ASSERT_TRUE(reported);
  EXPECT_EQ(reported->payload["message"], error);
  EXPECT_EQ(reported->payload["kind"], "auth");
  EXPECT_TRUE(sshd.wait_for_log("Too many authentication failures")) << sshd.log();
  EXPECT_EQ(sshd.log_count("Accepted "), 0u);
}

// Between the key exchange and the login the relay stops carrying: the
// server is still there, it just says nothing more.
TEST(LoginEndTest, AServerThatGoesQuietDuringTheLoginEndsItWithinTheBound) {
  Sshd sshd(ssh_fixture::one_host_key("ed25519"));
  lib::testing::TempDir keys;
  Agent agent;
  load_strangers_first(agent, keys, 1);
  lib::testing::ScopedEnv agent_socket("SSH_AUTH_SOCK", agent.socket().string());
  struct Case {
    const char* label;
    wire::SshAuthConfig auth;
    std::string error;
  };
  const std::string quiet = "the server did not answer within " + std::to_string(LOGIN_REQUEST_LIMIT.count()) +
                            " seconds";
  const std::vector<Case> cases = {
      {"key", key_auth(Sshd::client_key_text("ed25519")), "ssh error: publickey auth: " + quiet},
      {"agent", agent_auth(), "ssh error: agent auth: " + quiet},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ssh_fixture::TcpRelay relay(sshd.port());
    auto clock = std::make_shared<ManualClock>();
    Peer peer;
    peer.clock = clock;
    // The question comes once the key exchange is done; the login follows
    // the answer.
    peer.emitter->on_event = [&relay, prompts = peer.prompts](const RecordedEvent& e) {
      if (e.name != "ssh:host_key_first_connect") return;
      relay.pause();
      (void)commands::ssh_confirm_host_key(*prompts, e.payload["host_id"], true, std::nullopt);
    };
    PooledConnection conn(host_config(relay.port(), sshd.user(), c.auth), peer.services());
    auto pending = ensure_connected(conn);
    if (!peer.wait_event("ssh:host_key_first_connect")) {
      const bool ended = pending.wait_for(0s) == std::future_status::ready;
      FAIL() << "no host-key question; the connect " << (ended ? "ended: " + pending.get().error : "goes on")
             << "\nsshd log:\n" << sshd.log();
    }
    // The bound counts on the connection's clock; a real two minutes bound
    // the wait for a login that never ends.
    const auto give_up = std::chrono::steady_clock::now() + 120s;
    while (pending.wait_for(50ms) != std::future_status::ready && std::chrono::steady_clock::now() < give_up) {
      clock->advance(LOGIN_REQUEST_LIMIT);
    }
    ASSERT_EQ(pending.wait_for(0s), std::future_status::ready) << "the login never ended";
    EXPECT_EQ(pending.get().error, c.error);
    relay.resume();
  }
}

// Takes the client's service request, then leaves its first login request
// unanswered until the client hangs up: a server that finished the key
// exchange and then went quiet.
void leave_the_login_unanswered(ssh_session session, std::atomic<bool>& login_asked, std::atomic<bool>& left) {
  for (;;) {
    ssh_message message = ssh_message_get(session);
    if (message == nullptr) return;
    const bool login = ssh_message_type(message) == SSH_REQUEST_AUTH;
    if (!login) ssh_message_reply_default(message);
    ssh_message_free(message);
    if (login) break;
  }
  login_asked = true;
  for (;;) {
    pollfd gone{ssh_get_fd(session), POLLRDHUP, 0};
    if (::poll(&gone, 1, -1) > 0 && (gone.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0) break;
  }
  left = true;
}

// A reconnect whose login goes unanswered is tried again after the
// back-off: nothing was refused, so it is no reason to give up.
TEST(LoginEndTest, AReconnectWhoseLoginGoesUnansweredIsTriedAgain) {
  std::string fingerprint;
  std::atomic<int> sessions{0};
  std::atomic<bool> login_asked{false};
  std::atomic<bool> client_left{false};
  ssh_fixture::LibsshServerSetup setup;
  setup.bind = [&](ssh_bind bind) { fingerprint = ssh_fixture::add_host_key(bind, SSH_KEYTYPE_ED25519); };
  setup.after_key_exchange = [&](ssh_session session) {
    if (++sessions == 2) leave_the_login_unanswered(session, login_asked, client_left);
  };
  // The first session ends with its shell, at once.
  setup.shell = [](ssh_session, ssh_channel, int) {};
  ssh_fixture::LibsshServer server(std::move(setup));
  auto clock = std::make_shared<ManualClock>();
  Peer peer;
  peer.clock = clock;
  PooledConnection conn(host_config(server.port(), "someone", password_auth("pw"), fingerprint), peer.services());
  const ConnectResult first = connect_now(conn);
  ASSERT_TRUE(first.generation) << first.error;
  (void)open_now(conn, *first.generation, ChannelRequest{ChannelRequest::Shell{}});
  ASSERT_TRUE(peer.wait_event("ssh:reconnecting"));
  // Time moves only once the reconnect's login waits, so that the key
  // exchange's own limit plays no part.
  const auto give_up = std::chrono::steady_clock::now() + 120s;
  while (!login_asked && std::chrono::steady_clock::now() < give_up) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(login_asked) << "the reconnect never reached its login";
  // The login's limit passes; then the back-off's second, until the next
  // attempt reaches the server, whose own limits then stay untouched.
  while (!client_left && std::chrono::steady_clock::now() < give_up) {
    clock->advance(LOGIN_REQUEST_LIMIT);
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(client_left) << "the unanswered login never ended";
  while (server.connections() < 3 && peer.count("ssh:connect_error") == 0 &&
         std::chrono::steady_clock::now() < give_up) {
    clock->advance(1s);
    std::this_thread::sleep_for(50ms);
  }
  while (peer.count("ssh:connected") < 2 && peer.count("ssh:connect_error") == 0 &&
         std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(peer.count("ssh:connected"), 2u);
  EXPECT_EQ(peer.count("ssh:connect_error"), 0u);
  EXPECT_EQ(server.connections(), 3u);
  EXPECT_FALSE(conn.is_closed());
}

}  // namespace
}  // namespace ssh::testing
