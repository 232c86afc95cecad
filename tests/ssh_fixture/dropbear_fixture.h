#pragma once

// A real dropbear server for tests on 127.0.0.1 and a free port, all its
// state in one temporary folder. Dropbear logs in system users only, so it
// runs in a mount namespace of its own where copies of /etc/passwd and
// /etc/shadow hold one more user (uid 0, its home in the folder); the
// machine's own files are never touched.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace ssh_fixture {

class Dropbear {
 public:
  static constexpr const char* USER = "tolmo-dropbear";
  static constexpr const char* PASSWORD = "dropbear pw";

  Dropbear();
  ~Dropbear();
  Dropbear(const Dropbear&) = delete;
  Dropbear& operator=(const Dropbear&) = delete;

  std::uint16_t port() const { return port_; }
  std::filesystem::path home() const { return dir_ / "home"; }
  // "SHA256:…" of the host key, as `ssh-keygen -l -E sha256` prints it.
  std::string host_fingerprint() const;
  // An authorised client key (ed25519, no passphrase) as OpenSSH text.
  std::string client_key_text() const;
  std::string log() const;
  bool wait_for_log(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

 private:
  std::filesystem::path dir_;
  std::uint16_t port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace ssh_fixture
