/*
 * Runs git as a child process and turns the outcome into a result. git_output is the base that
 * starts the program; finished_run judges the exit on top of it, and the run_git functions differ
 * in whether they return raw bytes, text or a limited head.
 */
#include "git/git_runner.h"

#include "lib/unicode_text.h"

namespace git {
namespace {

// GIT_OPTIONAL_LOCKS=0 keeps commands such as status from taking the index lock just to refresh
// it, and GIT_TERMINAL_PROMPT=0 makes git fail instead of waiting for credentials.
const process::EnvOverrides& git_environment() {
  static const process::EnvOverrides env{
      {"GIT_OPTIONAL_LOCKS", "0"},
      {"GIT_TERMINAL_PROMPT", "0"},
      {"LC_ALL", "C"},
  };
  return env;
}

lib::AppError exit_failure(const process::CapturedRun& run) {
  std::string message(lib::trim_whitespace(lib::utf8_lossy(run.err)));
  if (message.empty()) message = "git exited with status " + std::to_string(run.exit_code);
  return lib::AppError::Other{std::move(message)};
}

// The finished run, or the error that stands for it.
lib::Result<process::CapturedRun> finished_run(const std::filesystem::path& dir, const std::vector<std::string>& args,
                                               std::optional<int> accepted_exit,
                                               std::optional<std::size_t> out_limit) {
  auto outcome = git_output(dir, args, out_limit);
  if (!outcome) return outcome.error();
  auto* run = std::get_if<process::CapturedRun>(&outcome.value());
  if (run == nullptr) return lib::AppError::Other{"git not found on PATH"};
  // A cut run counts as success however it ended, since git was stopped on purpose. An unset
  // accepted_exit equals no exit code, leaving only 0; git diff --no-index needs 1 accepted, its
  // status when the files differ.
  const bool success =
      run->out_cut || (run->exited_normally && (run->exit_code == 0 || run->exit_code == accepted_exit));
  if (!success) return exit_failure(*run);
  return std::move(*run);
}

}  // namespace

lib::Result<GitOutcome> git_output(const std::filesystem::path& dir, const std::vector<std::string>& args,
                                   std::optional<std::size_t> out_limit) {
  // -c and -C are options of git itself and must come before the subcommand in args.
  std::vector<std::string> full{"-c", "core.fsmonitor=false", "-C", dir.string()};
  full.insert(full.end(), args.begin(), args.end());
  auto run = out_limit ? process::run_captured_head("git", full, git_environment(), *out_limit)
                       : process::run_captured("git", full, git_environment());
  if (!run) {
    // A missing git is an outcome, not an error, so that git_status can report it as a state of
    // its own.
    if (process::is_program_not_found(run.error())) return GitOutcome(GitNotFound{});
    return run.error();
  }
  return GitOutcome(std::move(run).value());
}

lib::Result<std::string> run_git_bytes(const std::filesystem::path& dir, const std::vector<std::string>& args,
                                       std::optional<int> accepted_exit) {
  auto run = finished_run(dir, args, accepted_exit, std::nullopt);
  if (!run) return run.error();
  return std::move(run.value().out);
}

lib::Result<std::string> run_git(const std::filesystem::path& dir, const std::vector<std::string>& args,
                                 std::optional<int> accepted_exit) {
  auto bytes = run_git_bytes(dir, args, accepted_exit);
  if (!bytes) return bytes.error();
  return lib::utf8_lossy(bytes.value());
}

lib::Result<GitHead> run_git_head(const std::filesystem::path& dir, const std::vector<std::string>& args,
                                  std::optional<int> accepted_exit, std::size_t limit) {
  auto run = finished_run(dir, args, accepted_exit, limit);
  if (!run) return run.error();
  // The limit counts bytes and may fall inside a multi-byte character; the lossy conversion keeps
  // the text valid UTF-8 even then.
  return GitHead{lib::utf8_lossy(run.value().out), run.value().out_cut};
}

}  // namespace git
