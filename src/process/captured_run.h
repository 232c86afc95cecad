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
  // run_captured_head stopped the child at its limit; `out` is its head.
  bool out_cut = false;
};

// Largest amount of output kept per stream; a child that writes more is
// killed, so a huge file in a repository cannot exhaust memory.
inline constexpr std::size_t kCaptureLimit = std::size_t{256} << 20;

// Runs `program` with stdin on the null device and both output streams
// captured whole (drained together, so a child that fills one pipe while we
// wait on the other cannot stall), and waits for it to exit.
lib::Result<CapturedRun> run_captured(const std::string& program, const std::vector<std::string>& args,
                                      const EnvOverrides& env);

// As run_captured, but keeps only the first `out_limit` bytes of standard
// output: a child that writes more is killed there and `out_cut` is set.
lib::Result<CapturedRun> run_captured_head(const std::string& program, const std::vector<std::string>& args,
                                           const EnvOverrides& env, std::size_t out_limit);

}  // namespace process
