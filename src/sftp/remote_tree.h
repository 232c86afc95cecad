#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sftp/client.h"
#include "sftp/walk_budget.h"

namespace sftp {

// What lies below a remote directory, in breadth-first walk order.
struct RemoteTree {
  // Every directory below the root, relative to it.
  std::vector<std::filesystem::path> dirs;
  // Every other entry that is not a symbolic link: relative path, remote path.
  std::vector<std::pair<std::filesystem::path, std::string>> files;
  // The permission bits each of those files had in its listing, if any.
  std::vector<std::optional<std::uint32_t>> file_permissions;
  // The sizes of those files as their listings gave them (none counts 0).
  std::uint64_t total_bytes = 0;
};

// Walks the tree below `root` breadth first. Symbolic links are neither
// followed nor listed; names that are not child names are dropped by the
// listing, so every relative path stays below the root. The first failed
// listing fails the walk, and so does a path past kMaxPathBytes or a tree
// past `limits` (see WalkBudget).
void collect_remote_tree(Client& client, std::string root, Client::Done<RemoteTree> done, WalkLimits limits = {});

}  // namespace sftp
