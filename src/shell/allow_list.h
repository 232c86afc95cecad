#pragma once
// Which plugin commands a page may invoke, by the label of its window.
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

struct Capability {
  std::vector<std::string> windows;  // label patterns; "*" matches any run of characters
  std::set<std::string, std::less<>> commands;  // "plugin:<plugin>|<command>"
};

class AllowList {
 public:
  // Fails (returns false through `valid`) when a window pattern holds
  // characters a label never has.
  explicit AllowList(std::vector<Capability> capabilities);

  bool valid() const { return valid_; }
  bool allows(std::string_view command, std::string_view window_label) const;

 private:
  std::vector<Capability> capabilities_;
  bool valid_ = true;
};

bool label_matches(std::string_view pattern, std::string_view label);

// "plugin:<plugin>|<command>" from its two names.
std::string plugin_command(std::string_view plugin, std::string_view command);

// The one capability of this application: what its windows may call.
Capability default_capability();

}  // namespace shell
