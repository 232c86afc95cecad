#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "process/captured_run.h"

namespace git {

// The program was not found on PATH.
struct GitNotFound {};

using GitOutcome = std::variant<process::CapturedRun, GitNotFound>;

// Runs `git -C dir <args>` with stdin on the null device and both outputs
// captured. Every run turns off core.fsmonitor (a repository's own
// configuration could otherwise name a program to run) and forces the C
// locale, so the English messages matched elsewhere are what git prints.
lib::Result<GitOutcome> git_output(const std::filesystem::path& dir, const std::vector<std::string>& args);

// git_output turned into git's standard output (lossy UTF-8) on exit status
// 0, or on `accepted_exit` when given; otherwise an error: "git not found on
// PATH", the start failure, or git's trimmed standard error (or "git exited
// with status {}" when that is empty).
lib::Result<std::string> run_git(const std::filesystem::path& dir, const std::vector<std::string>& args,
                                 std::optional<int> accepted_exit = std::nullopt);

}  // namespace git
