#pragma once

// An SSH server that changes its host key in the middle of a session, which
// OpenSSH's sshd never does. Its shell writes `before`, then enough filler
// to make the server re-key (with its second host key), then `after`, and
// then waits for the client to leave.

#include <cstdint>
#include <memory>
#include <string>

#include "tests/ssh_fixture/libssh_server.h"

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

  std::uint16_t port() const { return server_->port(); }
  // "SHA256:…" of the key of the first key exchange and of the re-key.
  const std::string& first_fingerprint() const { return first_fingerprint_; }
  const std::string& second_fingerprint() const { return second_fingerprint_; }
  std::size_t connections() const { return server_->connections(); }

 private:
  std::string first_fingerprint_;
  std::string second_fingerprint_;
  std::unique_ptr<LibsshServer> server_;
};

}  // namespace ssh_fixture
