#pragma once

// A real OpenSSH server for tests: sshd on 127.0.0.1 and a free port, with
// its own host keys, client keys, authorized keys, optional password and
// keyboard-interactive logins (pam_wrapper + pam_matrix), and everything
// kept in one temporary folder that is removed when the fixture ends.

#include <netinet/in.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/port_owner/port_owner.h"

namespace ssh_fixture {

// Key types of the generated keys: "ed25519", "rsa" (3072 bits), "ecdsa".
inline const std::vector<std::string> HOST_KEY_TYPES = {"ed25519", "ecdsa", "rsa"};

struct SshdOptions {
  // The HostKey lines, in this order; one type makes the server offer only it.
  std::vector<std::string> host_keys = HOST_KEY_TYPES;
  // Password logins through PAM (the password is Sshd::PASSWORD).
  bool password = false;
  // Keyboard-interactive logins through PAM.
  bool keyboard_interactive = false;
  // Extra sshd_config lines, e.g. "MaxSessions 1", "RekeyLimit 1M".
  std::vector<std::string> config_lines;
  // Left out when empty: SFTP is then unavailable.
  std::string sftp_subsystem = "/usr/lib/openssh/sftp-server";
  // The one address it listens on: "127.0.0.1" or "::1".
  std::string listen_address = "127.0.0.1";
  // PAM asks a one-time code (pam_oath, HOTP) after the password.
  bool one_time_password = false;
};

// A server with one host key and the given extra sshd_config lines.
inline SshdOptions one_host_key(std::string type, std::vector<std::string> config_lines = {}) {
  SshdOptions options;
  options.host_keys = {std::move(type)};
  options.config_lines = std::move(config_lines);
  return options;
}

class Sshd {
 public:
  static constexpr const char* PASSWORD = "s3cret pw";
  static constexpr const char* KEY_PASSPHRASE = "key pass phrase";
  // The HOTP secret of the one-time codes, in hex.
  static constexpr const char* ONE_TIME_SECRET = "3132333435363738393031323334353637383930";

  explicit Sshd(SshdOptions options = {});
  ~Sshd();
  Sshd(const Sshd&) = delete;
  Sshd& operator=(const Sshd&) = delete;

  std::uint16_t port() const { return port_; }
  const std::filesystem::path& dir() const { return dir_; }
  // The login name the server accepts (the user running the test).
  const std::string& user() const { return user_; }

  // "SHA256:…" of a host key, as `ssh-keygen -l -E sha256` prints it.
  std::string host_fingerprint(const std::string& type) const;
  // An authorised client private key as OpenSSH text; `encrypted` gives the
  // one protected by KEY_PASSPHRASE.
  static std::string client_key_text(const std::string& type, bool encrypted = false);
  static std::filesystem::path client_key_path(const std::string& type, bool encrypted = false);
  // A key pair the server does not know.
  static std::filesystem::path stranger_key_path();

  // sshd's log so far.
  std::string log() const;
  // Waits until the log contains `text` `count` times.
  bool wait_for_log(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(10),
                    std::size_t count = 1) const;
  std::size_t log_count(const std::string& text) const;

  pid_t pid() const { return pid_; }
  // The per-connection children of the listening sshd.
  std::vector<pid_t> session_processes() const;
  // Kills every per-connection child: each client sees its session end.
  void kill_sessions();
  // Stops the listener (sessions in progress are killed too) and starts it
  // again on the same port with the same keys.
  void stop();
  void start();
  void restart() {
    stop();
    start();
  }

 private:
  void write_config() const;
  // Spawns sshd; true once it listens, false when it ended first.
  bool launch();

  SshdOptions options_;
  std::filesystem::path dir_;
  std::string user_;
  std::uint16_t port_ = 0;
  pid_t pid_ = -1;
  bool started_once_ = false;
};

// An ssh-agent on a socket in its own folder.
class Agent {
 public:
  Agent();
  ~Agent();
  Agent(const Agent&) = delete;
  Agent& operator=(const Agent&) = delete;

  const std::filesystem::path& socket() const { return socket_; }
  void add(const std::filesystem::path& private_key) const;

 private:
  std::filesystem::path dir_;
  std::filesystem::path socket_;
  pid_t pid_ = -1;
};

// Whether something accepts connections on `address` (an IPv4 or IPv6
// literal) and `port` right now.
bool accepts_connections(const std::string& address, std::uint16_t port);
// Runs a command with /bin/sh -c and returns its standard output; throws
// when it exits with a failure.
std::string run(const std::string& command);
// 127.0.0.1:`port` as a socket address.
sockaddr_in loopback_address(std::uint16_t port);
// A TCP connection to 127.0.0.1:`port`, or -1.
int connect_loopback(std::uint16_t port);
// Whether something accepts connections on 127.0.0.1:`port` within 30 s.
bool wait_loopback_listening(std::uint16_t port);
using port_owner::free_port;
// A socket listening on 127.0.0.1 and a free port, which goes into `port`.
int listen_on_loopback(std::uint16_t& port);
// Quotes a text for /bin/sh.
std::string shell_quote(const std::string& text);

// What the peers' fixtures share: a new folder named after `stem` (a path,
// or a name under the temporary folder); whole files read and written; a
// program started with extra environment and both output streams appended
// to `log_path`, and stopped (SIGTERM, SIGKILL after a grace period, always
// reaped).
std::filesystem::path make_temp_dir(const char* stem);
std::string read_file(const std::filesystem::path& p);
void write_file(const std::filesystem::path& p, const std::string& text,
                std::filesystem::perms perms = std::filesystem::perms::owner_read |
                                               std::filesystem::perms::owner_write);
pid_t spawn_logged(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env,
                   const std::filesystem::path& log_path);
void stop_process(pid_t& pid);
// Starts the server `argv_for(port)` makes on a free port, which goes into
// `port`, and returns once that server itself listens there. A start that
// ends early (another program took the port first) moves to a new port, up
// to 5 times; `name` and the log name a start that fails.
pid_t spawn_listening(const std::function<std::vector<std::string>(std::uint16_t)>& argv_for, std::uint16_t& port,
                      const std::filesystem::path& log_path, const std::string& name);

}  // namespace ssh_fixture
