/*
 * Splits and joins paths as text alone, without looking at the disk.
 */
#include "local_files/path_text.h"

#include <filesystem>

namespace local_files {

std::optional<std::string> parent_path(std::string_view path) {
  const std::filesystem::path p(path);
  // Taken for "/" and for "", which have no component to drop.
  if (!p.has_relative_path()) return std::nullopt;
  // "a/b/" names b, so its parent is "a".
  const auto named = p.has_filename() ? p : p.parent_path();
  const auto parent = named.parent_path();
  if (parent.empty()) return std::nullopt;
  return parent.string();
}

std::string_view without_trailing_slashes(std::string_view path) {
  const std::size_t end = path.find_last_not_of('/');
  // Only slashes, or nothing at all: "//" becomes "/" and "" stays empty.
  if (end == std::string_view::npos) return path.empty() ? path : path.substr(0, 1);
  return path.substr(0, end + 1);
}

std::string join_path(std::string_view dir, std::string_view name) {
  std::string out(dir);
  // A slash already there is reused, so "/" and "a" give "/a".
  if (!out.ends_with('/')) out += '/';
  out += name;
  return out;
}

}  // namespace local_files
