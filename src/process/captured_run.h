#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "process/child_spawn.h"

namespace process {

// How a captured child ended, with everything it wrote.
struct CapturedRun {
  // The exit status; -1 when a signal ended the child.
  int exit_code = -1;
  bool exited_normally = false;
  std::string out;
  std::string err;
};

// Largest amount of output kept per stream; a child that writes more is
// killed, so a huge file in a repository cannot exhaust memory.
inline constexpr std::size_t kCaptureLimit = std::size_t{256} << 20;

// Runs `program` with stdin on the null device and both output streams
// captured whole (drained together, so a child that fills one pipe while we
// wait on the other cannot stall), and waits for it to exit.
lib::Result<CapturedRun> run_captured(const std::string& program, const std::vector<std::string>& args,
                                      const EnvOverrides& env);

}  // namespace process
