#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "wire/replies/git_replies.h"
#include "lib/result.h"

namespace git {

// The local branches, in git's order.
lib::Result<std::vector<wire::GitBranch>> git_branches(const std::filesystem::path& repo);

// Branches from the format "%(HEAD)%09%(refname:short)", one per line.
std::vector<wire::GitBranch> parse_branches(std::string_view output);

}  // namespace git
