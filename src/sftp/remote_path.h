#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace sftp {

// The remote path of `relative` below `base`: trailing '/' removed from the
// base, then '/' and each normal component of `relative` (as UTF-8 text,
// invalid sequences replaced). Root, "." and ".." components are dropped, so
// the result never climbs above `base`.
std::string join_remote_path(std::string_view base, const std::filesystem::path& relative);

// The child `name` of the remote directory `dir`: one '/' between them
// unless `dir` already ends in one (an empty `dir` gives "/name").
std::string remote_child_path(std::string_view dir, std::string_view name);

// The last component of a remote path, trailing '/' ignored: "/home/user/"
// gives "user", "/" and "" give "".
std::string remote_basename(std::string_view path);

}  // namespace sftp
