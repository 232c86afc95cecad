#pragma once

// rclone's SFTP server (a Go implementation, unlike OpenSSH's) for tests:
// `rclone serve sftp` on 127.0.0.1 and a free port, serving one folder,
// with its own host key and the fixture's authorized client keys; its
// state lives in one temporary folder, removed when the object goes.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "src/lib/tests/stop_child.h"
#include "src/lib/tests/test_env.h"
#include "tests/ssh_fixture/sshd_fixture.h"

extern char** environ;

namespace sftp_fixture {

class RcloneServer {
 public:
  // Serves `root`; every user name is accepted with an authorized key.
  explicit RcloneServer(const std::filesystem::path& root) : port_(ssh_fixture::free_port()) {
    const std::filesystem::path key = dir_.path() / "host_ed25519";
    ssh_fixture::run("ssh-keygen -q -t ed25519 -N '' -C tolmo-test -f " + ssh_fixture::shell_quote(key.string()));
    std::filesystem::copy_file(ssh_fixture::Sshd::client_key_path("ed25519").string() + ".pub",
                               dir_.path() / "authorized_keys");
    fingerprint_ = fingerprint_of(key.string() + ".pub");
    start({"/usr/bin/rclone", "serve", "sftp", root.string(), "--addr", "127.0.0.1:" + std::to_string(port_), "--key",
           key.string(), "--authorized-keys", (dir_.path() / "authorized_keys").string(), "--config", "/dev/null",
           "-v"});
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

  void start(std::vector<std::string> args) {
    const std::string log_path = (dir_.path() / "log").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("rclone cannot start (package rclone): " + std::to_string(rc));
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (log().find("listening") == std::string::npos) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) throw std::runtime_error("rclone ended at start: " + log());
      if (std::chrono::steady_clock::now() > give_up) {
        lib::testing::stop_child(pid_, std::chrono::seconds(2));
        throw std::runtime_error("rclone does not listen: " + log());
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  lib::testing::TempDir dir_;
  std::uint16_t port_;
  std::string fingerprint_;
  pid_t pid_ = -1;
};

}  // namespace sftp_fixture
