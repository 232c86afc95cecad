#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "lib/result.h"

namespace process {

// Variables set for the child on top of the process's own environment;
// a name given here replaces the inherited value.
using EnvOverrides = std::vector<std::pair<std::string, std::string>>;

// Where the child's standard streams go: an inherited descriptor of ours
// (-1 keeps the stream the parent has), or the null device for stdin.
struct ChildStdio {
  bool stdin_null = false;
  int stdout_fd = -1;
  int stderr_fd = -1;
};

// Starts `program` (looked up on PATH) with `args` after the program name,
// directly, never through a shell. A program that is not found gives an Io
// error with ENOENT; the caller owns the returned child and must reap it.
lib::Result<pid_t> spawn_child(const std::string& program, const std::vector<std::string>& args,
                               const EnvOverrides& env, const ChildStdio& stdio);

// True for the error spawn_child gives when the program is not on PATH.
bool is_program_not_found(const lib::AppError& error);

}  // namespace process
