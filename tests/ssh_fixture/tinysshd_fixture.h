#pragma once

// A real tinysshd for tests: started per connection by tcpserver on
// 127.0.0.1 and a free port, with OpenSSH's sftp-server as its "sftp"
// subsystem. It speaks only ed25519, curve25519 and chacha20-poly1305,
// allows one session channel per connection, never answers global requests
// (tcpip-forward, keepalives) and refuses every other channel. It logs in
// system users only and refuses a home below a folder others may write to,
// so its user (see extra_user.h) lives in an owner-only folder (see
// owner_only_dir.h), wherever the build is.

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace ssh_fixture {

class Tinysshd {
 public:
  static constexpr const char* USER = "tolmo-tinyssh";

  Tinysshd();
  ~Tinysshd();
  Tinysshd(const Tinysshd&) = delete;
  Tinysshd& operator=(const Tinysshd&) = delete;

  std::uint16_t port() const { return port_; }
  std::filesystem::path home() const { return dir_ / "home"; }
  // "SHA256:…" of the host key, as `ssh-keygen -l -E sha256` prints it.
  std::string host_fingerprint() const;
  // An authorised client key (ed25519, no passphrase) as OpenSSH text.
  static std::string client_key_text();
  std::string log() const;

 private:
  std::filesystem::path dir_;
  std::uint16_t port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace ssh_fixture
