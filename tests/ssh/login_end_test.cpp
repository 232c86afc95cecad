// Logins that the server ends or stops answering, against a real sshd:
// each ends at once with the server's reason, or within its bound, and the
// tab says why.

#include <gtest/gtest.h>

#include "src/lib/tests/test_env.h"
#include "ssh/connect_attempt.h"
#include "ssh/shell_task.h"
#include "tests/ssh/shell_tab.h"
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
    ASSERT_TRUE(peer.wait_event("ssh:host_key_first_connect"));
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

}  // namespace
}  // namespace ssh::testing
