// Port forwards of a host's connection against a real sshd: curl and nc as
// clients, Python's http.server as the target.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <thread>

#include "src/lib/tests/stderr_recorder.h"
#include "src/lib/tests/test_env.h"
#include "ssh/forward/run_forward.h"
#include "ssh/forward/serve_socks5.h"
#include "tests/ssh/ssh_test_support.h"

namespace ssh::testing {
namespace {

using wire::SshForwardConfig;
using wire::SshForwardKind;
using ssh_fixture::free_port;
using ssh_fixture::run;
using ssh_fixture::shell_quote;
using ssh_fixture::Sshd;

const std::string PAGE = "hello through the tunnel\n";

// A program started in the background for one test and stopped at its end.
class Background {
 public:
  // The shell puts the program in the background and prints its process number. The program's own
  // output goes to /dev/null, so run() reads nothing but that number and is not kept waiting by a
  // pipe the program holds open. The command must be a single program, so that the number is its
  // own and the signal at the end reaches it.
  explicit Background(const std::string& command) {
    pid_ = std::stoi(run(command + " >/dev/null 2>&1 & echo $!"));
  }
  // The program was started by the shell and is no child of this process, so there is nothing to
  // wait for here.
  ~Background() { ::kill(pid_, SIGTERM); }

 private:
  pid_t pid_ = -1;
};

// Connects to loopback only: "::1" selects IPv6, and any other host, whatever its text, means
// 127.0.0.1. Gives the descriptor, which the caller has to close, or -1 with nothing left open.
int connect_to(const std::string& host, std::uint16_t port) {
  const bool v6 = host == "::1";
  const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sockaddr_in6 addr6{};
  addr6.sin6_family = AF_INET6;
  addr6.sin6_port = htons(port);
  addr6.sin6_addr = in6addr_loopback;
  const int rc = v6 ? ::connect(fd, reinterpret_cast<sockaddr*>(&addr6), sizeof addr6)
                    : ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  if (rc == 0) return fd;
  ::close(fd);
  return -1;
}

// Each probe is a real connection that is closed at once. On a forward it is served like any other
// client, so a test that counts threads, clock watchers or log lines has to allow for it.
bool wait_listening(std::uint16_t port, const std::string& host = "127.0.0.1") {
  return lib::testing::wait_until([&] {
    const int fd = connect_to(host, port);
    if (fd < 0) return false;
    ::close(fd);
    return true;
  });
}

// Everything the peer sends until it closes (or 10 s pass).
std::string read_to_end(int fd) {
  // With the limit a silent peer makes recv() return -1, which ends the loop below just as a close
  // does; what came until then is returned.
  timeval limit{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
  return out;
}

// An HTTP server (Python's http.server) on `host` serving PAGE as
// /page.txt. Its bind step looks the host's name up, which can take seconds
// without a network, so that step is left out.
struct WebTarget {
  // Declared before the server, and so destroyed after it: the program is told to stop before its
  // files are removed.
  lib::testing::TempDir dir;
  std::uint16_t port = free_port();
  std::optional<Background> server;
  explicit WebTarget(const std::string& host = "127.0.0.1") {
    lib::testing::write_text(dir.path() / "page.txt", PAGE);
    lib::testing::write_text(dir.path() / "web.py",
                             "import functools, http.server, socket, socketserver, sys\n"
                             "class Server(http.server.ThreadingHTTPServer):\n"
                             "    address_family = socket.AF_INET6 if ':' in sys.argv[1] else socket.AF_INET\n"
                             "    def server_bind(self):\n"
                             "        socketserver.TCPServer.server_bind(self)\n"
                             "        self.server_name, self.server_port = 'target', self.server_address[1]\n"
                             "handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[3])\n"
                             "Server((sys.argv[1], int(sys.argv[2])), handler).serve_forever()\n");
    // Built in place, because the destructor of a temporary would stop the program it had just
    // started.
    server.emplace("python3 " + shell_quote((dir.path() / "web.py").string()) + " " + host + " " +
                   std::to_string(port) + " " + shell_quote(dir.path().string()));
    // The interpreter takes a while to start. Without this wait the first request through a
    // forward could find nothing listening at the target.
    EXPECT_TRUE(wait_listening(port, host)) << "http.server on " << host;
  }
};

// A server that reads until the client's end of stream, then answers how
// much it got: only a half-close lets the answer come back.
struct EofTarget {
  lib::testing::TempDir dir;
  std::uint16_t port = free_port();
  std::optional<Background> server;
  // The answer is sent only once recv() gives an empty result, that is after the client has shut
  // down its sending side while still reading. Clients are served one after another, so each must
  // end its stream before the next gets its turn.
  EofTarget() {
    lib::testing::write_text(dir.path() / "eof.py",
                             "import socket, sys\n"
                             "s = socket.socket()\n"
                             "s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)\n"
                             "s.bind(('127.0.0.1', int(sys.argv[1])))\n"
                             "s.listen()\n"
                             "while True:\n"
                             "    c, _ = s.accept()\n"
                             "    got = b''\n"
                             "    while True:\n"
                             "        d = c.recv(4096)\n"
                             "        if not d: break\n"
                             "        got += d\n"
                             "    c.sendall(b'got %d bytes\\n' % len(got))\n"
                             "    c.close()\n");
    server.emplace("python3 " + shell_quote((dir.path() / "eof.py").string()) + " " + std::to_string(port));
    EXPECT_TRUE(wait_listening(port));
  }
};

// The id comes last here, unlike in the struct, because most forwards in these tests have none.
SshForwardConfig forward(SshForwardKind kind, std::string bind_host, std::uint16_t bind_port,
                         std::optional<std::string> target_host = std::nullopt,
                         std::optional<std::uint16_t> target_port = std::nullopt,
                         std::optional<std::int64_t> id = std::nullopt) {
  return {id, kind, std::move(bind_host), bind_port, std::move(target_host), target_port};
}

// The fingerprint is stored, so none of the tests that use this has to answer the host key
// question.
wire::SshConnectConfig with_forwards(const Sshd& sshd, std::vector<SshForwardConfig> forwards) {
  auto config = host_config(sshd, key_auth(Sshd::client_key_text("ed25519")), sshd.host_fingerprint("ed25519"));
  config.forwards = std::move(forwards);
  return config;
}

// With "|| true" a failed fetch still counts as a successful command. It comes back as whatever
// curl printed, usually nothing, and fails in the comparison with the page. The time limit keeps a
// dead tunnel from holding the test.
std::string curl(const std::string& args) { return run("curl -s --max-time 10 " + args + " || true"); }
std::string http(std::uint16_t port) { return curl("http://127.0.0.1:" + std::to_string(port) + "/page.txt"); }

TEST(ForwardTest, LocalDynamicAndRemoteForwardsCarryTrafficAgainAfterAReconnect) {
  Sshd sshd(ssh_fixture::one_host_key("ed25519"));
  WebTarget web;
  WebTarget web6("::1");
  EofTarget eof;
  const std::uint16_t local = free_port(), socks = free_port(), remote = free_port(), half = free_port();
  Peer peer;
  PooledConnection conn(with_forwards(sshd, {forward(SshForwardKind::Local, "127.0.0.1", local, "127.0.0.1", web.port),
                                             forward(SshForwardKind::Dynamic, "127.0.0.1", socks),
                                             forward(SshForwardKind::Remote, "127.0.0.1", remote, "127.0.0.1", web.port),
                                             forward(SshForwardKind::Local, "127.0.0.1", half, "127.0.0.1", eof.port)}),
                        peer.services());
  ASSERT_TRUE(connect_now(conn).generation);
  // The second round has no connect call of its own: the connection must come back by itself after
  // the sessions are killed and must set up all four forwards again on the same ports.
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round == 1 ? "first session" : "after the reconnect");
    // The result of the wait is left unused, since the assertion after it fails in the same case
    // and shows the count. It also fails if more sessions were made than rounds.
    lib::testing::wait_until([&] { return peer.count("ssh:connected") >= static_cast<std::size_t>(round); });
    ASSERT_EQ(peer.count("ssh:connected"), static_cast<std::size_t>(round));
    // Being connected does not yet mean that the forwards listen, so each port is waited for.
    ASSERT_TRUE(wait_listening(local) && wait_listening(socks) && wait_listening(remote) && wait_listening(half));
    EXPECT_EQ(http(local), PAGE);
    const std::string via = " --socks5 127.0.0.1:" + std::to_string(socks);
    EXPECT_EQ(curl(via + " http://127.0.0.1:" + std::to_string(web.port) + "/page.txt"), PAGE) << "IPv4";
    // With this option curl sends the name through the proxy and the server's side resolves it.
    // With plain --socks5 curl resolves names itself and sends an address, so the three requests
    // cover the three address forms of SOCKS5.
    EXPECT_EQ(curl(" --socks5-hostname 127.0.0.1:" + std::to_string(socks) + " http://localhost:" +
                   std::to_string(web.port) + "/page.txt"),
              PAGE)
        << "domain name";
    EXPECT_EQ(curl(via + " http://[::1]:" + std::to_string(web6.port) + "/page.txt"), PAGE) << "IPv6";
    // Here the real sshd holds the listening port, and the traffic comes back over the SSH
    // connection to the web server.
    EXPECT_EQ(http(remote), PAGE) << "remote forward";
    // nc waits for the target's answer, which a lost half-close never lets come.
    EXPECT_EQ(run("printf hello | timeout 60 nc -N 127.0.0.1 " + std::to_string(half)), "got 5 bytes\n")
        << "half-close";
    // Done after all checks of the first round, so that the loss of the session does not disturb
    // them.
    if (round == 1) sshd.kill_sessions();
  }
  EXPECT_EQ(peer.count("ssh:reconnecting"), 1u);
  EXPECT_EQ(peer.count("ssh:port_forward_error"), 0u);
}

// The rows' events may come in any order and are found by their message, so no two rows may share
// one.
struct FailureCase {
  const char* label;
  SshForwardConfig forward;
  std::string message;
};

TEST(ForwardTest, AFailedForwardIsReportedAndLeavesTheOthersUp) {
  Sshd sshd(ssh_fixture::one_host_key("ed25519"));
  WebTarget web;
  // Holds a port for the whole test so that a forward cannot bind it. Binding to port 0 lets the
  // kernel pick a free one, which getsockname() then tells.
  const int taken = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::listen(taken, 1);
  socklen_t len = sizeof addr;
  ::getsockname(taken, reinterpret_cast<sockaddr*>(&addr), &len);
  const std::uint16_t busy = ntohs(addr.sin_port);
  const std::uint16_t empty_host_port = free_port();
  const std::vector<FailureCase> cases = {
      {"port in use, no stored id", forward(SshForwardKind::Local, "127.0.0.1", busy, "127.0.0.1", web.port),
       "ssh error: bind 127.0.0.1:" + std::to_string(busy) + ": Address already in use"},
      {"empty bind host", forward(SshForwardKind::Dynamic, "", empty_host_port, std::nullopt, std::nullopt, 3),
       "ssh error: bind :" + std::to_string(empty_host_port) + ": no bind host given"},
      {"no target host", forward(SshForwardKind::Local, "127.0.0.1", free_port(), std::nullopt, 80, 5),
       "ssh error: local forward missing target_host"},
      {"no target port", forward(SshForwardKind::Local, "127.0.0.1", free_port(), "127.0.0.1", std::nullopt, 6),
       "ssh error: local forward missing target_port"},
  };
  const std::uint16_t working = free_port();
  std::vector<SshForwardConfig> forwards;
  for (const FailureCase& c : cases) forwards.push_back(c.forward);
  // Placed after the four broken ones, so it comes up only if a failed forward does not stop those
  // behind it.
  forwards.push_back(forward(SshForwardKind::Local, "127.0.0.1", working, "127.0.0.1", web.port));
  Peer peer;
  PooledConnection conn(with_forwards(sshd, forwards), peer.services());
  ASSERT_TRUE(connect_now(conn).generation);
  ASSERT_TRUE(wait_listening(working));
  EXPECT_EQ(http(working), PAGE) << "the other forwards stay up";
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.label);
    const auto event = peer.emitter->wait_for(
        [&](const RecordedEvent& e) { return e.name == "ssh:port_forward_error" && e.payload["message"] == c.message; },
        10s);
    ASSERT_TRUE(event) << c.message;
    EXPECT_EQ(event->payload["tab_id"], 0);
    EXPECT_EQ(event->payload["host_id"], 7);
    // A forward without a stored id is reported with null, so that it cannot be taken for a
    // forward whose id is some number.
    EXPECT_EQ(event->payload["forward_id"], c.forward.id ? nlohmann::json(*c.forward.id) : nlohmann::json(nullptr));
  }
  // An empty host is never taken for every address.
  EXPECT_EQ(run("ss -Hltn 'sport = :" + std::to_string(empty_host_port) + "'"), "");
  ::close(taken);
}

