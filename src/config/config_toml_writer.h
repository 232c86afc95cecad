#pragma once

#include <string>

#include "config/config.h"
#include "lib/result.h"

namespace config {

// config.toml's text: the root keys (shell left out when none), then the
// tables theme, ui and keybindings (its header even when empty); arrays of
// two or more elements one element per line. Fails with AppError::Other when
// a text is not valid UTF-8 or scrollback_lines exceeds the signed 64-bit
// range, neither of which TOML can hold.
lib::Result<std::string> write_config_toml(const Config& config);

}  // namespace config
