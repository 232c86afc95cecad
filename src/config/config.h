#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "config/theme.h"
#include "config/ui_prefs.h"
#include "lib/result.h"

namespace config {

// The content of config.toml. Field order is the key order of the file and
// of the JSON form.
struct Config {
  std::string font_family = "\"Noto Nerd Font Mono\"";
  double font_size = 13.0;
  double line_height = 1.2;
  std::optional<std::string> shell;
  bool login_shell = true;
  std::uint64_t scrollback_lines = 10000;
  Theme theme = Theme::defaults();
  UiPrefs ui;
  // Action ids to key chords, kept for the page; sorted by key bytes.
  std::map<std::string, std::string> keybindings;

  static Config defaults() { return Config{}; }

  // Reads config.toml, or writes the defaults there when it is missing.
  static lib::Result<Config> load();

  // Rewrites config.toml from `config`, replacing the file in one step.
  static lib::Result<void> save(const Config& config);

  friend bool operator==(const Config&, const Config&) = default;
};

// The data directory (created when missing) joined with "config.toml".
lib::Result<std::filesystem::path> config_path();

}  // namespace config