TEST(ForwardTest, AServerThatRefusesForwardingFailsTheRemoteForward) {
  Sshd sshd(ssh_fixture::one_host_key("ed25519", {"AllowTcpForwarding no"}));
  Peer peer;
  PooledConnection conn(with_forwards(sshd, {forward(SshForwardKind::Remote, "127.0.0.1", free_port(), "127.0.0.1",
                                                     80, 9)}),
                        peer.services());
  // The refused forward does not fail the login: the connection still gets its generation, and the
  // error arrives as an event of its own.
  ASSERT_TRUE(connect_now(conn).generation);
  const auto event = peer.wait_event("ssh:port_forward_error", 10s);
  ASSERT_TRUE(event);
  EXPECT_EQ(event->payload["forward_id"], 9);
  // Only the start of the message is fixed here; the reason that follows is printed if the check
  // fails.
  EXPECT_EQ(event->payload["message"].get<std::string>().rfind("ssh error: tcpip_forward 127.0.0.1: ", 0), 0u)
      << event->payload["message"];
}

TEST(ForwardTest, AChannelForNoKnownForwardIsDropped) {
  Sshd sshd(ssh_fixture::one_host_key("ed25519"));
  const std::uint16_t remote = free_port();
  Peer peer;
  // Without a target the server still listens, but nothing here takes its
  // channels.
  PooledConnection conn(with_forwards(sshd, {forward(SshForwardKind::Remote, "127.0.0.1", remote)}), peer.services());
  // Set up before the connect, because the line about the listening server is written while the
  // forwards are being started.
  const lib::testing::StderrRecorder log;
  ASSERT_TRUE(connect_now(conn).generation);
  // The port is open on the server's side although no target is known here. The probe is itself a
  // client, so it already causes one channel that is dropped.
  ASSERT_TRUE(wait_listening(remote));
  const int fd = connect_to("127.0.0.1", remote);
  ASSERT_GE(fd, 0);
  // The client is let in by sshd and then closed without a byte, once the channel for it has been
  // turned down.
  EXPECT_EQ(read_to_end(fd), "");
  ::close(fd);
  EXPECT_TRUE(log.wait_for("[ssh] remote forward requested: server listening on 127.0.0.1:" + std::to_string(remote) +
                           " (assigned " + std::to_string(remote) + ")"))
      << log.text();
  EXPECT_TRUE(log.wait_for("[ssh] unsolicited forwarded-tcpip to 127.0.0.1:" + std::to_string(remote))) << log.text();
}

