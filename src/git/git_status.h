#pragma once

#include <filesystem>

#include "wire/replies/git_replies.h"
#include "lib/result.h"

namespace git {

// The panel's view of the repository that contains `dir`.
lib::Result<wire::GitStatus> git_status(const std::filesystem::path& dir);

}  // namespace git
