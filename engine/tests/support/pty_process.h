// Runs a program on a real pseudo-terminal for tests that need a program's
// own terminal output (or a real terminal on its standard input). Every wait
// is bounded by a timeout and sleeps in poll; a timeout is a test failure,
// not a measurement.
//
//   tvt::testing::PtyProcess proc({"/bin/sh", "-c", "printf 'a\\033[1mb'"});
//   ASSERT_TRUE(proc.readToEnd(std::chrono::seconds(10)));
//   EXPECT_EQ(proc.output(), "a\x1b[1mb");
//   EXPECT_EQ(proc.wait(std::chrono::seconds(10)), 0);
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tvt::testing {

class PtyProcess {
 public:
  // Starts argv[0] (searched on PATH) with the rest as arguments on a new
  // pseudo-terminal of the given size. error() says what failed, if anything.
  explicit PtyProcess(const std::vector<std::string>& argv, uint16_t rows = 24,
                      uint16_t cols = 80);
  // Kills a child still running and reaps it.
  ~PtyProcess();
  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;

  const std::string& error() const { return error_; }
  pid_t pid() const { return pid_; }

  // Writes to the program's terminal input; false when the write failed.
  bool write(std::string_view bytes);
  // Reads until needle has appeared in output(); false on timeout or when
  // the program closed its terminal first.
  bool readUntil(std::string_view needle, std::chrono::milliseconds timeout);
  // Reads until the program closed its terminal; false on timeout.
  bool readToEnd(std::chrono::milliseconds timeout);
  // Everything read so far.
  const std::string& output() const { return output_; }

  // Waits for the program to exit: its exit status, 128 + the signal that
  // ended it, or nothing on timeout.
  std::optional<int> wait(std::chrono::milliseconds timeout);

 private:
  enum class Read { Data, End, Timeout };
  Read readSome(std::chrono::steady_clock::time_point deadline);
  void reap(int status);

  int master_ = -1;
  int pidfd_ = -1;
  pid_t pid_ = -1;
  std::optional<int> exit_;
  bool closed_ = false;
  std::string output_;
  std::string error_;
};

}  // namespace tvt::testing