struct SocksScript {
  const char* label;
  std::vector<std::uint8_t> client;
  std::vector<std::uint8_t> server;  // everything sent back before the close
};

// Each script is sent in one piece, greeting and request together, without waiting for the method
// choice. The handshake must therefore take exactly the bytes of the greeting and leave the rest
// for the request.
TEST(ForwardTest, SocksClientsGetTheRepliesOfTheProtocol) {
  Sshd sshd(ssh_fixture::one_host_key("ed25519"));
  const std::uint16_t socks = free_port();
  Peer peer;
  PooledConnection conn(with_forwards(sshd, {forward(SshForwardKind::Dynamic, "127.0.0.1", socks)}), peer.services());
  ASSERT_TRUE(connect_now(conn).generation);
  ASSERT_TRUE(wait_listening(socks));
  const std::vector<std::uint8_t> chosen = {5, 0};
  // Builds all that a refused client gets: the method choice 5, 0 and then a reply of ten bytes
  // with the code in second place and an empty IPv4 address and port. For code 7 that is 5 0, 5 7
  // 0 1, 0 0 0 0, 0 0, twelve bytes in all.
  auto reply = [&](std::uint8_t code) {
    std::vector<std::uint8_t> bytes = chosen;
    for (std::uint8_t b : std::vector<std::uint8_t>{5, code, 0, 1, 0, 0, 0, 0, 0, 0}) bytes.push_back(b);
    return bytes;
  };
  // To read a row, take "BIND": 5 1 0 greets with one method, none; 5 2 0 asks for command 2; 1
  // announces an IPv4 address, 127 0 0 1, and 0 80 is the port. Rows with address type 9 stop
  // there, since no length is known for it. Two rows do not offer method 0 and still get it
  // chosen, and a first byte of 4 is closed without any reply.
  const std::vector<SocksScript> scripts = {
      {"BIND", {5, 1, 0, 5, 2, 0, 1, 127, 0, 0, 1, 0, 80}, reply(0x07)},
      {"UDP ASSOCIATE", {5, 1, 0, 5, 3, 0, 1, 127, 0, 0, 1, 0, 80}, reply(0x07)},
      {"ATYP 9", {5, 1, 0, 5, 1, 0, 9}, reply(0x08)},
      // An empty name resolves to nothing on the server: host unreachable.
      {"zero-length domain", {5, 1, 0, 5, 1, 0, 3, 0, 0, 80}, reply(0x04)},
      {"nothing listens at the destination", {5, 1, 0, 5, 1, 0, 1, 127, 0, 0, 1, 0, 1}, reply(0x05)},
      {"a name that does not resolve",
       {5, 1, 0, 5, 1, 0, 3, 20, 'n', 'o', '-', 's', 'u', 'c', 'h', '-', 'h', 'o', 's', 't', '.', 'i', 'n', 'v', 'a',
        'l', 'i', 'd', 0, 80},
       reply(0x04)},
      {"username/password offered only", {5, 1, 2, 5, 1, 0, 9}, reply(0x08)},
      {"no methods", {5, 0, 5, 1, 0, 9}, reply(0x08)},
      {"SOCKS4", {4, 1, 0, 80, 127, 0, 0, 1, 0}, {}},
  };
  for (const SocksScript& s : scripts) {
    SCOPED_TRACE(s.label);
    const int fd = connect_to("127.0.0.1", socks);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::send(fd, s.client.data(), s.client.size(), MSG_NOSIGNAL), static_cast<ssize_t>(s.client.size()));
    const std::string got = read_to_end(fd);
    EXPECT_EQ(std::vector<std::uint8_t>(got.begin(), got.end()), s.server);
    ::close(fd);
  }
}

