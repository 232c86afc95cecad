#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tab/environment_policy.h"

namespace tab {

// SHELL when it is set, valid Unicode and not empty; otherwise "/bin/sh".
std::string default_shell(const Environment& env);

// The shell a local tab runs: the configured one when it names a regular
// file (directly, or through PATH when it is a bare name), else the default
// shell, with "[tab] configured shell {} not found; falling back to {}".
std::string choose_shell(const std::optional<std::string>& configured, const Environment& env);

// "-l" when login shells are wanted and the program is one of the shells
// known to take it.
std::vector<std::string> login_args(const std::string& shell, bool login_shell);

// The requested directory when it exists, else the home directory (HOME,
// else the user database), else none.
std::optional<std::string> working_directory(const std::optional<std::string>& requested, const Environment& env);

}  // namespace tab
