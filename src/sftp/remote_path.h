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

// A remote path as error texts show it: quoted, with control characters
// escaped and invalid UTF-8 replaced, and a long one cut to its first and
// last bytes around "…", so that a hostile name cannot flood a message.
std::string shown_path(std::string_view path);

// A byte count as limits are given: "64 MiB", "512 KiB", "100 bytes".
std::string shown_size(std::size_t bytes);

// The last component of a remote path, trailing '/' ignored: "/home/user/"
// gives "user", "/" and "" give "".
std::string remote_basename(std::string_view path);

}  // namespace sftp