// A destination name is the client's text: a newline or ESC in it must not
// forge or wipe lines of the log.
TEST(ForwardTest, ASocksDestinationIsLoggedWithItsControlBytesEscaped) {
  Sshd sshd(ssh_fixture::one_host_key("ed25519"));
  const std::uint16_t socks = free_port();
  Peer peer;
  PooledConnection conn(with_forwards(sshd, {forward(SshForwardKind::Dynamic, "127.0.0.1", socks)}), peer.services());
  ASSERT_TRUE(connect_now(conn).generation);
  ASSERT_TRUE(wait_listening(socks));
  // The hex escape ends at the bracket, so this is one ESC byte followed by "[2J", which clears a
  // terminal's screen. The line break before "[ssh]" would make the rest look like a log line of
  // its own.
  const std::string name = "evil\n[ssh] forged\x1b[2J";
  // The length of the name goes into a single byte, so a name can have at most 255; this one has
  // 21.
  std::vector<std::uint8_t> request = {5, 1, 0, 5, 1, 0, 3, static_cast<std::uint8_t>(name.size())};
  request.insert(request.end(), name.begin(), name.end());
  request.insert(request.end(), {0, 80});
  ::testing::internal::CaptureStderr();
  const int fd = connect_to("127.0.0.1", socks);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
  // The refusal is logged before the socket closes.
  EXPECT_EQ(read_to_end(fd).size(), 12u);
  ::close(fd);
  const std::string log = ::testing::internal::GetCapturedStderr();
  // The line break must appear as a backslash and an n, and ESC as its code in braces. The 80 is
  // the port from the last two bytes of the request.
  EXPECT_NE(log.find("[ssh] socks5 connection failed: ssh error: direct-tcpip evil\\n[ssh] forged\\u{1b}[2J:80: "),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("\n[ssh] forged"), std::string::npos) << log;
  EXPECT_EQ(log.find('\x1b'), std::string::npos) << log;
}

