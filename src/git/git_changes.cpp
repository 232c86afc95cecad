#include "git/git_changes.h"

#include "git/git_runner.h"
#include "lib/unicode_text.h"

namespace git {
namespace {

std::vector<std::string> with_paths(std::vector<std::string> args, const std::vector<std::string>& paths) {
  args.emplace_back("--");
  args.insert(args.end(), paths.begin(), paths.end());
  return args;
}

lib::Result<void> discard_output(lib::Result<std::string> output) {
  if (!output) return output.error();
  return {};
}

bool mentions_head(const lib::AppError& error) {
  const auto* other = error.get_if<lib::AppError::Other>();
  return other != nullptr && other->message.find("HEAD") != std::string::npos;
}

// An untracked file is read from the file system, not from git's records,
// so its path must name an entry inside the repository. Its own last
// component is not followed: git shows a link as the text it points to.
lib::Result<void> check_inside(const std::filesystem::path& repo, const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path root = fs::weakly_canonical(repo, ec);
  const fs::path named = (repo / path).lexically_normal();
  fs::path entry;
  if (!ec && named.has_filename()) entry = fs::weakly_canonical(named.parent_path(), ec) / named.filename();
  const fs::path relative = entry.lexically_relative(root);
  if (ec || entry.empty() || relative.empty() || *relative.begin() == ".." || relative == ".") {
    return lib::AppError::Other{"cannot diff " + lib::utf8_lossy(path) + ": it is not inside the repository " +
                                lib::utf8_lossy(repo.native())};
  }
  return {};
}

lib::Result<void> check_branch_name(const std::filesystem::path& repo, const std::string& name) {
  return discard_output(run_git(repo, {"check-ref-format", "--branch", name}));
}

}  // namespace

lib::Result<void> git_stage(const std::filesystem::path& repo, const std::vector<std::string>& paths) {
  return discard_output(run_git(repo, with_paths({"add", "-A"}, paths)));
}

lib::Result<void> git_unstage(const std::filesystem::path& repo, const std::vector<std::string>& paths) {
  auto restored = run_git(repo, with_paths({"restore", "--staged"}, paths));
  if (restored) return {};
  if (!mentions_head(restored.error())) return restored.error();
  return discard_output(run_git(repo, with_paths({"rm", "--cached", "-q", "-r"}, paths)));
}

lib::Result<std::string> git_diff_file(const std::filesystem::path& repo, const std::string& path, bool staged,
                                       bool untracked) {
  // --no-textconv: a repository's attributes could otherwise name a program
  // that converts the file before it is compared.
  if (untracked) {
    if (auto inside = check_inside(repo, path); !inside) return inside.error();
    return run_git(repo,
                   {"diff", "--no-color", "--no-ext-diff", "--no-textconv", "--no-index", "--", "/dev/null", path}, 1);
  }
  std::vector<std::string> args{"diff", "--no-color", "--no-ext-diff", "--no-textconv"};
  if (staged) args.emplace_back("--cached");
  return run_git(repo, with_paths(std::move(args), {path}));
}

lib::Result<std::string> git_commit_changes(const std::filesystem::path& repo, const std::string& message) {
  return run_git(repo, {"commit", "-m", message});
}

lib::Result<void> git_switch_branch(const std::filesystem::path& repo, const std::string& name) {
  if (auto checked = check_branch_name(repo, name); !checked) return checked;
  return discard_output(run_git(repo, {"switch", name}));
}

lib::Result<void> git_create_branch(const std::filesystem::path& repo, const std::string& name) {
  if (auto checked = check_branch_name(repo, name); !checked) return checked;
  return discard_output(run_git(repo, {"switch", "-c", name}));
}

}  // namespace git
