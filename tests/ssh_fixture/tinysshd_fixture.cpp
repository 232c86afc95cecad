/*
 * Prepares a home, an authorised client key and a host key in a temporary folder, then runs
 * tinysshd behind tcpserver until the object is destroyed. The constructor writes the files before
 * it starts the server, since a client may connect as soon as the port listens. The log and the
 * fingerprint are read from the same folder, which the destructor removes after stopping the
 * process.
 */
#include "tests/ssh_fixture/tinysshd_fixture.h"

#include <unistd.h>

#include <stdexcept>

#include "tests/ssh_fixture/extra_user.h"
#include "tests/ssh_fixture/owner_only_dir.h"
#include "tests/ssh_fixture/sshd_fixture.h"

namespace ssh_fixture {
namespace fs = std::filesystem;

namespace {

void require_program(const char* path, const char* package) {
  if (::access(path, X_OK) != 0) throw std::runtime_error(std::string(path) + " not found (package " + package + ")");
}

}  // namespace

Tinysshd::Tinysshd() : dir_(make_owner_only_temp_dir("tolmo-tinysshd")) {
  require_program("/usr/sbin/tinysshd", "tinysshd");
  require_program("/usr/bin/tcpserver", "ucspi-tcp");
  require_program("/usr/lib/openssh/sftp-server", "openssh-sftp-server");
  const fs::path home = dir_ / "home";
  fs::create_directories(home / ".ssh");
  fs::permissions(home, fs::perms::owner_all);
  fs::permissions(home / ".ssh", fs::perms::owner_all);
  write_file(home / ".ssh" / "authorized_keys",
             read_file(Sshd::client_key_path("ed25519").string() + ".pub"));
  const fs::path keys = dir_ / "keys";
  run("tinysshd-makekey -q " + shell_quote(keys.string()));
  // spawn_listening may try more than one port, so the command is built anew for the port it
  // passes in.
  pid_ = spawn_listening(
      [&](std::uint16_t port) {
        return with_extra_user(dir_, ExtraUser{USER, home},
                               "/usr/bin/tcpserver -HRDl0 127.0.0.1 " + std::to_string(port) +
                                   " /usr/sbin/tinysshd -v -x sftp=/usr/lib/openssh/sftp-server " +
                                   shell_quote(keys.string()));
      },
      port_, dir_ / "log", "tinysshd's tcpserver");
}

Tinysshd::~Tinysshd() {
  stop_process(pid_);
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
}

std::string Tinysshd::host_fingerprint() const {
  const fs::path pub = dir_ / "host_ed25519.pub";
  // The first call prints the public key to a file and later calls reuse it, as the constructor
  // makes the host key only once.
  if (!fs::exists(pub)) run("tinysshd-printkey " + shell_quote((dir_ / "keys").string()) + " > " + shell_quote(pub.string()));
  return sha256_fingerprint(pub);
}

std::string Tinysshd::client_key_text() { return Sshd::client_key_text("ed25519"); }

std::string Tinysshd::log() const { return read_file(dir_ / "log"); }

}  // namespace ssh_fixture
