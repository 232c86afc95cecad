// /bin/sh on a pseudo-terminal of its own, started directly (no shell in
// between), with the master side for the host to read and write. Every wait
// is bounded by a deadline and sleeps in poll.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace engine_demo {

using Clock = std::chrono::steady_clock;

class PtyShell {
 public:
  enum class Read { Data, End, Timeout, Failed };

  // Starts /bin/sh on a new pseudo-terminal of cols x rows; error() says what
  // failed, if anything.
  PtyShell(std::uint16_t cols, std::uint16_t rows);
  // Kills a shell still running and reaps it.
  ~PtyShell();
  PtyShell(const PtyShell&) = delete;
  PtyShell& operator=(const PtyShell&) = delete;

  const std::string& error() const { return error_; }

  // Writes every byte to the shell's terminal input; false (with error())
  // when the write failed.
  bool write(std::span<const std::uint8_t> bytes);
  // Reads what the shell wrote into `into` and stores the count in `got`,
  // waiting until the deadline at most. End: the shell closed its terminal.
  Read read(std::span<std::uint8_t> into, std::size_t& got, Clock::time_point deadline);
  // The shell's exit status (128 + signal for a signal), or nothing when it
  // has not exited by the deadline.
  std::optional<int> wait(Clock::time_point deadline);

 private:
  void fail(const char* what);

  int master_ = -1;
  int pidfd_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  std::string error_;
};

}  // namespace engine_demo
