#pragma once

// rclone's SFTP server (a Go implementation, unlike OpenSSH's) for tests:
// `rclone serve sftp` on 127.0.0.1 and a free port, serving one folder,
// with its own host key and the fixture's authorized client keys; its
// state lives in one temporary folder, removed when the object goes.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "src/lib/tests/stop_child.h"
#include "src/lib/tests/test_env.h"
#include "tests/ssh_fixture/sshd_fixture.h"

namespace sftp_fixture {

class RcloneServer {
 public:
  // Serves `root`; every user name is accepted with an authorized key.
  explicit RcloneServer(const std::filesystem::path& root) {
    const std::filesystem::path key = dir_.path() / "host_ed25519";
    ssh_fixture::run("ssh-keygen -q -t ed25519 -N '' -C tolmo-test -f " + ssh_fixture::shell_quote(key.string()));
    std::filesystem::copy_file(ssh_fixture::Sshd::client_key_path("ed25519").string() + ".pub",
                               dir_.path() / "authorized_keys");
    fingerprint_ = fingerprint_of(key.string() + ".pub");
    pid_ = ssh_fixture::spawn_listening(
        [&](std::uint16_t port) {
          return std::vector<std::string>{"/usr/bin/rclone", "serve", "sftp", root.string(), "--addr",
                                          "127.0.0.1:" + std::to_string(port), "--key", key.string(),
                                          "--authorized-keys", (dir_.path() / "authorized_keys").string(),
                                          "--config", "/dev/null", "-v"};
        },
        port_, dir_.path() / "log", "rclone serve sftp");
  }
  ~RcloneServer() { lib::testing::stop_child(pid_, std::chrono::seconds(2)); }
  RcloneServer(const RcloneServer&) = delete;
  RcloneServer& operator=(const RcloneServer&) = delete;

  std::uint16_t port() const { return port_; }
  // "SHA256:…" of the server's host key.
  const std::string& host_fingerprint() const { return fingerprint_; }
  std::string log() const {
    std::ifstream in(dir_.path() / "log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  static std::string fingerprint_of(const std::string& public_key) {
    std::istringstream out(ssh_fixture::run("ssh-keygen -l -E sha256 -f " + ssh_fixture::shell_quote(public_key)));
    std::string bits, fingerprint;
    out >> bits >> fingerprint;
    return fingerprint;
  }

  lib::testing::TempDir dir_;
  std::uint16_t port_ = 0;
  std::string fingerprint_;
  pid_t pid_ = -1;
};

}  // namespace sftp_fixture
