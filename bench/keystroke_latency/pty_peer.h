#pragma once

// A program on a pseudo-terminal of its own, typed into straight through
// the master side: the reference a tab's keystroke echo is measured beside.

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace keystroke_bench {

class PtyPeer {
 public:
  using Clock = std::chrono::steady_clock;

  // Runs `exec` (which must replace the process) in a child on a new
  // 120x40 pseudo-terminal.
  explicit PtyPeer(const std::function<void()>& exec) {
    winsize size{};
    size.ws_col = 120;
    size.ws_row = 40;
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) fail("forkpty");
    if (pid_ == 0) {
      exec();
      ::_exit(127);
    }
  }
  ~PtyPeer() {
    ::kill(pid_, SIGHUP);
    ::close(master_);
    ::waitpid(pid_, nullptr, 0);
  }
  PtyPeer(const PtyPeer&) = delete;
  PtyPeer& operator=(const PtyPeer&) = delete;

  // Waits for the first output and then for `quiet` without more: the
  // prompt is up.
  void wait_prompt(std::chrono::milliseconds quiet) {
    std::string seen;
    if (!read_until(seen, [](const std::string& s) { return !s.empty(); }, Clock::now() + std::chrono::seconds(30))) {
      fail("the program printed nothing within 30 s");
    }
    while (read_until(seen, [n = seen.size()](const std::string& s) { return s.size() > n; }, Clock::now() + quiet)) {
    }
  }

  void write(std::string_view bytes) const {
    if (::write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) fail("write to the pty");
  }

  // The moment `text` has come back from the program, at most 10 s on.
  std::optional<Clock::time_point> wait_output(std::string_view text) {
    std::string seen;
    if (!read_until(seen, [text](const std::string& s) { return s.find(text) != std::string::npos; },
                    Clock::now() + std::chrono::seconds(10))) {
      return std::nullopt;
    }
    return Clock::now();
  }

 private:
  // Reads into `seen` until `done` holds or the deadline passes; at most
  // 64 KiB are kept.
  bool read_until(std::string& seen, const std::function<bool(const std::string&)>& done,
                  Clock::time_point deadline) const {
    char buffer[4096];
    while (!done(seen)) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      pollfd fd{master_, POLLIN, 0};
      if (::poll(&fd, 1, static_cast<int>(left)) <= 0) continue;
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) fail("the program on the pty ended");
      if (seen.size() > 65536) seen.erase(0, seen.size() - 4096);
      seen.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
  }

  [[noreturn]] static void fail(const char* what) {
    std::fprintf(stderr, "bench: %s failed\n", what);
    std::exit(1);
  }

  int master_ = -1;
  pid_t pid_ = -1;
};

}  // namespace keystroke_bench
