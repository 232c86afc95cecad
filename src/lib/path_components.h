#pragma once

#include <filesystem>

namespace lib {

// Whether two paths name the same place component by component, ignoring
// repeated and trailing separators and "." components. No file is looked at.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

// `p` rebuilt from its components without empty and "." ones, so that
// "/home/u/.config/" becomes "/home/u/.config" and its parent is "/home/u".
std::filesystem::path clean_path(const std::filesystem::path& p);

}  // namespace lib
