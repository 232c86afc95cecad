// tinysshd as the server: one session channel per connection, no port
// forwarding, global requests never answered. Whatever it refuses or leaves
// unanswered is told, in words that say what it refused, and the
// connection's other users go on.

#include <gtest/gtest.h>

#include "src/lib/tests/test_env.h"
#include "ssh/forward/socks5_handshake.h"
#include "ssh/shell_task.h"
#include "tests/ssh/command_app.h"
#include "tests/ssh/shell_tab.h"
#include "tests/ssh_fixture/tinysshd_fixture.h"

namespace ssh::testing {
namespace {

using nlohmann::json;
using ssh_fixture::Tinysshd;

// Compared as a part of longer messages, since the tab, the event and the SFTP reply each put
// their own words before it.
constexpr const char* SECOND_SESSION = "the server refused a second session on this connection";

wire::SshConnectConfig tinysshd_host(const Tinysshd& server) {
  // The fingerprint is stored from the start, as these tests never call answer_questions.
  return host_config(server.port(), Tinysshd::USER, key_auth(Tinysshd::client_key_text()), server.host_fingerprint());
}

std::optional<RecordedEvent> availability(const Peer& peer, std::uint64_t consumer) {
  // Returns the first report for this consumer whether it says available or not, so callers check
  // the payload themselves. Matching on the id keeps reports for other consumers out.
  return peer.emitter->wait_for(
      [&](const RecordedEvent& e) { return e.name == "sftp:availability" && e.payload["tab_id"] == consumer; }, 30s);
}

commands::Reply list_home(CommandApp& app, std::uint64_t consumer, const Tinysshd& server) {
  // Goes through the command handler rather than the pool, so the reply is the JSON text the page
  // would get.
  return app.call(commands::handle_sftp_list_dir, "sftp_list_dir",
                  json{{"tabId", consumer}, {"path", server.home().string()}});
}

TEST(TinysshdTest, AShellTabBesideTheSftpPaneIsToldTheServerRefusedASecondSession) {
  Tinysshd server;
  CommandApp app;
  const auto config = tinysshd_host(server);
  // The pane comes first and is waited for, so that it holds the connection's only session when
  // the tab asks for one.
  const std::uint64_t consumer = app.pool->acquire_sftp("main", config, app.consumers);
  const auto available = availability(app.peer, consumer);
  ASSERT_TRUE(available) << server.log();
  ASSERT_EQ(available->payload["available"], true) << server.log();

  ShellTab tab(*app.pool, config);
  // Nothing sends Close here: the refusal alone has to end the tab's output.
  ASSERT_TRUE(tab.wait_end()) << tab.seen;
  // The escape codes are part of what is checked: 31 turns the text red and 0 resets it.
  EXPECT_NE(tab.seen.find(std::string("\x1b[31mSSH error:\x1b[0m ssh error: channel open: ") + SECOND_SESSION),
            std::string::npos)
      << tab.seen;
  EXPECT_EQ(tab.occurrences(shell_lines::connected()), 0u) << tab.seen;
  // The tab leaves the window at its end; the window hears the reason before that.
  const auto told = app.peer.emitter->wait_for([](const RecordedEvent& e) { return e.name == "ssh:connect_error"; }, 0s);
  // The wait above has a limit of 0 s, so the event must already be recorded once the tab has
  // ended.
  ASSERT_TRUE(told);
  EXPECT_EQ(told->payload["kind"], "channel");
  EXPECT_EQ(told->payload["host_id"], config.host_id);
  EXPECT_NE(told->payload.value("message", "").find(std::string("channel open: ") + SECOND_SESSION), std::string::npos)
      << told->payload;
  // One refusal gives one event, not one for the tab and another for the connection.
  EXPECT_EQ(app.peer.count("ssh:connect_error"), 1u);
  // The pane that holds the session is unharmed.
  const commands::Reply listed = list_home(app, consumer, server);
  EXPECT_TRUE(listed.ok) << listed.json;
  EXPECT_EQ(app.peer.count("ssh:reconnecting"), 0u);
  app.pool->release_sftp(*app.consumers, consumer);
}

TEST(TinysshdTest, AnSftpPaneBesideAShellTabSaysTheServerRefusedIt) {
  Tinysshd server;
  CommandApp app;
  const auto config = tinysshd_host(server);
  ShellTab tab(*app.pool, config);
  // Waiting for the connected line makes sure the shell has the session before the pane asks;
  // otherwise the pane might get it and the test would check the wrong refusal.
  ASSERT_TRUE(tab.wait_for(shell_lines::connected())) << tab.seen << server.log();

  const std::uint64_t consumer = app.pool->acquire_sftp("main", config, app.consumers);
  const auto available = availability(app.peer, consumer);
  ASSERT_TRUE(available);
  EXPECT_EQ(available->payload["available"], false);
  EXPECT_NE(available->payload.value("reason", "").find(SECOND_SESSION), std::string::npos) << available->payload;
  // The page's words stay ("not connected"), with the reason after them.
  const commands::Reply listed = list_home(app, consumer, server);
  EXPECT_FALSE(listed.ok);
  EXPECT_NE(listed.json.find(std::string("SFTP is not connected: channel open: ") + SECOND_SESSION), std::string::npos)
      << listed.json;

  // The remote shell works out the sum. The terminal's echo of the typed line holds the expression
  // and not 42, so only a command that really ran can satisfy the wait.
  tab.type("echo still-$((6 * 7))\n");
  EXPECT_TRUE(tab.wait_for("still-42\r\n")) << tab.seen;
  // The refused pane tells its own reason; nothing ended, so no window is told of a failure.
  EXPECT_EQ(app.peer.count("ssh:connect_error"), 0u);
  app.pool->release_sftp(*app.consumers, consumer);
  tab.close();
  EXPECT_TRUE(tab.wait_end());
}

std::size_t forward_errors(const Peer& peer, std::int64_t forward_id) {
  std::size_t n = 0;
  for (const auto& e : peer.emitter->events()) {
    // The name is compared first, so `forward_id` is looked up only in forward errors; each match
    // adds 1.
    n += e.name == "ssh:port_forward_error" && e.payload["forward_id"] == forward_id;
  }
  return n;
}

std::optional<RecordedEvent> forward_error(const Peer& peer, std::int64_t forward_id) {
  return peer.emitter->wait_for(
      [&](const RecordedEvent& e) { return e.name == "ssh:port_forward_error" && e.payload["forward_id"] == forward_id; },
      30s);
}

// Sends a SOCKS5 CONNECT for 127.0.0.1:`port`; the reply code, or -1.
int socks_connect_reply(std::uint16_t socks, std::uint16_t port) {
  const int fd = ssh_fixture::connect_loopback(socks);
  if (fd < 0) return -1;
  // Greeting and request go out together. The first three bytes offer one method, no
  // authentication; the rest is CONNECT to an IPv4 address. The port goes high byte first: 8022
  // becomes 31, 86.
  const std::uint8_t request[] = {5, 1, 0, 5, 1, 0, 1, 127, 0, 0, 1, static_cast<std::uint8_t>(port >> 8),
                                  static_cast<std::uint8_t>(port)};
  (void)::send(fd, request, sizeof request, MSG_NOSIGNAL);
  // Without a receive limit, a forward that never answers would hang the test; with it, recv fails
  // after 30 s and the result is -1.
  timeval limit{30, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  // Room for both answers: 2 bytes for the chosen method and 10 for the CONNECT reply with an IPv4
  // address. The reply code is the second byte of the latter, so it sits at index 3.
  std::uint8_t reply[12] = {};
  std::size_t got = 0;
  // TCP may deliver the 12 bytes in pieces, so reading goes on until all are there or the stream
  // ends.
  while (got < sizeof reply) {
    const ssize_t n = ::recv(fd, reply + got, sizeof reply - got, 0);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return got == sizeof reply ? reply[3] : -1;
}

// Connects to a local forward and waits for it to close the socket.
bool closed_without_data(std::uint16_t port) {
  const int fd = ssh_fixture::connect_loopback(port);
  if (fd < 0) return false;
  timeval limit{30, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  char byte = 0;
  // One byte is enough to decide: received data gives false, and so does a socket still silent
  // after 30 s. Only an end of stream or a reset counts as closed.
  const ssize_t n = ::recv(fd, &byte, 1, 0);
  ::close(fd);
  return n == 0 || (n < 0 && errno == ECONNRESET);
}

TEST(TinysshdTest, EachForwardKindTheServerRefusesIsReportedOnce) {
  Tinysshd server;
  Peer peer;
  auto clock = std::make_shared<ManualClock>();
  // Must happen before make_pool, which passes the clock on to the pool. The local pointer stays
  // so that the test can move time later.
  peer.clock = clock;
  auto pool = make_pool(peer);
  auto config = tinysshd_host(server);
  const std::uint16_t local = ssh_fixture::free_port(), socks = ssh_fixture::free_port(),
                      remote = ssh_fixture::free_port();
  // The targets are the server's own port, which is known to be listening, so a refused channel
  // cannot be blamed on a dead target. The dynamic forward has no target because each SOCKS client
  // names its own.
  config.forwards = {
      wire::SshForwardConfig{1, wire::SshForwardKind::Local, "127.0.0.1", local, "127.0.0.1", server.port()},
      wire::SshForwardConfig{2, wire::SshForwardKind::Dynamic, "127.0.0.1", socks, std::nullopt, std::nullopt},
      wire::SshForwardConfig{3, wire::SshForwardKind::Remote, "127.0.0.1", remote, "127.0.0.1", server.port()},
      wire::SshForwardConfig{4, wire::SshForwardKind::Remote, "127.0.0.1", ssh_fixture::free_port(), "127.0.0.1",
                             server.port()}};
  ShellTab tab(*pool, config);
  ASSERT_TRUE(tab.wait_for(shell_lines::connected())) << tab.seen << server.log();
  // Both listeners must be up before the clients start, or a failed connect would pass for a wrong
  // answer.
  ASSERT_TRUE(ssh_fixture::wait_loopback_listening(local));
  ASSERT_TRUE(ssh_fixture::wait_loopback_listening(socks));

  // Every client is refused; the forward says so once.
  for (int client = 0; client < 3; ++client) {
    // Three rounds, so that a report for every client would show up as a count of 3 where 1 is
    // expected below.
    EXPECT_TRUE(closed_without_data(local));
    EXPECT_EQ(socks_connect_reply(socks, server.port()), SOCKS_CONNECTION_REFUSED);
  }
  for (const std::int64_t id : {1, 2}) {
    SCOPED_TRACE(id);
    const auto event = forward_error(peer, id);
    // Waiting for the event before counting keeps the count from being taken too early.
    ASSERT_TRUE(event);
    EXPECT_NE(event->payload["message"].get<std::string>().find(
                  "ssh error: channel open: the server refused a channel to 127.0.0.1:" +
                  std::to_string(server.port())),
              std::string::npos)
        << event->payload;
    EXPECT_EQ(forward_errors(peer, id), 1u);
  }

  // The tcpip-forward requests are never answered: the first fails after
  // the bound, the one queued behind it with it.
  EXPECT_EQ(forward_errors(peer, 3), 0u);
  // One advance has to settle both remote forwards: if the second were asked after the first
  // failed, it would need a bound of its own and the wait for forward 4 would run out.
  clock->advance(CHANNEL_OPEN_LIMIT);
  const auto unanswered = forward_error(peer, 3);
  ASSERT_TRUE(unanswered);
  EXPECT_EQ(unanswered->payload["message"], "ssh error: tcpip_forward 127.0.0.1: the server did not answer within " +
                                                std::to_string(CHANNEL_OPEN_LIMIT.count()) + " s");
  const auto behind = forward_error(peer, 4);
  ASSERT_TRUE(behind);
  EXPECT_EQ(behind->payload["message"],
            "ssh error: tcpip_forward 127.0.0.1: not asked, the server left an earlier forward request unanswered");

  // The shell on the same connection goes on.
  tab.type("echo still-$((6 * 7))\n");
  EXPECT_TRUE(tab.wait_for("still-42\r\n")) << tab.seen;
  EXPECT_EQ(peer.count("ssh:reconnecting"), 0u);
  tab.close();
  EXPECT_TRUE(tab.wait_end());
}

}  // namespace
}  // namespace ssh::testing
