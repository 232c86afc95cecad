/*
 * Answers the git commands by binding the request's named values and passing them to the git
 * functions, whose result or error becomes the reply. The handlers run in Blocking mode on the
 * calling window's lane, so a stage sent before a commit by the same window is finished first.
 * Nothing is remembered between calls: each request names its repository again.
 */
#include "commands/command_handlers.h"
#include "commands/command_params.h"
#include "git/git_branches.h"
#include "git/git_changes.h"
#include "git/git_log.h"
#include "git/git_status.h"

namespace commands {
namespace {

using Text = Arg<std::string>;
using Paths = Arg<std::vector<std::string>>;

}  // namespace

// Reads its folder from "dir", where the other git handlers read "repo".
Reply handle_git_status(const CommandCall& call) {
  return with_params(
      call, [](const std::string& dir) { return make_reply(git::git_status(dir)); }, Text{"dir"});
}

// repo is bound first, so when both values fail to bind the reply is about repo.
Reply handle_git_stage(const CommandCall& call) {
  return with_params(
      call,
      [](const std::string& repo, const std::vector<std::string>& paths) { return make_reply(git::git_stage(repo, paths)); },
      Text{"repo"}, Paths{"paths"});
}

Reply handle_git_unstage(const CommandCall& call) {
  return with_params(
      call,
      [](const std::string& repo, const std::vector<std::string>& paths) {
        return make_reply(git::git_unstage(repo, paths));
      },
      Text{"repo"}, Paths{"paths"});
}

Reply handle_git_commit_changes(const CommandCall& call) {
  return with_params(
      call,
      [](const std::string& repo, const std::string& message) { return make_reply(git::git_commit_changes(repo, message)); },
      Text{"repo"}, Text{"message"});
}

// Values reach the body by position, in the order of the list after it. staged and untracked are
// both bool, so swapping them in one place would still compile and ask for the wrong diff.
Reply handle_git_diff_file(const CommandCall& call) {
  return with_params(
      call,
      [](const std::string& repo, const std::string& path, bool staged, bool untracked) {
        return make_reply(git::git_diff_file(repo, path, staged, untracked));
      },
      Text{"repo"}, Text{"path"}, Arg<bool>{"staged"}, Arg<bool>{"untracked"});
}

Reply handle_git_branches(const CommandCall& call) {
  return with_params(
      call, [](const std::string& repo) { return make_reply(git::git_branches(repo)); }, Text{"repo"});
}

// repo and name are both strings, so the compiler would not notice them swapped either.
Reply handle_git_switch_branch(const CommandCall& call) {
  return with_params(
      call, [](const std::string& repo, const std::string& name) { return make_reply(git::git_switch_branch(repo, name)); },
      Text{"repo"}, Text{"name"});
}

Reply handle_git_create_branch(const CommandCall& call) {
  return with_params(
      call, [](const std::string& repo, const std::string& name) { return make_reply(git::git_create_branch(repo, name)); },
      Text{"repo"}, Text{"name"});
}

Reply handle_git_log(const CommandCall& call) {
  return with_params(
      call, [](const std::string& repo, std::uint32_t limit) { return make_reply(git::git_log(repo, limit)); }, Text{"repo"},
      Arg<std::uint32_t>{"limit"});
}

}  // namespace commands
