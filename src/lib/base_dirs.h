#pragma once

#include <filesystem>
#include <optional>

namespace lib {

// The user's home directory: HOME when it is set and not empty, else the
// password database entry of the current user.
std::optional<std::filesystem::path> home_dir();

// The XDG configuration base directory: XDG_CONFIG_HOME when it holds an
// absolute path, else the home directory joined with ".config".
std::optional<std::filesystem::path> config_base_dir();

}  // namespace lib