TEST(ForwardTest, ASocksClientThatStallsIsClosedAfterTenSeconds) {
  Sshd sshd(ssh_fixture::one_host_key("ed25519"));
  const std::uint16_t socks = free_port();
  Peer peer;
  auto clock = std::make_shared<ManualClock>();
  // Set before services() hands the clock to the connection, so that the limit runs on time this
  // test controls.
  peer.clock = clock;
  PooledConnection conn(with_forwards(sshd, {forward(SshForwardKind::Dynamic, "127.0.0.1", socks)}), peer.services());
  ASSERT_TRUE(connect_now(conn).generation);
  ASSERT_TRUE(wait_listening(socks));
  // Counted before the client connects, so that its handshake shows as a higher number. Moving the
  // clock before that would be wrong: a deadline taken afterwards would count from the later time.
  const std::size_t watching = clock->watchers();
  const int fd = connect_to("127.0.0.1", socks);
  // The version byte without the number of methods that must follow, so the handshake has to wait
  // for more.
  const std::uint8_t half_a_greeting = 5;
  ASSERT_EQ(::send(fd, &half_a_greeting, 1, MSG_NOSIGNAL), 1);
  // The client's handshake has taken its deadline once it watches the clock.
  ASSERT_TRUE(lib::testing::wait_until([&] { return clock->watchers() > watching; }));
  // Nine of the ten seconds pass here and the last one further down, so the close is pinned to the
  // limit from both sides.
  clock->advance(SOCKS_REQUEST_LIMIT - 1s);
  // Time for a wrong close to show; the right outcome is that nothing happens.
  std::this_thread::sleep_for(200ms);
  char byte = 0;
  // Without waiting, recv() gives -1 on an open connection with nothing to read, but 0 on one that
  // was closed.
  EXPECT_EQ(::recv(fd, &byte, 1, MSG_DONTWAIT), -1) << "closed too early";
  // The limit is now reached exactly and not exceeded, and that must already be enough for the
  // close.
  clock->advance(1s);
  EXPECT_EQ(read_to_end(fd), "");
  ::close(fd);
}

