#pragma once

#include <filesystem>

#include "commands/replies/git_replies.h"
#include "lib/result.h"

namespace commands {

// The panel's view of the repository that contains `dir`.
lib::Result<GitStatus> git_status(const std::filesystem::path& dir);

}  // namespace commands
