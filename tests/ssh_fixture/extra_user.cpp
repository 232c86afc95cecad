/*
 * Prepares a user database with one more user and builds the command line that runs a server
 * against it. The files are written right away, but the mounts happen only when the returned argv
 * is run, so `dir` must still exist then. Two helpers, for fingerprints and for log waits, work on
 * files alone.
 */
#include "tests/ssh_fixture/extra_user.h"

#include <unistd.h>

#include <sstream>
#include <thread>

#include "tests/ssh_fixture/sshd_fixture.h"

namespace ssh_fixture {
namespace fs = std::filesystem;

namespace {

// Root may make a mount namespace; anyone else first maps itself to root in
// a user namespace.
std::vector<std::string> namespace_prefix() {
  std::vector<std::string> prefix = {"/usr/bin/unshare"};
  if (::geteuid() != 0) prefix.insert(prefix.end(), {"--user", "--map-root-user"});
  // Private propagation keeps the bind mounts from spreading to the rest of the machine.
  prefix.insert(prefix.end(), {"--mount", "--propagation", "private"});
  return prefix;
}

}  // namespace

std::vector<std::string> with_extra_user(const fs::path& dir, const ExtraUser& user, const std::string& command) {
  write_file(dir / "passwd", read_file("/etc/passwd") + user.name + ":x:0:0::" + user.home.string() + ":/bin/sh\n",
             fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  // Holds this one entry only; the real /etc/shadow is not read, which an ordinary user could not
  // do anyway.
  write_file(dir / "shadow", user.name + ":" + user.password_hash + ":19000:0:99999:7:::\n");
  std::vector<std::string> argv = namespace_prefix();
  // Each mount must succeed before the next step. The final exec replaces the shell, so the server
  // keeps the process id that was started and a signal to it reaches the server.
  const std::string script = "mount --bind " + shell_quote((dir / "passwd").string()) + " /etc/passwd && " +
                             "mount --bind " + shell_quote((dir / "shadow").string()) + " /etc/shadow && exec " +
                             command;
  argv.insert(argv.end(), {"/bin/sh", "-c", script});
  return argv;
}

std::string sha256_fingerprint(const fs::path& public_key) {
  std::istringstream in(run("ssh-keygen -l -E sha256 -f " + shell_quote(public_key.string())));
  // ssh-keygen prints the key size, the fingerprint and then the comment, so the second word is
  // the one wanted.
  std::string bits, fingerprint;
  in >> bits >> fingerprint;
  return fingerprint;
}

bool wait_for_log_text(const fs::path& log, const std::string& text, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The text is looked for before the clock, so a line already logged is found even with a limit
  // of zero.
  while (read_file(log).find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace ssh_fixture
