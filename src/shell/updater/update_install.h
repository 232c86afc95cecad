#pragma once
// Puts a verified package in place of the installed program file: written
// beside it, flushed, made executable, then renamed over it in one step.
#include <string>
#include <string_view>

namespace shell {

// Empty on success, else what failed.
std::string install_update_package(std::string_view package, const std::string& target);

}  // namespace shell
