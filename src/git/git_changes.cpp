#include "git/git_changes.h"

#include "git/git_runner.h"
#include "git/path_text.h"
#include "lib/unicode_text.h"

namespace git {
namespace {

// Far more diff than a person reads in a panel, and little enough that the
// page draws it at once; git is stopped there.
constexpr std::size_t kDiffLimit = std::size_t{2} << 20;

// The panel's paths turned back into the bytes git listed, after "--".
lib::Result<std::vector<std::string>> with_paths(std::vector<std::string> args, const std::vector<std::string>& paths) {
  args.emplace_back("--");
  for (const std::string& path : paths) {
    auto bytes = path_from_page(path);
    if (!bytes) return bytes.error();
    args.push_back(std::move(bytes).value());
  }
  return args;
}

lib::Result<std::string> run_with_paths(const std::filesystem::path& repo, std::vector<std::string> args,
                                        const std::vector<std::string>& paths) {
  auto full = with_paths(std::move(args), paths);
  if (!full) return full.error();
  return run_git(repo, full.value());
}

// The diff's head, ending with a line that says it was cut, after the last
// whole line.
std::string cut_diff(std::string text) {
  const std::size_t last_line = text.rfind('\n');
  text.resize(last_line == std::string::npos ? 0 : last_line + 1);
  return text + "\u2026 the diff is cut here: it is longer than " + std::to_string(kDiffLimit >> 20) +
         " MiB, more than the panel shows; git diff in a terminal shows all of it\n";
}

lib::Result<std::string> bounded_diff(const std::filesystem::path& repo, const std::vector<std::string>& args,
                                      std::optional<int> accepted_exit) {
  auto head = run_git_head(repo, args, accepted_exit, kDiffLimit);
  if (!head) return head.error();
  if (!head.value().cut) return std::move(head.value().text);
  return cut_diff(std::move(head.value().text));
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
    return lib::AppError::Other{"cannot diff " + path_for_page(path) + ": it is not inside the repository " +
                                lib::utf8_lossy(repo.native())};
  }
  return {};
}

lib::Result<void> check_branch_name(const std::filesystem::path& repo, const std::string& name) {
  return discard_output(run_git(repo, {"check-ref-format", "--branch", name}));
}

}  // namespace

lib::Result<void> git_stage(const std::filesystem::path& repo, const std::vector<std::string>& paths) {
  return discard_output(run_with_paths(repo, {"add", "-A"}, paths));
}

lib::Result<void> git_unstage(const std::filesystem::path& repo, const std::vector<std::string>& paths) {
  auto restored = run_with_paths(repo, {"restore", "--staged"}, paths);
  if (restored) return {};
  if (!mentions_head(restored.error())) return restored.error();
  return discard_output(run_with_paths(repo, {"rm", "--cached", "-q", "-r"}, paths));
}

lib::Result<std::string> git_diff_file(const std::filesystem::path& repo, const std::string& page_path, bool staged,
                                       bool untracked) {
  auto named = path_from_page(page_path);
  if (!named) return named.error();
  const std::string& path = named.value();
  // --no-textconv: a repository's attributes could otherwise name a program
  // that converts the file before it is compared.
  if (untracked) {
    if (auto inside = check_inside(repo, path); !inside) return inside.error();
    return bounded_diff(
        repo, {"diff", "--no-color", "--no-ext-diff", "--no-textconv", "--no-index", "--", "/dev/null", path}, 1);
  }
  std::vector<std::string> args{"diff", "--no-color", "--no-ext-diff", "--no-textconv"};
  if (staged) args.emplace_back("--cached");
  args.insert(args.end(), {"--", path});
  return bounded_diff(repo, args, std::nullopt);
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
