// A server whose key changes after the host was trusted: in a re-key in the
// middle of a session, and behind the same address after a reconnect.

#include <gtest/gtest.h>

#include "ssh/shell_task.h"
#include "tests/ssh/shell_tab.h"
#include "tests/ssh_fixture/key_changing_server.h"
#include "tests/ssh_fixture/tcp_relay.h"

namespace ssh::testing {
namespace {

using ssh_fixture::KeyChangingServer;
using ssh_fixture::Sshd;

// Connects with one trusted fingerprint, lets a different key turn up, and checks that the
// connection ends with a single mismatch event. The first test watches a shell tab whose server
// switches keys in mid-session; the second drives a pooled connection through a relay that is
// pointed at another sshd. Events are counted on the Peer only after the end has been seen, so
// that a late duplicate has had its chance to show.
constexpr const char* KEY_CHANGED = "ssh error: host key changed — see dialog";

// The payloads are compared as dumped text of ordered JSON, so the order of the fields counts as
// well as their values. A failed ASSERT leaves only this helper; the calling test goes on with its
// own checks.
void expect_mismatch(const Peer& peer, const std::string& stored, const std::string& received,
                     const std::string& algorithm) {
  const auto mismatch = peer.wait_event("ssh:host_key_mismatch");
  ASSERT_TRUE(mismatch);
  EXPECT_EQ(mismatch->payload.dump(), nlohmann::ordered_json({{"tab_id", 0},
                                                              {"host_id", 7},
                                                              {"stored_fp", stored},
                                                              {"received_fp", received},
                                                              {"algorithm", algorithm}})
                                          .dump());
}

TEST(HostKeyChangeTest, AKeyChangedInAReKeyEndsTheTabBeforeAnyOutputUnderTheNewKey) {
  const std::string before = "under-the-trusted-key";
  const std::string after = "under-the-new-key";
  KeyChangingServer server(before + "\r\n", after + "\r\n");
  Peer peer;
  auto pool = make_pool(peer);
  ShellTab tab(*pool, host_config(server.port(), "anyone", password_auth("any"), server.first_fingerprint()));
  EXPECT_TRUE(tab.wait_for(before));
  ASSERT_TRUE(tab.wait_end(60s)) << "still open after " << tab.occurrences(after) << " outputs under the new key";
  EXPECT_EQ(tab.occurrences(after), 0u) << "output under the new key reached the tab";
  // On failure this prints what follows the last dot in the tab's text. Without a dot, rfind gives
  // npos, npos + 1 wraps to 0, and the whole text is printed.
  EXPECT_EQ(tab.occurrences(shell_lines::error(KEY_CHANGED)), 1u) << tab.seen.substr(tab.seen.rfind('.') + 1);
  expect_mismatch(peer, server.first_fingerprint(), server.second_fingerprint(), KeyChangingServer::SECOND_ALGORITHM);
  EXPECT_EQ(peer.count("ssh:host_key_mismatch"), 1u);
  // No second session with a server that changed its key.
  EXPECT_EQ(server.connections(), 1u);
  EXPECT_EQ(peer.count("ssh:connected"), 1u);
}

TEST(HostKeyChangeTest, AnotherKeyAfterAReconnectEndsTheConnectionWithoutRetrying) {
  Sshd trusted(ssh_fixture::one_host_key("ed25519"));
  Sshd impostor(ssh_fixture::one_host_key("ecdsa"));
  ssh_fixture::TcpRelay relay(trusted.port());
  Peer peer;
  PooledConnection conn(host_config(relay.port(), trusted.user(), key_auth(Sshd::client_key_text("ed25519")),
                                    trusted.host_fingerprint("ed25519")),
                        peer.services());
  ASSERT_TRUE(connect_now(conn).generation);
  // The relay must change its target before the sessions are killed; otherwise a quick reconnect
  // could still reach the first server and succeed.
  relay.retarget(impostor.port());
  trusted.kill_sessions();
  expect_mismatch(peer, trusted.host_fingerprint("ed25519"), impostor.host_fingerprint("ecdsa"),
                  "ecdsa-sha2-nistp256");
  EXPECT_EQ(connect_now(conn).error, KEY_CHANGED);
  EXPECT_TRUE(conn.is_closed());
  // Counted after the extra connect_now, so that call must not raise a second event either.
  EXPECT_EQ(peer.count("ssh:host_key_mismatch"), 1u);
  EXPECT_EQ(peer.count("ssh:connect_error"), 0u) << "the mismatch dialog says it all";
}

}  // namespace
}  // namespace ssh::testing
