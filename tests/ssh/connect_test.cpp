// One connect attempt against a real sshd: every host-key type with every
// login method, the failures with their exact texts, and the settings that
// must stay the host's own.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "src/lib/tests/test_env.h"
#include "ssh/connect_attempt.h"
#include "ssh/connection_threads.h"
#include "ssh/error_kind.h"
#include "ssh/shell_task.h"
#include "tests/ssh/shell_tab.h"
#include "tests/ssh_fixture/tcp_relay.h"

namespace ssh::testing {
namespace {

using ssh_fixture::Agent;
using ssh_fixture::Sshd;
using ssh_fixture::SshdOptions;

std::string text_of(const std::filesystem::path& p) { return lib::testing::read_text(p); }

// The login is a function and not a value because the key methods take their text from the server
// fixture, and a fresh pair of servers is made for each host-key type inside the loop.
struct LoginCase {
  const char* method;
  std::function<wire::SshAuthConfig(const Sshd&)> auth;
  bool keyboard_interactive_server;  // a server that takes no password method
  std::string error;                 // empty: logs in
};

TEST(ConnectTest, EveryHostKeyTypeWithEveryLoginMethod) {
  Agent agent;
  // agent_auth() carries no socket path: the connection finds the agent through SSH_AUTH_SOCK. The
  // variable therefore has to be set before the first connect and stays set for the whole test;
  // the rows with a key or a password must log in regardless of it.
  agent.add(Sshd::client_key_path("rsa"));
  lib::testing::ScopedEnv agent_socket("SSH_AUTH_SOCK", agent.socket().string());
  const std::vector<LoginCase> cases = {
      {"key", [](const Sshd& s) { return key_auth(s.client_key_text("ed25519")); }, false, ""},
      {"rsa key", [](const Sshd& s) { return key_auth(s.client_key_text("rsa")); }, false, ""},
      {"encrypted key",
       [](const Sshd& s) { return key_auth(s.client_key_text("ecdsa", true), Sshd::KEY_PASSPHRASE); }, false, ""},
      {"agent", [](const Sshd&) { return agent_auth(); }, false, ""},
      {"password", [](const Sshd&) { return password_auth(Sshd::PASSWORD); }, false, ""},
      {"password against keyboard-interactive", [](const Sshd&) { return password_auth(Sshd::PASSWORD); }, true, ""},
  };
  // The question reports the type of the key itself, so an RSA host key is expected as ssh-rsa
  // whatever signature algorithm the handshake settled on. The lookup below uses at(), which
  // throws for a type missing here: a type added to HOST_KEY_TYPES needs a row in this map too.
  const std::map<std::string, std::string> algorithms = {
      {"ed25519", "ssh-ed25519"}, {"ecdsa", "ecdsa-sha2-nistp256"}, {"rsa", "ssh-rsa"}};
  for (const std::string& type : ssh_fixture::HOST_KEY_TYPES) {
    // The two flags after the key list are the whole difference between the servers: the first one
    // offers the password method, the second one keyboard-interactive. Both live for all rows of
    // one host-key type, so their logs add up over those rows.
    Sshd password_server(SshdOptions{{type}, true, false, {}, ""});
    Sshd keyboard_server(SshdOptions{{type}, false, true, {}, ""});
    for (const LoginCase& c : cases) {
      SCOPED_TRACE(type + " host key, " + c.method);
      const Sshd& sshd = c.keyboard_interactive_server ? keyboard_server : password_server;
      // A new peer for each row, so that the question found below was raised by this row's connect
      // and not by an earlier one.
      Peer peer;
      // No stored fingerprint is given to host_config here, so the host key has to be confirmed.
      // The answer must be arranged beforehand, since connect_now returns only when the attempt is
      // over and the question comes up in the middle of it.
      peer.answer_questions(true);
      PooledConnection conn(host_config(sshd, c.auth(sshd)), peer.services());
      const ConnectResult result = connect_now(conn);
      EXPECT_EQ(result.error, c.error);
      // A result holds a generation exactly when its error is empty; callers need that number to
      // open channels on the session.
      EXPECT_EQ(result.generation.has_value(), c.error.empty());
      // The attempt has ended by now, so the question must already be recorded and a short wait is
      // enough. The assertion guards the dereferences that follow.
      const auto question = peer.wait_event("ssh:host_key_first_connect", 1s);
      ASSERT_TRUE(question);
      EXPECT_EQ(question->payload["fingerprint"], sshd.host_fingerprint(type));
      EXPECT_EQ(question->payload["algorithm"], algorithms.at(type));
      // The connection was made directly and not for a shell tab, which is reported as tab 0.
      EXPECT_EQ(question->payload["tab_id"], 0);
    }
    // The saved password answered the prompt of the server that takes no
    // password method.
    EXPECT_EQ(keyboard_server.log_count("Accepted keyboard-interactive/pam"), 1u) << keyboard_server.log();
  }
}

// An empty error marks a row that logs in; its kind is then not looked at. For the others the kind
// is checked twice: as the word in the event and as what error_kind() makes of the text.
struct FailureCase {
  const char* label;
  std::function<wire::SshAuthConfig(const Sshd&)> auth;
  std::optional<std::string> agent_socket;  // SSH_AUTH_SOCK for the case; none unsets it
  std::string error;
  wire::SshErrorKind kind;
};

TEST(ConnectTest, FailedLoginsEndWithTheirTextAndKind) {
  // One server serves all rows, so its log keeps growing; the checks on it compare with a count
  // taken at the start of the row.
  Sshd sshd(SshdOptions{{"ed25519"}, true, false, {}, ""});
  Agent empty_agent;
  Agent mixed_agent;  // an unknown identity first, then an authorised one
  // Added first so that it is offered first. The last row passes only if the attempt goes on to
  // the next identity after the server has turned this one down.
  mixed_agent.add(sshd.stranger_key_path());
  mixed_agent.add(Sshd::client_key_path("ed25519"));
  Agent stranger_agent;
  stranger_agent.add(sshd.stranger_key_path());
  lib::testing::TempDir dir;
  // A path that exists but is no socket makes connect() fail with "Connection refused", which
  // counts as a Connect error. A path that does not exist is reported in other words and counts as
  // Other.
  lib::testing::write_text(dir.path() / "plain-file", "not a socket");
  // Captured by reference in the "unknown key" row, so it has to outlive the table.
  const std::string stranger = text_of(sshd.stranger_key_path());
  const std::vector<FailureCase> cases = {
      {"wrong password", [](const Sshd&) { return password_auth("wrong"); }, std::nullopt,
       "ssh error: authentication failed (check password / key / agent identities)", wire::SshErrorKind::Auth},
      {"unknown key", [&](const Sshd&) { return key_auth(stranger); }, std::nullopt,
       "ssh error: authentication failed (check password / key / agent identities)", wire::SshErrorKind::Auth},
      {"wrong passphrase", [](const Sshd& s) { return key_auth(s.client_key_text("ed25519", true), "nope"); },
       std::nullopt, "ssh error: parse private key: the passphrase is wrong or the key text is malformed",
       wire::SshErrorKind::Auth},
      {"encrypted key without passphrase", [](const Sshd& s) { return key_auth(s.client_key_text("rsa", true)); },
       std::nullopt, "ssh error: parse private key: the key is encrypted and no passphrase was given",
       wire::SshErrorKind::Auth},
      {"not a key", [](const Sshd&) { return key_auth("hello"); }, std::nullopt,
       "ssh error: parse private key: not a private key Tolmo can read (an OpenSSH, PEM or PKCS#8 private key is "
       "needed)",
       wire::SshErrorKind::Auth},
      {"agent variable unset", [](const Sshd&) { return agent_auth(); }, std::nullopt,
       "ssh error: connect ssh-agent: SSH_AUTH_SOCK is not set", wire::SshErrorKind::Other},
      {"agent variable names nothing", [](const Sshd&) { return agent_auth(); }, (dir.path() / "none").string(),
       "ssh error: connect ssh-agent: SSH_AUTH_SOCK names nothing: " + (dir.path() / "none").string(),
       wire::SshErrorKind::Other},
      {"agent variable names a file", [](const Sshd&) { return agent_auth(); }, (dir.path() / "plain-file").string(),
       "ssh error: connect ssh-agent: " + (dir.path() / "plain-file").string() + ": Connection refused",
       wire::SshErrorKind::Connect},
      {"empty agent", [](const Sshd&) { return agent_auth(); }, empty_agent.socket().string(),
       "ssh error: ssh-agent has no identities loaded (try `ssh-add`)", wire::SshErrorKind::Other},
      {"agent of strangers", [](const Sshd&) { return agent_auth(); }, stranger_agent.socket().string(),
       "ssh error: authentication failed (check password / key / agent identities)", wire::SshErrorKind::Auth},
      {"agent with a stranger first", [](const Sshd&) { return agent_auth(); }, mixed_agent.socket().string(), "",
       wire::SshErrorKind::Other},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.label);
    // Rows without a socket run with the variable unset, so an agent of the person running the
    // tests cannot change their outcome. The old value comes back at the end of each row.
    lib::testing::ScopedEnv agent_socket("SSH_AUTH_SOCK", c.agent_socket);
    Peer peer;
    peer.answer_questions(true);
    // Taken before the attempt. If the log holds three such lines now, a refused login is
    // confirmed below by waiting for a fourth, while a failure found on our side must leave it at
    // three.
    const std::size_t failed_before = sshd.log_count("Failed ");
    auto conn = std::make_shared<PooledConnection>(host_config(sshd, c.auth(sshd)), peer.services());
    const ConnectResult result = connect_now(*conn);
    EXPECT_EQ(result.error, c.error);
    // The row that logs in is done: what follows describes a failed connection.
    if (c.error.empty()) continue;
    const auto reported = peer.wait_event("ssh:connect_error", 5s);
    ASSERT_TRUE(reported);
    EXPECT_EQ(reported->payload["message"], c.error);
    EXPECT_EQ(reported->payload["kind"], wire::SshErrorKind::Auth == c.kind        ? "auth"
                                         : wire::SshErrorKind::Connect == c.kind ? "connect"
                                                                                     : "other");
    // The kind is worked out from the text alone, so rewording a message can change how it is
    // classified. This ties the two together.
    EXPECT_EQ(ssh::error_kind(c.error), c.kind);
    // A failed first connect ends the connection for good.
    EXPECT_TRUE(conn->is_closed());
    // A second attempt on the same connection gets this fixed text and not the original error
    // again, and it reports nothing: the count of events below stays at one.
    EXPECT_EQ(connect_now(*conn).error, "ssh error: connection closed");
    EXPECT_EQ(peer.count("ssh:connect_error"), 1u);
    // Failures found before the login never reach the server.
    if (c.error.find("parse private key") != std::string::npos || c.error.find("ssh-agent") != std::string::npos) {
      // The rows are told apart by their text. The server's refusal speaks of "agent identities"
      // and not of "ssh-agent", so it does not land here but in the branch that waits for the log.
      EXPECT_EQ(sshd.log_count("Failed "), failed_before);
    } else if (c.kind == wire::SshErrorKind::Auth) {
      // sshd may write its line after we have our answer: the next case
      // counts from a log that holds it.
      EXPECT_TRUE(sshd.wait_for_log("Failed ", 10s, failed_before + 1)) << sshd.log();
    }
  }
}

// A listener that accepts and never says a word.
class SilentServer {
 public:
  // accept() is not called anywhere: the kernel completes the TCP handshake for clients in the
  // listen queue. A client thus sees a successful connect followed by silence, which is what a
  // wait for the server's banner needs.
  SilentServer() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    // Zeroed, so the port is 0 and bind() lets the kernel choose a free one; getsockname() below
    // tells which.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 4);
    // getsockname() reads this as the size of the buffer before it writes the real length, so it
    // must be set first.
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  ~SilentServer() { ::close(fd_); }
  std::uint16_t port() const { return port_; }

