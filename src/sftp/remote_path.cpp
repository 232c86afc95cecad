/*
 * Builds remote paths as plain strings and prepares paths and sizes for messages. join_remote_path
 * and remote_basename strip trailing slashes first, while remote_child_path keeps the directory's
 * text as given.
 */
#include "sftp/remote_path.h"

#include "lib/debug_quote.h"
#include "lib/unicode_text.h"

namespace sftp {
namespace {

std::string_view without_trailing_slashes(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  return path;
}

}  // namespace

std::string join_remote_path(std::string_view base, const std::filesystem::path& relative) {
  // A base of "/" becomes empty here, so joining "a" gives "/a" and not "//a".
  std::string joined(without_trailing_slashes(base));
  for (const auto& component : relative) {
    const std::string& text = component.native();
    // Iterating a path that ends in '/' yields an empty last component, which is skipped as well.
    if (text.empty() || text == "/" || text == "." || text == "..") continue;
    joined += '/';
    joined += lib::utf8_lossy(text);
  }
  return joined;
}

std::string remote_child_path(std::string_view dir, std::string_view name) {
  std::string path(dir);
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

std::string shown_path(std::string_view path) {
  constexpr std::size_t kShownEnd = 40;
  if (path.size() <= 2 * kShownEnd) return lib::debug_quote(lib::utf8_lossy(path));
  // Paths of up to 80 bytes are shown whole. The cut counts bytes and may split a character, so
  // each half is made valid UTF-8 after cutting.
  return lib::debug_quote(lib::utf8_lossy(path.substr(0, kShownEnd)) + "…" +
                          lib::utf8_lossy(path.substr(path.size() - kShownEnd)));
}

std::string shown_size(std::size_t bytes) {
  // The largest unit that divides evenly is used, so nothing is rounded: 524288 gives "512 KiB"
  // and 1536 gives "1536 bytes".
  if (bytes % (1024 * 1024) == 0) return std::to_string(bytes / (1024 * 1024)) + " MiB";
  if (bytes % 1024 == 0) return std::to_string(bytes / 1024) + " KiB";
  return std::to_string(bytes) + " bytes";
}

std::string remote_basename(std::string_view path) {
  path = without_trailing_slashes(path);
  const auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace sftp
