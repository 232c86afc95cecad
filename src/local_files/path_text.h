#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace local_files {

// `path` without its last component ("/a/b" gives "/a", "/a" gives "/");
// none for "/" and for a path of one relative component.
std::optional<std::string> parent_path(std::string_view path);

// `path` without the slashes that end it, so that its last component names
// the entry itself and not, through a link, what the link points to ("a/"
// gives "a"); "/" stays "/".
std::string_view without_trailing_slashes(std::string_view path);

// `dir` joined with `name` by one "/".
std::string join_path(std::string_view dir, std::string_view name);

}  // namespace local_files