 private:
  int fd_;
  std::uint16_t port_ = 0;
};

TEST(ConnectTest, UnreachableServersFailAsConnectErrors) {
  Sshd sshd(SshdOptions{{"ed25519"}, false, false, {}, ""});
  SilentServer silent;
  // Passes the identification lines and hangs up at the client's first
  // key-exchange message.
  ssh_fixture::TcpRelay hanging_up(sshd.port());
  hanging_up.cut_at_client_reply();
  // Shared by all rows. Its time stands still unless the loop below moves it, so a slow machine
  // cannot turn a refusal into a timeout.
  auto clock = std::make_shared<ManualClock>();
  struct Case {
    const char* label;
    std::string hostname;
    std::uint16_t port;
    std::string error;
    wire::SshErrorKind kind;
    // Only the attempt on a server that says nothing needs its limit to pass.
    bool waits_for_the_limit = false;
  };
  // The kind does not follow from the "connect:" prefix: a refused connection and an unresolved
  // name are Connect, a timeout and a hang-up during the key exchange are Other. Names under
  // .invalid are reserved and do not resolve.
  const std::vector<Case> cases = {
      {"nothing listens", "127.0.0.1", ssh_fixture::free_port(), "ssh error: connect: Connection refused",
       wire::SshErrorKind::Connect},
      {"no such name", "no-such-host.invalid", 22, "ssh error: connect: could not resolve to any address",
       wire::SshErrorKind::Connect},
      {"server never speaks", "127.0.0.1", silent.port(), "ssh error: connect: timed out",
       wire::SshErrorKind::Other, true},
      {"server hangs up in the key exchange", "127.0.0.1", hanging_up.port(),
       "ssh error: connect: the server closed the connection", wire::SshErrorKind::Other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Peer peer;
    // Must be set before services() is called, because that is where the connection gets its clock
    // from.
    peer.clock = clock;
    auto config = host_config(sshd, key_auth(sshd.client_key_text("ed25519")));
    config.hostname = c.hostname;
    config.port = c.port;
    PooledConnection conn(config, peer.services());
    // Started without waiting for it, since this thread has to move the clock while the attempt
    // runs.
    auto pending = ensure_connected(conn);
    // The limit counts on the connection's clock: twenty seconds pass at once.
    // A real two minutes bound the wait for an attempt that never ends.
    const auto give_up = std::chrono::steady_clock::now() + 120s;
    // The clock is moved again in each round because the first move may come before the attempt
    // has taken its deadline. A deadline taken later counts from the time already advanced, and
    // the next full limit passes it. The other rows must end by themselves.
    while (pending.wait_for(50ms) != std::future_status::ready && std::chrono::steady_clock::now() < give_up) {
      if (c.waits_for_the_limit) clock->advance(CONNECT_LIMIT);
    }
    // Checked before get(), which would block without end on an attempt that is still running.
    ASSERT_EQ(pending.wait_for(0s), std::future_status::ready) << "the attempt never ended";
    EXPECT_EQ(pending.get().error, c.error);
    EXPECT_EQ(ssh::error_kind(c.error), c.kind);
  }
}

TEST(ConnectTest, AlgorithmsWithNothingInCommonNameWhatTheServerOffers) {
  lib::testing::TempDir keys;
  const std::string dsa = (keys.path() / "host_dsa").string();
  ssh_fixture::run("ssh-keygen -q -t dsa -N '' -f " + ssh_fixture::shell_quote(dsa));
  SshdOptions dsa_only;
  // Emptied so that the DSA key named in the config lines is the one host key the server has.
  dsa_only.host_keys = {};
  // The second line is needed as well: OpenSSH leaves ssh-dss out of its default algorithms, so
  // the key alone would not be offered.
  dsa_only.config_lines = {"HostKey " + dsa, "HostKeyAlgorithms ssh-dss"};
  struct Case {
    const char* label;
    SshdOptions options;
    std::string error;
  };
  // The MAC row also pins the cipher. AES-GCM and ChaCha20-Poly1305 authenticate their packets
  // themselves and need no MAC, so with one of them the missing MAC would not matter; aes128-ctr
  // makes it count.
  const std::vector<Case> cases = {
      {"key exchange", ssh_fixture::one_host_key("ed25519", {"KexAlgorithms sntrup761x25519-sha512@openssh.com"}),
       "ssh error: connect: Tolmo supports none of the key exchange methods the server offers "
       "(sntrup761x25519-sha512@openssh.com)"},
      {"host key type", dsa_only, "ssh error: connect: Tolmo supports none of the host key types the server offers "
                                  "(ssh-dss)"},
      {"MAC", ssh_fixture::one_host_key("ed25519", {"Ciphers aes128-ctr", "MACs umac-64-etm@openssh.com"}),
       "ssh error: connect: Tolmo supports none of the MACs the server offers (umac-64-etm@openssh.com)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Sshd sshd(c.options);
    Peer peer;
    // Neither a stored fingerprint nor an answer is set up. The algorithms are agreed before the
    // server shows its host key, so the attempt has to fail without the question, as the last
    // check confirms.
    PooledConnection conn(host_config(sshd, key_auth(Sshd::client_key_text("ed25519"))), peer.services());
    EXPECT_EQ(connect_now(conn).error, c.error);
    const auto reported = peer.wait_event("ssh:connect_error", 5s);
    ASSERT_TRUE(reported);
    EXPECT_EQ(reported->payload["message"], c.error);
    EXPECT_EQ(peer.count("ssh:host_key_first_connect"), 0u);
  }
}

TEST(ConnectTest, AServerOnIpv6LoopbackIsReachedByItsAddressBareOrInBrackets) {
  SshdOptions options = ssh_fixture::one_host_key("ed25519");
  options.listen_address = "::1";
  Sshd sshd(options);
  Peer peer;
  auto pool = make_pool(peer);
  for (const char* hostname : {"[::1]", "::1"}) {
    SCOPED_TRACE(hostname);
    // With the fingerprint stored no question comes up, so the peer needs no answer.
    auto config = host_config(sshd, key_auth(Sshd::client_key_text("ed25519")), sshd.host_fingerprint("ed25519"));
    config.hostname = hostname;
    ShellTab tab(*pool, config);
    ASSERT_TRUE(tab.wait_for(shell_lines::connected())) << tab.seen;
    // A search from the back limited to position 0 is a test for a prefix: the tab's output must
    // start with this line. Both spellings of the address are shown in brackets, which keeps the
    // port apart from the address.
    EXPECT_EQ(tab.seen.rfind(shell_lines::connecting("fixture", "[::1]:" + std::to_string(sshd.port())), 0), 0u)
        << tab.seen;
    tab.close();
    ASSERT_TRUE(tab.wait_end());
  }
  // Two logins mean that each spelling opened a connection of its own.
  EXPECT_EQ(sshd.log_count("Accepted publickey"), 2u) << sshd.log();
}

// What the process does before libcrypto's exit handler runs: a connection
// still waiting for a server's banner and one with a live session both end.
TEST(ConnectTest, ClosingAllConnectionsEndsConnectingAndConnectedOnes) {
  Sshd sshd(ssh_fixture::one_host_key("ed25519"));
  SilentServer silent;
  Peer peer;
  const auto config = host_config(sshd, key_auth(sshd.client_key_text("ed25519")), sshd.host_fingerprint("ed25519"));
  PooledConnection connected(config, peer.services());
  ASSERT_EQ(connect_now(connected).error, "");
  auto waiting_config = config;
  waiting_config.port = silent.port();
  PooledConnection waiting(waiting_config, peer.services());
  auto pending = ensure_connected(waiting);
  // Makes sure that the attempt is really still waiting for the banner when everything is closed;
  // otherwise the checks below would not cover a connection in progress.
  EXPECT_EQ(pending.wait_for(200ms), std::future_status::timeout) << "the silent server answered";

  EXPECT_TRUE(ConnectionThreads::instance().close_all(10s));
  // No waiting time is allowed here: the attempt must have its result by the time close_all()
  // returns.
  ASSERT_EQ(pending.wait_for(0s), std::future_status::ready);
  EXPECT_EQ(pending.get().error, "ssh error: connection closed");
  // The live session ended with an SSH disconnect message that the server read, and not just with
  // a dropped socket.
  EXPECT_TRUE(sshd.wait_for_log("Received disconnect from", 10s)) << sshd.log();
}

TEST(ConnectTest, OnlyTheHostsOwnSettingsCountAndNoSecretIsShown) {
  Sshd sshd(SshdOptions{{"ed25519"}, true, false, {}, ""});
  lib::testing::TempDir home;
  const auto dot_ssh = home.path() / ".ssh";
  // Everything OpenSSH's client would pick up: a config that points
  // elsewhere and forwards agent and X11, an authorised default identity,
  // a known_hosts file.
  lib::testing::write_text(dot_ssh / "config",
                           "Host *\n  HostName 10.255.255.1\n  Port 1\n  User nobody\n  ForwardAgent yes\n"
                           "  ForwardX11 yes\n  ProxyCommand /bin/false\n  IdentityFile ~/.ssh/id_ed25519\n");
  lib::testing::write_text(dot_ssh / "id_ed25519", Sshd::client_key_text("ed25519"));
  // OpenSSH's client ignores a private key that others can read. With these permissions the
  // identity is one it would use, so the trap is a real one.
  std::filesystem::permissions(dot_ssh / "id_ed25519", std::filesystem::perms::owner_read);
  lib::testing::write_text(dot_ssh / "known_hosts", "untouched\n");
  Agent agent;
  // An authorised key, so a refused password that fell back to the agent would log in and show up
  // in the server's log.
  agent.add(Sshd::client_key_path("ed25519"));
  lib::testing::ScopedEnv home_env("HOME", home.path().string());
  lib::testing::ScopedEnv agent_env("SSH_AUTH_SOCK", agent.socket().string());
  lib::testing::ScopedEnv display_env("DISPLAY", ":99");

  ::testing::internal::CaptureStderr();
  {
    // The inner block ends the connections and the peer before the captured output is taken, so
    // what they write while closing is searched too.
    Peer peer;
    peer.answer_questions(true);
    // The wrong password contains the right one, so a message that quoted the attempted password
    // would be caught by the search for the secret below.
    PooledConnection refused(host_config(sshd, password_auth("wrong " + std::string(Sshd::PASSWORD))),
                             peer.services());
    EXPECT_EQ(connect_now(refused).error, "ssh error: " + std::string(AUTH_REFUSED));
    // Has to come before the next connection, which does log in. A zero here shows that neither
    // the default identity nor the agent stepped in for the refused password.
    EXPECT_EQ(sshd.log_count("Accepted "), 0u);

    PooledConnection conn(
        host_config(sshd, key_auth(Sshd::client_key_text("rsa", true), std::string(Sshd::KEY_PASSPHRASE))),
        peer.services());
    const ConnectResult connected = connect_now(conn);
    ASSERT_TRUE(connected.generation) << connected.error;
    ChannelOpened shell = open_now(conn, *connected.generation, ChannelRequest{ChannelRequest::Shell{}});
    ASSERT_TRUE(shell.channel) << shell.error;
    // If the terminal echoes the typed line, that echo has a quotation mark between "] end" and
    // the line break. Reading up to "] end" with the line break directly after it therefore stops
    // at the shell's output, where the variables are already replaced.
    type(*shell.channel, "echo \"agent=[$SSH_AUTH_SOCK] x11=[$DISPLAY] end\"\n");
    EXPECT_NE(read_until(*shell.channel, "] end\r\n").find("agent=[] x11=[] end"), std::string::npos);
  }
  const std::string output = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(lib::testing::read_text(dot_ssh / "known_hosts"), "untouched\n");
  // The three files written above and nothing else: no key, lock or backup file was left beside
  // them.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dot_ssh), std::filesystem::directory_iterator()), 3);
  for (const char* secret : {Sshd::PASSWORD, Sshd::KEY_PASSPHRASE}) {
    EXPECT_EQ(output.find(secret), std::string::npos);
    EXPECT_EQ(sshd.log().find(secret), std::string::npos);
  }
}

}  // namespace
}  // namespace ssh::testing