// Threads of the forwards: listeners and the connections they serve.
std::size_t forward_threads() {
  // Linux lists each thread of the process in this directory, with its name and a line break in
  // the file comm. Listeners and served connections share the name, so the number is their sum
  // over all forwards of the process.
  std::size_t n = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    n += lib::testing::read_text(task.path() / "comm") == "ssh-forward\n";
  }
  return n;
}

// True when the peer closes `fd` before `deadline` (rather than sending or
// staying silent).
bool closed_by_peer(int fd, std::chrono::steady_clock::time_point deadline) {
  pollfd p{fd, POLLIN, 0};
  // Clients checked later get only what is left of the shared deadline. Once it has passed the
  // value is held at 0, which makes poll() just look; a negative one would make it wait without
  // end.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  if (::poll(&p, 1, static_cast<int>(std::max<long long>(left.count(), 0))) != 1) return false;
  char byte = 0;
  const ssize_t n = ::recv(fd, &byte, 1, MSG_DONTWAIT);
  // An orderly end reads as 0. A peer that closes with our bytes still unread causes a reset
  // instead, and that counts as closed too.
  return n == 0 || (n < 0 && errno == ECONNRESET);
}

// Idle SOCKS clients take a connection (and a thread) each, up to the cap;
// the ones past it are closed at once, and a slot that frees serves again.
TEST(ForwardTest, AForwardServesAtMostItsCapOfConnectionsAtOnce) {
  Sshd sshd(ssh_fixture::one_host_key("ed25519"));
  const std::uint16_t socks = free_port();
  Peer peer;
  peer.clock = std::make_shared<ManualClock>();  // no SOCKS client times out
  PooledConnection conn(with_forwards(sshd, {forward(SshForwardKind::Dynamic, "127.0.0.1", socks)}), peer.services());
  ASSERT_TRUE(connect_now(conn).generation);
  ASSERT_TRUE(wait_listening(socks));
  // The listener's, once the clients of the wait above have been served.
  const std::size_t listener = 1;
  std::vector<int> admitted;
  // These clients send nothing, so each keeps its thread in the handshake, and with the clock
  // standing still none of them is timed out.
  for (std::size_t i = 0; i < MAX_FORWARD_CONNECTIONS; ++i) admitted.push_back(connect_to("127.0.0.1", socks));
  // Waits for the exact number, which also lets the thread of an earlier probe end before the
  // clients are counted.
  lib::testing::wait_until([&] { return forward_threads() == listener + MAX_FORWARD_CONNECTIONS; });
  ASSERT_EQ(forward_threads(), listener + MAX_FORWARD_CONNECTIONS) << "every client up to the cap has its thread";
  std::vector<int> extras;
  for (int i = 0; i < 40; ++i) extras.push_back(connect_to("127.0.0.1", socks));
  // One deadline for all forty together: they are to be turned away at once, so they do not need a
  // minute each.
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  for (std::size_t i = 0; i < extras.size(); ++i) {
    EXPECT_TRUE(closed_by_peer(extras[i], deadline)) << "client " << i << " past the cap";
    ::close(extras[i]);
  }
  EXPECT_EQ(forward_threads(), listener + MAX_FORWARD_CONNECTIONS);

  ::close(admitted.back());
  // Taken off the list so that the loop at the end does not close the same number again, which may
  // belong to another socket by then.
  admitted.pop_back();
  // Asks for port 1 on loopback, where nothing listens. A client that is served gets the full
  // refusal of twelve bytes, one past the cap gets none, so the length of the answer tells them
  // apart and no target is needed.
  const std::vector<std::uint8_t> refused_destination = {5, 1, 0, 5, 1, 0, 1, 127, 0, 0, 1, 0, 1};
  std::string reply;
  // The slot becomes free only when the thread has noticed the close, so the first tries may still
  // be turned away. With 20 ms between them, 3000 tries allow about a minute.
  for (int i = 0; i < 3000 && reply.size() < 12; ++i) {
    const int fd = connect_to("127.0.0.1", socks);
    ::send(fd, refused_destination.data(), refused_destination.size(), MSG_NOSIGNAL);
    reply = read_to_end(fd);
    ::close(fd);
    if (reply.size() < 12) std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(reply.size(), 12u) << "a client is served again once a connection ended";
  for (int fd : admitted) ::close(fd);
}

// Out of descriptors, the listener waits and accepts again once some are
// free; the forward itself stays up.
TEST(ForwardTest, AcceptGoesOnAfterTheDescriptorLimitWasHit) {
  Sshd sshd(ssh_fixture::one_host_key("ed25519"));
  WebTarget web;
  const std::uint16_t local = free_port();
  Peer peer;
  PooledConnection conn(with_forwards(sshd, {forward(SshForwardKind::Local, "127.0.0.1", local, "127.0.0.1", web.port)}),
                        peer.services());
  ASSERT_TRUE(connect_now(conn).generation);
  ASSERT_TRUE(wait_listening(local));
  rlimit before{};
  ::getrlimit(RLIMIT_NOFILE, &before);
  std::vector<int> filler;
  int client = -1;
  {
    rlimit low = before;
    // Only the soft limit is lowered. The hard one is copied from the old values, so the process
    // may raise the soft one again afterwards. The limit holds for the whole process, forward
    // threads included, which is the point here.
    low.rlim_cur = 256;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    // Opens files until the limit stops it, which leaves the process without a free descriptor.
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) filler.push_back(fd);
    // The one descriptor left goes to the client: the listener finds none.
    ::close(filler.back());
    filler.pop_back();
    // Succeeds although the listener cannot accept: the kernel completes the handshake and keeps
    // the client in the listen queue. The request sent next waits there with it.
    client = connect_to("127.0.0.1", local);
    ASSERT_GE(client, 0);
    const std::string request = "GET /page.txt HTTP/1.0\r\n\r\n";
    ::send(client, request.data(), request.size(), MSG_NOSIGNAL);
    std::this_thread::sleep_for(300ms);  // a few refused accepts
  }
  // The descriptors are freed first; from then on the listener can accept the client that is still
  // waiting.
  for (int fd : filler) ::close(fd);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
  // The answer to the request made during the shortage. It was sent by hand, so the text includes
  // the HTTP headers and the page is searched for in it. HTTP/1.0 makes the server close after the
  // answer, which ends the reading.
  EXPECT_NE(read_to_end(client).find(PAGE), std::string::npos);
  ::close(client);
  // A new client as well, to show that the listener went on after the one that had to wait.
  EXPECT_EQ(http(local), PAGE);
  EXPECT_EQ(peer.count("ssh:port_forward_error"), 0u);
}

}  // namespace
}  // namespace ssh::testing
