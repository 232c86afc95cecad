#pragma once

// What the SSH benchmarks share: command-line numbers, the key login to the
// fixture's sshd, and OpenSSH's client pointed at the same server.

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "wire/decode/ssh_connect_config.h"
#include "tests/ssh_fixture/sshd_fixture.h"

namespace ssh_bench {

// The number after `--name`, or `fallback`.
inline int flag_value(int argc, char** argv, const std::string& name, int fallback) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (argv[i] == "--" + name) return std::atoi(argv[i + 1]);
  }
  return fallback;
}

// A trusted host that logs in with the fixture's ed25519 key.
inline wire::SshConnectConfig key_login(const ssh_fixture::Sshd& sshd) {
  wire::SshConnectConfig config;
  config.host_id = 1;
  config.label = "bench";
  config.hostname = "127.0.0.1";
  config.port = sshd.port();
  config.username = sshd.user();
  config.auth = {wire::SshAuthConfig::Key{ssh_fixture::Sshd::client_key_text("ed25519"), std::nullopt}};
  config.stored_fingerprint = sshd.host_fingerprint("ed25519");
  return config;
}

// Replaces the calling (forked) process with `ssh` logging in the same way,
// no user configuration or known hosts, `extra` before the destination.
[[noreturn]] inline void exec_openssh(const ssh_fixture::Sshd& sshd, const std::vector<std::string>& extra) {
  std::vector<std::string> args = {"ssh", "-F", "/dev/null", "-o", "BatchMode=yes", "-o",
                                   "StrictHostKeyChecking=no", "-o", "UserKnownHostsFile=/dev/null", "-o",
                                   "LogLevel=ERROR", "-i", ssh_fixture::Sshd::client_key_path("ed25519").string(),
                                   "-p", std::to_string(sshd.port())};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back(sshd.user() + "@127.0.0.1");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  ::execvp("ssh", argv.data());
  ::_exit(127);
}

}  // namespace ssh_bench
