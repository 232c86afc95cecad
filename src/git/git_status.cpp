/*
 * Builds the status of the repository around a directory in steps: find the top-level directory,
 * run git status there, parse its output, and look up the commit hash if no branch is checked out.
 * A missing git or a directory outside a repository is a normal answer and ends the work early.
 */
#include "git/git_status.h"

#include "git/git_runner.h"
#include "git/porcelain_status.h"
#include "lib/unicode_text.h"

namespace git {
namespace {

std::string trimmed(std::string_view text) { return std::string(lib::trim_whitespace(lib::utf8_lossy(text))); }

// The top-level directory, or the answer that stands in for a status.
lib::Result<std::variant<std::string, wire::GitStatus>> find_root(const std::filesystem::path& dir) {
  // Uses git_output instead of run_git because a failing exit here means "not a repository" and
  // must not become an error.
  auto outcome = git_output(dir, {"rev-parse", "--show-toplevel"});
  if (!outcome) return outcome.error();
  const auto* run = std::get_if<process::CapturedRun>(&outcome.value());
  if (run == nullptr) return std::variant<std::string, wire::GitStatus>(wire::GitStatus{wire::GitStatus::GitMissing{}});
  std::string root = trimmed(run->out);
  if (!run->exited_normally || run->exit_code != 0 || root.empty()) {
    return std::variant<std::string, wire::GitStatus>(wire::GitStatus{wire::GitStatus::NotARepo{}});
  }
  return std::variant<std::string, wire::GitStatus>(std::move(root));
}

}  // namespace

lib::Result<wire::GitStatus> git_status(const std::filesystem::path& dir) {
  auto found = find_root(dir);
  if (!found) return found.error();
  if (auto* answer = std::get_if<wire::GitStatus>(&found.value())) return std::move(*answer);

  wire::GitStatus::Repo status;
  status.root = std::get<std::string>(std::move(found).value());
  // The bytes are kept raw because with -z git writes paths unquoted, and they need not be valid
  // UTF-8.
  auto porcelain = run_git_bytes(status.root, {"status", "--porcelain=v2", "--branch", "-z"});
  if (!porcelain) return porcelain.error();
  parse_porcelain_status(porcelain.value(), status);
  // No branch after parsing means a detached HEAD, which is shown by its short hash.
  if (!status.branch) {
    // A repository without commits has no HEAD to name; that only leaves the
    // hash unknown.
    if (auto head = run_git(status.root, {"rev-parse", "--short", "HEAD"})) {
      std::string hash = trimmed(head.value());
      if (!hash.empty()) status.detached_at = std::move(hash);
    }
  }
  return wire::GitStatus{std::move(status)};
}

}  // namespace git
