/*
 * Forks a child onto a new pseudo-terminal and keeps two descriptors: the master side for its
 * input and output, and a pidfd for its exit. readSome does one bounded poll and read into
 * output_, while readUntil and readToEnd loop over it against one fixed deadline. wait polls the
 * pidfd and stores the result in exit_, which also tells the destructor that the child is already
 * reaped.
 */
#include "support/pty_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tvt::testing {
namespace {

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point deadline) {
  // The cast truncates, so 0.9 ms left becomes 0. A past deadline also gives 0, because poll would
  // take a negative timeout as no limit.
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

std::string failure(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

PtyProcess::PtyProcess(const std::vector<std::string>& argv, uint16_t rows, uint16_t cols) {
  if (argv.empty()) {
    error_ = "no program given";
    return;
  }
  // The pointers borrow the strings in argv, and execvp needs the closing null entry.
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  winsize size{};
  size.ws_row = rows;
  size.ws_col = cols;
  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) {
    error_ = failure("forkpty");
    return;
  }
  if (pid_ == 0) {
    execvp(args[0], args.data());
    // _exit skips the exit handlers and stdio buffers the child inherited from the test process.
    _exit(127);
  }
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  // glibc 2.36 declares pidfd_open without C linkage for C++, so call it directly.
  pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  if (pidfd_ < 0) error_ = failure("pidfd_open");
}

PtyProcess::~PtyProcess() {
  if (pid_ > 0 && !exit_) {
    // An unreaped child keeps its pid, so this cannot hit a process that reused the number.
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  if (pidfd_ >= 0) close(pidfd_);
  if (master_ >= 0) close(master_);
}

bool PtyProcess::write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

PtyProcess::Read PtyProcess::readSome(Clock::time_point deadline) {
  if (closed_ || master_ < 0) return Read::End;
  pollfd fd{master_, POLLIN, 0};
  int ready = poll(&fd, 1, remainingMs(deadline));
  // Data here means "try again": nothing was appended, and the caller polls once more with the
  // time left.
  if (ready < 0 && errno == EINTR) return Read::Data;
  if (ready <= 0) return Read::Timeout;
  char buf[4096];
  ssize_t n = read(master_, buf, sizeof(buf));
  if (n < 0 && errno == EINTR) return Read::Data;
  // Linux reports the slave side's last close as EIO on the master.
  if (n <= 0) {
    closed_ = true;
    return Read::End;
  }
  output_.append(buf, static_cast<size_t>(n));
  return Read::Data;
}

bool PtyProcess::readUntil(std::string_view needle, std::chrono::milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  while (output_.find(needle) == std::string::npos) {
    if (readSome(deadline) != Read::Data) return false;
  }
  return true;
}

bool PtyProcess::readToEnd(std::chrono::milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  for (;;) {
    switch (readSome(deadline)) {
      case Read::Data: continue;
      case Read::End: return true;
      case Read::Timeout: return false;
    }
  }
}

void PtyProcess::reap(int status) {
  // A child ended by SIGKILL (9) gives 128 + 9 = 137.
  if (WIFEXITED(status)) exit_ = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) exit_ = 128 + WTERMSIG(status);
}

std::optional<int> PtyProcess::wait(std::chrono::milliseconds timeout) {
  // A stored status is returned again, since a reaped child cannot be waited for twice.
  if (exit_ || pid_ <= 0 || pidfd_ < 0) return exit_;
  pollfd fd{pidfd_, POLLIN, 0};
  auto deadline = Clock::now() + timeout;
  int ready;
  do {
    ready = poll(&fd, 1, remainingMs(deadline));
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0) return std::nullopt;
  int status = 0;
  if (waitpid(pid_, &status, 0) == pid_) reap(status);
  return exit_;
}

}  // namespace tvt::testing
