#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "lib/result.h"

// The git panel's changing commands and the diff of one file.
namespace git {

lib::Result<void> git_stage(const std::filesystem::path& repo, const std::vector<std::string>& paths);

// Takes the paths out of the index; in a repository without commits, where
// there is no HEAD to restore from, removes them from the index instead.
lib::Result<void> git_unstage(const std::filesystem::path& repo, const std::vector<std::string>& paths);

// Paths are the panel's texts (path_text.h). A diff longer than the panel
// shows is cut after a whole line and ends with a line saying so.
lib::Result<std::string> git_diff_file(const std::filesystem::path& repo, const std::string& path, bool staged,
                                       bool untracked);

lib::Result<std::string> git_commit_changes(const std::filesystem::path& repo, const std::string& message);

// Both refuse a name git would not take as a branch name, so that a name
// beginning with "-" can never be read as an option.
lib::Result<void> git_switch_branch(const std::filesystem::path& repo, const std::string& name);
lib::Result<void> git_create_branch(const std::filesystem::path& repo, const std::string& name);

}  // namespace git
