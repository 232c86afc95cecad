#pragma once

#include <filesystem>
#include <optional>

namespace lib {

// The desktop shell's per-application configuration folder: the XDG
// configuration base directory joined with the application identifier.
std::optional<std::filesystem::path> app_config_dir();

// Removes the shell's configuration folder `shell_dir` when it is empty and is
// not the data directory. The SQL plugin creates it on every start although
// nothing is kept there. Only logs.
void remove_unused_app_config_dir(const std::optional<std::filesystem::path>& shell_dir);

}  // namespace lib
