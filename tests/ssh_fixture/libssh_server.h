#pragma once

// An SSH server on 127.0.0.1 built on libssh's server side, for what
// OpenSSH's sshd will not do. It takes any password (or, when it has
// keyboard-interactive questions, any answers to them), lets the client
// open one shell channel and then runs the test's `shell` on it.
// Connections are served one after the other.

#include <libssh/server.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ssh_fixture {

struct LibsshServerSetup {
  // Runs on the bind once, before the first connection: host keys and the
  // like. The server has no host key of its own.
  std::function<void(ssh_bind)> bind;
  // Run on every session before and after its first key exchange.
  std::function<void(ssh_session)> before_key_exchange = [](ssh_session) {};
  std::function<void(ssh_session)> after_key_exchange = [](ssh_session) {};
  // The client's shell, given the session, its channel and its socket;
  // the connection ends when it returns.
  std::function<void(ssh_session, ssh_channel, int fd)> shell;
  // Keyboard-interactive questions (prompt, shown as typed) asked in one
  // round instead of taking passwords; none: passwords only.
  std::vector<std::pair<std::string, bool>> keyboard_questions;
};

class LibsshServer {
 public:
  explicit LibsshServer(LibsshServerSetup setup);
  ~LibsshServer();
  LibsshServer(const LibsshServer&) = delete;
  LibsshServer& operator=(const LibsshServer&) = delete;

  std::uint16_t port() const { return port_; }
  // Connections accepted so far.
  std::size_t connections() const { return connections_.load(); }

 private:
  void serve();
  void serve_one(int fd);

  LibsshServerSetup setup_;
  ssh_bind bind_ = nullptr;
  int listener_ = -1;
  int stop_fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<std::size_t> connections_{0};
  std::mutex mutex_;
  int client_fd_ = -1;  // the connection being served, to cut it at the end
  bool stopping_ = false;
  std::thread thread_;
};

// Makes a host key of `type` for `bind` (which takes it over); its
// "SHA256:…" fingerprint.
std::string add_host_key(ssh_bind bind, ssh_keytypes_e type);

// Waits until the client leaves, refusing whatever it asks for meanwhile.
void wait_for_client_to_leave(ssh_session session);

}  // namespace ssh_fixture
