#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "wire/replies/git_replies.h"
#include "lib/result.h"

namespace git {

// The newest `limit` commits of HEAD; none for a repository without commits.
lib::Result<std::vector<wire::GitCommit>> git_log(const std::filesystem::path& repo, std::uint32_t limit);

// Commits from the log format "%H%x1f%an%x1f%at%x1f%s%x1e".
std::vector<wire::GitCommit> parse_log(std::string_view output);

}  // namespace git
