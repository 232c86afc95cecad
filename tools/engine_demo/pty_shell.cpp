/*
 * Runs /bin/sh as a child on its own pseudo-terminal and moves bytes over the master descriptor.
 * The constructor forks the shell and opens a pidfd for it; reads poll the master and the final
 * wait polls the pidfd, both against a caller's deadline. Failures of the constructor, write and
 * read leave their text in error_. Once wait has reaped the child, reaped_ keeps the destructor
 * away from its pid.
 */
#include "pty_shell.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace engine_demo {
namespace {

int remaining_ms(Clock::time_point deadline) {
  // The cast drops fractions of a millisecond, so 0.9 ms left gives 0, and poll then checks once
  // without sleeping. A passed deadline also gives 0, because a negative timeout would make poll
  // block forever.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// The host's environment with TERM naming what the engine understands.
std::vector<std::string> shell_environment() {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    // The five characters compared include the equals sign, so TERMINFO=... is kept and only TERM
    // itself is replaced.
    if (std::strncmp(*entry, "TERM=", 5) != 0) env.emplace_back(*entry);
  }
  env.emplace_back("TERM=xterm-256color");
  return env;
}

// The pointers borrow the strings' buffers, so the strings must stay alive and unchanged until
// exec. The closing null is the end marker execve looks for.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

// Everything exec needs is built before the fork, so the child only execs.
PtyShell::PtyShell(std::uint16_t cols, std::uint16_t rows) {
  std::vector<std::string> env = shell_environment();
  std::vector<char*> envp = pointers(env);
  char name[] = "sh";
  char* const argv[] = {name, nullptr};

  winsize size{};
  size.ws_col = cols;
  size.ws_row = rows;
  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) {
    fail("starting /bin/sh on a pseudo-terminal (forkpty)");
    return;
  }
  if (pid_ == 0) {
    execve("/bin/sh", argv, envp.data());
    // Reached only when execve failed; _exit skips the exit handlers and stdio buffers copied from
    // the host.
    _exit(127);
  }
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  // glibc 2.36 declares pidfd_open without C linkage for C++, so call it directly.
  pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  if (pidfd_ < 0) fail("watching the shell process (pidfd_open)");
}

PtyShell::~PtyShell() {
  // After a reap the pid may belong to another process, so the kill must not happen then.
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  if (pidfd_ >= 0) close(pidfd_);
  if (master_ >= 0) close(master_);
}

// Reads errno, so call it straight after the failing call.
void PtyShell::fail(const char* what) { error_ = std::string(what) + ": " + std::strerror(errno); }

bool PtyShell::write(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      fail("writing to the shell's terminal");
      return false;
    }
    // The terminal may take only part of the bytes; the loop goes on with the rest.
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

PtyShell::Read PtyShell::read(std::span<std::uint8_t> into, std::size_t& got, Clock::time_point deadline) {
  got = 0;
  pollfd fd{master_, POLLIN, 0};
  const int ready = poll(&fd, 1, remaining_ms(deadline));
  // An interrupted poll or read returns Data with got at 0, so callers must accept an empty read.
  if (ready < 0 && errno == EINTR) return Read::Data;
  if (ready < 0) {
    fail("waiting for the shell's output");
    return Read::Failed;
  }
  if (ready == 0) return Read::Timeout;
  const ssize_t n = ::read(master_, into.data(), into.size());
  if (n < 0 && errno == EINTR) return Read::Data;
  // Linux reports the last close of the terminal's other side as EIO.
  if (n == 0 || (n < 0 && errno == EIO)) return Read::End;
  if (n < 0) {
    fail("reading the shell's output");
    return Read::Failed;
  }
  got = static_cast<std::size_t>(n);
  return Read::Data;
}

std::optional<int> PtyShell::wait(Clock::time_point deadline) {
  // A pidfd becomes readable when its process exits, which lets poll bound the wait; the waitpid
  // below then finds the child ready.
  pollfd fd{pidfd_, POLLIN, 0};
  int ready;
  do {
    ready = poll(&fd, 1, remaining_ms(deadline));
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0) return std::nullopt;
  int status = 0;
  if (waitpid(pid_, &status, 0) != pid_) return std::nullopt;
  reaped_ = true;
  // A shell killed by SIGKILL (9) gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

}  // namespace engine_demo
