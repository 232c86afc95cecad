#include "tab/pty/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "tab/pty/pty_error.h"

#ifndef CLOSE_RANGE_CLOEXEC
#define CLOSE_RANGE_CLOEXEC (1U << 2)
#endif

namespace tab::pty {

namespace {

int status_code(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 0;
}

// Waits up to `grace` for the child to end, without reaping it.
void wait_for_exit(pid_t pid, std::chrono::milliseconds grace) {
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0) return;
  pollfd fd{pidfd, POLLIN, 0};
  while (::poll(&fd, 1, static_cast<int>(grace.count())) < 0 && errno == EINTR) {
  }
  ::close(pidfd);
}

void signal_child(pid_t pid, int signal) {
  ::kill(-pid, signal);  // the whole session's foreground group
  ::kill(pid, signal);
}

// Runs in the forked child: only async-signal-safe calls until exec.
[[noreturn]] void exec_child(const UniqueFd& slave, const char* program, char* const* argv, char* const* envp,
                             const char* cwd, int report_fd) {
  auto fail = [&](int err) {
    [[maybe_unused]] const auto n = ::write(report_fd, &err, sizeof err);
    ::_exit(127);
  };
  sigset_t all;
  sigemptyset(&all);
  ::sigprocmask(SIG_SETMASK, &all, nullptr);
  for (int sig = 1; sig < NSIG; ++sig) ::signal(sig, SIG_DFL);
  if (::setsid() < 0) fail(errno);
  if (::ioctl(slave.get(), TIOCSCTTY, 0) != 0) fail(errno);
  for (int fd = 0; fd < 3; ++fd) {
    if (::dup2(slave.get(), fd) < 0) fail(errno);
  }
  // Nothing of the backend's leaks into the shell.
  ::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
  if (cwd && ::chdir(cwd) != 0) fail(errno);
  ::execve(program, argv, envp);
  fail(errno);
  ::_exit(127);
}

}  // namespace

ChildProcess::~ChildProcess() {
  if (pid_ > 0) terminate_and_wait();
}

int ChildProcess::terminate_and_wait(std::chrono::milliseconds grace) {
  if (pid_ <= 0) return 0;
  const pid_t pid = std::exchange(pid_, -1);
  int status = 0;
  if (::waitpid(pid, &status, WNOHANG) == pid) return status_code(status);
  signal_child(pid, SIGHUP);
  wait_for_exit(pid, grace);
  if (::waitpid(pid, &status, WNOHANG) == pid) return status_code(status);
  signal_child(pid, SIGKILL);
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 0;
  }
  return status_code(status);
}

lib::Result<ChildProcess> spawn_command(const Command& command, const UniqueFd& slave) {
  std::vector<std::string> env_text;
  env_text.reserve(command.env.size());
  for (const auto& [key, value] : command.env) env_text.push_back(key + "=" + value);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(command.program.c_str()));
  for (const auto& arg : command.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& entry : env_text) envp.push_back(entry.data());
  envp.push_back(nullptr);

  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return pty_error("spawn " + command.program, errno);
  UniqueFd report_read(report[0]);
  UniqueFd report_write(report[1]);
  const pid_t pid = ::fork();
  if (pid < 0) return pty_error("spawn " + command.program, errno);
  if (pid == 0) {
    exec_child(slave, command.program.c_str(), argv.data(), envp.data(),
               command.cwd ? command.cwd->c_str() : nullptr, report_write.get());
  }
  report_write.reset();
  ChildProcess child(pid);
  int child_errno = 0;
  ssize_t n;
  while ((n = ::read(report_read.get(), &child_errno, sizeof child_errno)) < 0 && errno == EINTR) {
  }
  if (n > 0) return pty_error("spawn " + command.program, child_errno);  // the child is reaped on return
  return child;
}

}  // namespace tab::pty
