#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace config {

// The terminal fields of Config as set_terminal_prefs receives them.
struct TerminalPrefs {
  std::string font_family;
  double font_size = 0;
  double line_height = 0;
  std::optional<std::string> shell;
  bool login_shell = false;
  std::uint64_t scrollback_lines = 0;

  friend bool operator==(const TerminalPrefs&, const TerminalPrefs&) = default;
};

}  // namespace config
