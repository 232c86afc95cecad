/*
 * Starts a child with its output streams on two pipes, collects both through one poll loop, then
 * reaps it and turns the wait status into a CapturedRun. The two public functions differ only in
 * the point at which standard output is cut. Once the child has started, each path goes through
 * wait_child, so an error while draining leaves no zombie behind.
 */
#include "process/captured_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cerrno>

namespace process {
namespace {

// A descriptor closed when it goes out of scope.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    reset();
    fd_ = std::exchange(other.fd_, -1);
    return *this;
  }
  ~Fd() { reset(); }
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

struct Pipe {
  Fd read;
  Fd write;
};

lib::Result<Pipe> make_pipe() {
  int fds[2];
  // Close-on-exec keeps these descriptors out of children started elsewhere at the same time; a
  // stray copy of a write end would hold back end of file.
  if (::pipe2(fds, O_CLOEXEC) != 0) return lib::AppError::last_os_error("create pipe");
  return Pipe{Fd(fds[0]), Fd(fds[1])};
}

// Waits for the child, retrying when a signal interrupts the wait.
lib::Result<int> wait_child(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return lib::AppError::last_os_error("wait for child");
  }
  return status;
}

enum class Drain { Done, TooLarge, OutCut };

// Reads both pipes until each reports end of file, or until standard output
// passes `out_cut_at`.
lib::Result<Drain> drain(Fd& out_fd, Fd& err_fd, std::string& out, std::string& err, std::size_t out_cut_at) {
  std::array<char, 65536> buffer;
  while (out_fd.get() >= 0 || err_fd.get() >= 0) {
    // A stream that ended has descriptor -1, which poll skips, so the loop goes on with the other
    // alone.
    std::array<pollfd, 2> polled{pollfd{out_fd.get(), POLLIN, 0}, pollfd{err_fd.get(), POLLIN, 0}};
    if (::poll(polled.data(), polled.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return lib::AppError::last_os_error("poll child output");
    }
    std::array<std::pair<Fd*, std::string*>, 2> streams{{{&out_fd, &out}, {&err_fd, &err}}};
    for (std::size_t i = 0; i < streams.size(); ++i) {
      // Hang-up and error flags count too, since the read is what reveals end of file or the
      // error.
      if (polled[i].fd < 0 || polled[i].revents == 0) continue;
      const ssize_t n = ::read(polled[i].fd, buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return lib::AppError::last_os_error("read child output");
      if (n == 0) {
        streams[i].first->reset();
        continue;
      }
      // `out` never exceeds the cut, so the subtraction cannot wrap. With a cut of 5, 3 bytes held
      // and 4 read, 2 are appended; output of exactly 5 bytes is not cut.
      if (i == 0 && out.size() + static_cast<std::size_t>(n) > out_cut_at) {
        out.append(buffer.data(), out_cut_at - out.size());
        return Drain::OutCut;
      }
      // For standard output this matters only when the cut lies above the capture limit, as in
      // run_captured; standard error is held to the limit in both modes.
      if (streams[i].second->size() + static_cast<std::size_t>(n) > kCaptureLimit) return Drain::TooLarge;
      streams[i].second->append(buffer.data(), static_cast<std::size_t>(n));
    }
  }
  return Drain::Done;
}

lib::Result<CapturedRun> run_and_drain(const std::string& program, const std::vector<std::string>& args,
                                       const EnvOverrides& env, std::size_t out_cut_at) {
  auto out_pipe = make_pipe();
  if (!out_pipe) return out_pipe.error();
  auto err_pipe = make_pipe();
  if (!err_pipe) return err_pipe.error();

  auto pid =
      spawn_child(program, args, env, ChildStdio{true, out_pipe.value().write.get(), err_pipe.value().write.get()});
  // Our copies of the write ends must go, or the reads would never see the end.
  out_pipe.value().write.reset();
  err_pipe.value().write.reset();
  if (!pid) return pid.error();

  CapturedRun run;
  auto drained = drain(out_pipe.value().read, err_pipe.value().read, run.out, run.err, out_cut_at);
  // The kill must come before the wait: the read ends are still open here, so a child blocked on a
  // full pipe would never exit and the wait would hang.
  if (!drained || drained.value() != Drain::Done) ::kill(pid.value(), SIGKILL);
  auto status = wait_child(pid.value());
  if (!drained) return drained.error();
  if (drained.value() == Drain::TooLarge) {
    return lib::AppError::Other{program + " wrote more than " + std::to_string(kCaptureLimit >> 20) + " MiB of output"};
  }
  if (!status) return status.error();
  run.out_cut = drained.value() == Drain::OutCut;
  run.exited_normally = WIFEXITED(status.value());
  run.exit_code = run.exited_normally ? WEXITSTATUS(status.value()) : -1;
  return run;
}

}  // namespace

lib::Result<CapturedRun> run_captured(const std::string& program, const std::vector<std::string>& args,
                                      const EnvOverrides& env) {
  // Past the capture limit the child is refused, never cut.
  return run_and_drain(program, args, env, SIZE_MAX);
}

lib::Result<CapturedRun> run_captured_head(const std::string& program, const std::vector<std::string>& args,
                                           const EnvOverrides& env, std::size_t out_limit) {
  // A larger `out_limit` is lowered to kCaptureLimit, so standard output is cut there instead of
  // being refused.
  return run_and_drain(program, args, env, std::min(out_limit, kCaptureLimit));
}

}  // namespace process
