#pragma once

#include <string_view>

#include "config/config.h"
#include "lib/result.h"

namespace config {

// Reads config.toml's text. Missing keys take their defaults and unknown keys
// are ignored; a syntax error or a value of the wrong type fails the whole
// text with AppError::Config "parse {source}: {message}", the message naming
// the position. The theme is returned unchecked.
lib::Result<Config> parse_config_toml(std::string_view text, std::string_view source);

}  // namespace config
