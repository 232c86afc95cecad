#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tab {

// An environment as an ordered list of name and value pairs.
class Environment {
 public:
  Environment() = default;
  explicit Environment(std::vector<std::pair<std::string, std::string>> entries) : entries_(std::move(entries)) {}

  // A copy of this process's environment, taken now.
  static Environment of_process();

  std::optional<std::string> get(std::string_view name) const;
  void set(std::string_view name, std::string value);
  void remove(std::string_view name);
  const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

inline constexpr const char* PRODUCT_VERSION = "0.7.5";

// True when `path` is `base` or lies under it (trailing slashes ignored;
// plain text comparison).
bool path_under(std::string_view path, std::string_view base);

// Turns a copy of the backend's environment into a local shell's: the
// terminal's own identification, other terminals' variables removed, and an
// AppImage runtime's paths taken out again when the backend runs from one.
// `backend` is the backend's environment the rules read.
void apply_environment_policy(Environment& child, const Environment& backend);

}  // namespace tab
