#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "commands/replies/git_replies.h"
#include "lib/result.h"

namespace commands {

// The local branches, in git's order.
lib::Result<std::vector<GitBranch>> git_branches(const std::filesystem::path& repo);

// Branches from the format "%(HEAD)%09%(refname:short)", one per line.
std::vector<GitBranch> parse_branches(std::string_view output);

}  // namespace commands
