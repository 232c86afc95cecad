#pragma once

// An SSH server on 127.0.0.1 that changes its host key in the middle of a
// session, which OpenSSH's sshd never does: built on libssh's server side.
// It takes any password and gives every session channel a "shell" that
// writes `before`, then enough filler to make the server re-key (with its
// second host key), then `after`, and then waits for the client to leave.
// Connections are served one after the other.

#include <libssh/server.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace ssh_fixture {

class KeyChangingServer {
 public:
  // The server re-keys after this many bytes; the filler is a little longer.
  static constexpr std::uint64_t REKEY_BYTES = 64 * 1024;
  static constexpr std::uint64_t FILLER_PIECE_BYTES = 512;
  static constexpr std::uint64_t FILLER_BYTES = REKEY_BYTES + 2 * FILLER_PIECE_BYTES;
  static constexpr const char* FIRST_ALGORITHM = "ssh-ed25519";
  static constexpr const char* SECOND_ALGORITHM = "ecdsa-sha2-nistp256";

  KeyChangingServer(std::string before, std::string after);
  ~KeyChangingServer();
  KeyChangingServer(const KeyChangingServer&) = delete;
  KeyChangingServer& operator=(const KeyChangingServer&) = delete;

  std::uint16_t port() const { return port_; }
  // "SHA256:…" of the key of the first key exchange and of the re-key.
  const std::string& first_fingerprint() const { return first_fingerprint_; }
  const std::string& second_fingerprint() const { return second_fingerprint_; }
  // Connections accepted so far.
  std::size_t connections() const { return connections_.load(); }

 private:
  void serve();
  void serve_one(int fd);

  std::string before_;
  std::string after_;
  std::string first_fingerprint_;
  std::string second_fingerprint_;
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

}  // namespace ssh_fixture
