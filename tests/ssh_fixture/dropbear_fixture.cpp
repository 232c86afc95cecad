/*
 * Runs one dropbear process for as long as the object lives. The constructor creates the host and
 * client keys, authorises the client key, hashes the password and only then starts the server,
 * since it reads these files. The command is wrapped by with_extra_user, which makes the login
 * user exist for that process alone. The other methods read files from the same folder, so they
 * depend on it until the destructor removes it.
 */
#include "tests/ssh_fixture/dropbear_fixture.h"

#include <unistd.h>

#include <stdexcept>

#include "tests/ssh_fixture/extra_user.h"
#include "tests/ssh_fixture/sshd_fixture.h"

namespace ssh_fixture {
namespace fs = std::filesystem;

Dropbear::Dropbear() : dir_(make_temp_dir("tolmo-dropbear")) {
  const fs::path home = dir_ / "home";
  fs::create_directories(home / ".ssh");
  // Dropbear refuses an authorized_keys file whose folder others can write to.
  fs::permissions(home / ".ssh", fs::perms::owner_all);
  run("dropbearkey -t ed25519 -f " + shell_quote((dir_ / "host_ed25519").string()) + " >/dev/null 2>&1");
  run("ssh-keygen -q -t ed25519 -N '' -f " + shell_quote((dir_ / "client_ed25519").string()));
  write_file(home / ".ssh" / "authorized_keys", read_file(dir_ / "client_ed25519.pub"));
  const std::string hash = run("openssl passwd -6 " + shell_quote(PASSWORD));
  // Checked up front, so that a missing helper is named here instead of showing up later as a
  // failed SFTP session.
  if (::access("/usr/lib/sftp-server", X_OK) != 0) {
    throw std::runtime_error("dropbear's SFTP needs /usr/lib/sftp-server (package openssh-sftp-server)");
  }
  // The output of openssl ends with a newline, which would break the one-line shadow entry.
  const ExtraUser user{USER, home, hash.substr(0, hash.find('\n'))};
  pid_ = spawn_listening(
      [&](std::uint16_t port) {
        return with_extra_user(dir_, user,
                               "dropbear -F -E -p 127.0.0.1:" + std::to_string(port) + " -r " +
                                   shell_quote((dir_ / "host_ed25519").string()) + " -P " +
                                   shell_quote((dir_ / "dropbear.pid").string()));
      },
      port_, dir_ / "log", "dropbear");
}

Dropbear::~Dropbear() {
  // The server goes first, as its log and pid file are in the folder. The error code overload
  // keeps a failed removal from throwing out of the destructor.
  stop_process(pid_);
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
}

std::string Dropbear::host_fingerprint() const {
  const fs::path pub = dir_ / "host_ed25519.pub";
  // Written on the first call and reused afterwards. The grep keeps the key line and drops the
  // other lines dropbearkey prints.
  if (!fs::exists(pub)) {
    run("dropbearkey -y -f " + shell_quote((dir_ / "host_ed25519").string()) + " | grep '^ssh-' > " +
        shell_quote(pub.string()));
  }
  return sha256_fingerprint(pub);
}

std::string Dropbear::client_key_text() const { return read_file(dir_ / "client_ed25519"); }

std::string Dropbear::log() const { return read_file(dir_ / "log"); }

bool Dropbear::wait_for_log(const std::string& text, std::chrono::milliseconds limit) const {
  return wait_for_log_text(dir_ / "log", text, limit);
}

}  // namespace ssh_fixture
