#include "tab/pty/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "tab/pty/pty_error.h"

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

// What the child does before it runs the program: a session of its own
// whose controlling terminal is the slave (opened by name: a session leader
// takes the first terminal it opens), that terminal as its standard
// streams, nothing else of the backend's descriptors, default signal
// handling and mask.
class SpawnSetup {
 public:
  SpawnSetup() {
    ::posix_spawn_file_actions_init(&actions_);
    ::posix_spawnattr_init(&attr_);
  }
  ~SpawnSetup() {
    ::posix_spawnattr_destroy(&attr_);
    ::posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // 0 or the error number of the step that could not be arranged.
  int arrange(const char* terminal, const char* cwd) {
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    if (int rc = ::posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF))
      return rc;
    if (int rc = ::posix_spawnattr_setsigmask(&attr_, &none)) return rc;
    if (int rc = ::posix_spawnattr_setsigdefault(&attr_, &all)) return rc;
    if (int rc = ::posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, terminal, O_RDWR, 0)) return rc;
    if (int rc = ::posix_spawn_file_actions_adddup2(&actions_, STDIN_FILENO, STDOUT_FILENO)) return rc;
    if (int rc = ::posix_spawn_file_actions_adddup2(&actions_, STDIN_FILENO, STDERR_FILENO)) return rc;
    if (int rc = ::posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1)) return rc;
    if (cwd) return ::posix_spawn_file_actions_addchdir_np(&actions_, cwd);
    return 0;
  }

  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attr() const { return &attr_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attr_;
};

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

  char terminal[64];
  if (const int err = ::ttyname_r(slave.get(), terminal, sizeof terminal); err != 0) {
    return pty_error("spawn " + command.program, err);
  }
  SpawnSetup setup;
  if (const int err = setup.arrange(terminal, command.cwd ? command.cwd->c_str() : nullptr); err != 0) {
    return pty_error("spawn " + command.program, err);
  }
  // Not a fork: the child borrows this process's memory until it runs the
  // program, so no page table is copied and no page of ours turns
  // copy-on-write, which a process the size of a web view pays dearly for.
  pid_t pid = -1;
  if (const int err = ::posix_spawn(&pid, command.program.c_str(), setup.actions(), setup.attr(), argv.data(),
                                    envp.data());
      err != 0) {
    return pty_error("spawn " + command.program, err);
  }
  return ChildProcess(pid);
}

}  // namespace tab::pty
