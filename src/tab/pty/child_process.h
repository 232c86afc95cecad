#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/result.h"
#include "tab/pty/unique_fd.h"

namespace tab::pty {

struct Command {
  std::string program;
  std::vector<std::string> args;  // after the program name
  std::vector<std::pair<std::string, std::string>> env;
  std::optional<std::string> cwd;
};

// A program started on a pseudo-terminal. It is always reaped: dropping a
// child that has not been waited for ends and waits for it.
class ChildProcess {
 public:
  explicit ChildProcess(pid_t pid) : pid_(pid) {}
  ChildProcess(ChildProcess&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}
  ChildProcess& operator=(ChildProcess&&) = delete;
  ChildProcess(const ChildProcess&) = delete;
  ~ChildProcess();

  pid_t pid() const { return pid_; }

  // Hangs up the child's process group, gives it `grace` to go, then kills
  // it, and waits for it. Its exit code, 128 + the signal for a child ended
  // by a signal, 0 when waiting failed.
  int terminate_and_wait(std::chrono::milliseconds grace = DEFAULT_GRACE);

  static constexpr std::chrono::milliseconds DEFAULT_GRACE{500};

 private:
  pid_t pid_;
};

// Starts the command with the slave side as its controlling terminal and
// standard streams, in a session of its own.
lib::Result<ChildProcess> spawn_command(const Command& command, const UniqueFd& slave);

}  // namespace tab::pty
