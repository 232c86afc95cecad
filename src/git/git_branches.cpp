/*
 * Lists local branches by having git print a HEAD mark, a tab and the short name on each line,
 * then parsing those lines.
 */
#include "git/git_branches.h"

#include "git/git_runner.h"

namespace git {

std::vector<wire::GitBranch> parse_branches(std::string_view output) {
  std::vector<wire::GitBranch> branches;
  while (!output.empty()) {
    const auto end = output.find('\n');
    std::string_view line = output.substr(0, end);
    // A last line without a newline takes all that is left; npos + 1 would wrap to 0 and the loop
    // would never end.
    output.remove_prefix(end == std::string_view::npos ? output.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const auto tab = line.find('\t');
    if (tab == std::string_view::npos) continue;
    const auto name = line.substr(tab + 1);
    // A detached HEAD is listed as "(HEAD detached at ...)".
    if (name.empty() || name.starts_with('(')) continue;
    // Git prints "*" for the checked-out branch and a space otherwise.
    branches.push_back({std::string(name), line.substr(0, tab) == "*"});
  }
  return branches;
}

lib::Result<std::vector<wire::GitBranch>> git_branches(const std::filesystem::path& repo) {
  auto output = run_git(repo, {"branch", "--list", "--format=%(HEAD)%09%(refname:short)"});
  if (!output) return output.error();
  return parse_branches(output.value());
}

}  // namespace git
