#pragma once

// Servers that log in system users only (dropbear, tinysshd) run with their
// own view of the user database: copies of /etc/passwd and /etc/shadow that
// hold one more user (uid 0, its home where the fixture says), bind-mounted
// over the real ones in a private mount namespace. The machine's own files
// are never touched.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace ssh_fixture {

struct ExtraUser {
  std::string name;
  std::filesystem::path home;
  // A crypt(3) hash for password logins; "*" for none.
  std::string password_hash = "*";
};

// The argv that runs `command` (a /bin/sh command line) with `user` added to
// the user database; the copies are written into `dir`.
std::vector<std::string> with_extra_user(const std::filesystem::path& dir, const ExtraUser& user,
                                         const std::string& command);

// What these servers' fixtures share besides: the "SHA256:…" fingerprint of
// a public key file as `ssh-keygen -l -E sha256` prints it, and a wait until
// the log file holds `text`.
std::string sha256_fingerprint(const std::filesystem::path& public_key);
bool wait_for_log_text(const std::filesystem::path& log, const std::string& text, std::chrono::milliseconds limit);

}  // namespace ssh_fixture
