#pragma once

#include <cstddef>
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
// With `out_limit`, standard output past it stops git (`out_cut`).
lib::Result<GitOutcome> git_output(const std::filesystem::path& dir, const std::vector<std::string>& args,
                                   std::optional<std::size_t> out_limit = std::nullopt);

// git_output turned into git's standard output, its bytes as git wrote
// them, on exit status 0, or on `accepted_exit` when given; otherwise an
// error: "git not found on PATH", the start failure, or git's trimmed
// standard error (or "git exited with status {}" when that is empty).
lib::Result<std::string> run_git_bytes(const std::filesystem::path& dir, const std::vector<std::string>& args,
                                       std::optional<int> accepted_exit = std::nullopt);

// run_git_bytes as text (lossy UTF-8).
lib::Result<std::string> run_git(const std::filesystem::path& dir, const std::vector<std::string>& args,
                                 std::optional<int> accepted_exit = std::nullopt);

// The first `limit` bytes of git's output as text, and whether git had more.
struct GitHead {
  std::string text;
  bool cut = false;
};

// run_git that stops git once it has written `limit` bytes; a stopped git
// counts as a success.
lib::Result<GitHead> run_git_head(const std::filesystem::path& dir, const std::vector<std::string>& args,
                                  std::optional<int> accepted_exit, std::size_t limit);

}  // namespace git
